#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Read-only sectioned key=value file with the Windows rules: sections and keys
// match without regard to letter case, values are trimmed and lose one pair of
// enclosing quotes, and a missing file, section or key gives the default.
// The text is UTF-8, UTF-16 with a byte-order mark, or the ANSI code page;
// EInOutError for a file that is none of them.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }
    bool Exists() const { return m_exists; }

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList Sections() const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // A value that is not a whole number gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;

private:
    QString m_fileName;
    bool m_exists = false;
    QStringList m_sectionOrder;
    QHash<QString, QHash<QString, QString>> m_values; // lower-case section -> lower-case key -> value
};
