#pragma once

#include "platform/CodePage.h"

#include <QFile>
#include <QString>
#include <memory>

// A text file written line by line: lines end in CR LF and the text is
// encoded to an ANSI code page (the suite's setting unless one is given).
// Every failure is an EInOutError naming the file.
class TTextFile
{
public:
    TTextFile() = default;
    ~TTextFile();
    TTextFile(const TTextFile &) = delete;
    TTextFile &operator=(const TTextFile &) = delete;

    // Binds the file to a path; codePage 0 takes the suite's setting.
    void Assign(const QString &path, int codePage = 0);
    const QString &FileName() const { return m_path; }
    // Creates the file empty, overwriting one of that name.
    void Rewrite();
    // Opens the file for adding lines at its end, creating it when missing.
    void Append();
    bool IsOpen() const { return m_file.isOpen(); }

    void Write(const QString &text);
    void WriteLn(const QString &text = QString());
    // Writes what is buffered to the file now.
    void Flush();
    // Writes what is buffered and closes; closing a closed file fails.
    void Close();
    // Closes without raising, for clean-up after another failure.
    void CloseQuietly() noexcept;

private:
    void Open(QIODevice::OpenMode mode);
    [[noreturn]] void Fail(const QString &what) const;

    QString m_path;
    int m_codePageNumber = 0;
    std::shared_ptr<const TCodePage> m_codePage;
    QFile m_file;
    QByteArray m_buffer;
};
