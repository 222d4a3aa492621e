#pragma once

#include "platform/CodePage.h"

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <memory>

// A text file written line by line: lines end in CR LF and the text is
// encoded to an ANSI code page (the suite's setting unless one is given).
// Every failure is an EInOutError naming the file.
//
// RewriteReplacing writes into a temporary file beside the path instead, so
// that a file of that name stays whole until the writing is done: Close puts
// the new file in its place in one rename; CloseQuietly, the destructor and a
// failed write or close remove the temporary file and leave the old one as
// it was.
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
    // Starts a new file that replaces the one of that name when closed.
    void RewriteReplacing();
    // Opens the file for adding lines at its end, creating it when missing.
    void Append();
    bool IsOpen() const { return m_file && m_file->isOpen(); }

    void Write(const QString &text);
    void WriteLn(const QString &text = QString());
    // The page the open file writes in, for a writer that encodes its own
    // lines; an EInOutError when the file is not open.
    const TCodePage &CodePage() const;
    // A line already in the file's page, and the line end.
    void WriteEncodedLn(QByteArrayView bytes);
    // Writes what is buffered to the file now.
    void Flush();
    // Writes what is buffered and closes; closing a closed file fails.
    void Close();
    // Closes without raising, for clean-up after another failure; a
    // replacing file is discarded.
    void CloseQuietly() noexcept;

private:
    void Open(QIODevice::OpenMode mode, bool replacing);
    [[noreturn]] void Fail(const QString &what) const;
    void CheckOpen() const;

    QString m_path;
    int m_codePageNumber = 0;
    std::shared_ptr<const TCodePage> m_codePage;
    std::unique_ptr<QFileDevice> m_file;
    QByteArray m_buffer;
};
