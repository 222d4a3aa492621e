#include "platform/IniFile.h"

#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Settings files are written in UTF-8 or, by older tools, in the ANSI code
// page; text that is not valid UTF-8 is read as Windows-1252. A byte-order
// mark names UTF-8 or UTF-16 outright. A NUL byte without such a mark is a
// UTF-16 file that lost its mark, or no text at all: reading it as ANSI
// would find no key, so it is refused.
QString DecodeSettingsText(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringDecoder::Utf8)(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    if (bytes.contains('\0'))
        throw EInOutError(QStringLiteral("El archivo de configuración %1 no se puede leer: contiene bytes nulos "
                                         "(guárdelo como UTF-8, ANSI o UTF-16 con marca de orden de bytes)")
                              .arg(fileName));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QStringDecoder("windows-1252")(bytes) : text;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_exists = true;
    const QString text = DecodeSettingsText(file.readAll(), fileName);

    QHash<QString, QString> *current = nullptr;
    const auto lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            if (!m_values.contains(name.toLower()))
                m_sectionOrder << name;
            current = &m_values[name.toLower()];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 &&
            ((value.startsWith('"') && value.endsWith('"')) || (value.startsWith('\'') && value.endsWith('\''))))
            value = value.mid(1, value.size() - 2);
        if (!current->contains(key))
            current->insert(key, value);
    }
}

bool TIniFile::SectionExists(const QString &section) const
{
    return m_values.contains(section.toLower());
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const auto it = m_values.constFind(section.toLower());
    return it != m_values.constEnd() && it->contains(key.toLower());
}

QStringList TIniFile::Sections() const
{
    return m_sectionOrder;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto it = m_values.constFind(section.toLower());
    if (it == m_values.constEnd())
        return defaultValue;
    const auto v = it->constFind(key.toLower());
    return v == it->constEnd() ? defaultValue : *v;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    return StrToIntDef(ReadString(section, key, QString()), defaultValue);
}
