#include "platform/TextFile.h"

#include "platform/Exception.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {
constexpr qsizetype FlushThreshold = 64 * 1024;
}

TTextFile::~TTextFile()
{
    CloseQuietly();
}

void TTextFile::Assign(const QString &path, int codePage)
{
    CloseQuietly();
    m_path = path;
    m_codePageNumber = codePage;
}

void TTextFile::Fail(const QString &what) const
{
    const QString reason = m_file ? m_file->errorString() : QString();
    throw EInOutError(QStringLiteral("%1 '%2': %3").arg(what, m_path, reason));
}

void TTextFile::Open(QIODevice::OpenMode mode, bool replacing)
{
    if (m_path.isEmpty())
        throw EInOutError(QStringLiteral("File not assigned"));
    CloseQuietly();
    m_codePage = TCodePage::Get(m_codePageNumber > 0 ? m_codePageNumber : TCodePage::AnsiCodePage());
    if (replacing) {
        // Never written in place, whatever the folder allows: a folder where
        // no file can be created beside the old one is a failure.
        auto save = std::make_unique<QSaveFile>(m_path);
        save->setDirectWriteFallback(false);
        m_file = std::move(save);
    } else {
        m_file = std::make_unique<QFile>(m_path);
    }
    if (!m_file->open(mode))
        Fail(QStringLiteral("Cannot open file"));
    m_buffer.clear();
}

void TTextFile::Rewrite()
{
    Open(QIODevice::WriteOnly | QIODevice::Truncate, false);
}

void TTextFile::RewriteReplacing()
{
    Open(QIODevice::WriteOnly, true);
}

void TTextFile::Append()
{
    Open(QIODevice::WriteOnly | QIODevice::Append, false);
}

void TTextFile::CheckOpen() const
{
    if (!IsOpen())
        throw EInOutError(QStringLiteral("File not open for output: '%1'").arg(m_path));
}

void TTextFile::Write(const QString &text)
{
    CheckOpen();
    m_codePage->Encode(text, m_buffer);
    if (m_buffer.size() >= FlushThreshold)
        Flush();
}

void TTextFile::WriteLn(const QString &text)
{
    Write(text);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= FlushThreshold)
        Flush();
}

const TCodePage &TTextFile::CodePage() const
{
    CheckOpen();
    return *m_codePage;
}

void TTextFile::WriteEncodedLn(QByteArrayView bytes)
{
    CheckOpen();
    // Sized once and copied: the buffer keeps its room, so this allocates
    // nothing.
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + bytes.size() + 2);
    char *out = std::copy_n(bytes.data(), bytes.size(), m_buffer.data() + at);
    out[0] = '\r';
    out[1] = '\n';
    if (m_buffer.size() >= FlushThreshold)
        Flush();
}

void TTextFile::Flush()
{
    if (m_buffer.isEmpty())
        return;
    const qint64 written = m_file->write(m_buffer);
    const bool whole = written == m_buffer.size();
    m_buffer.resize(0); // keeps its room for the next lines
    if (!whole || !m_file->flush())
        Fail(QStringLiteral("Cannot write file"));
}

void TTextFile::Close()
{
    if (!IsOpen())
        throw EInOutError(QStringLiteral("File not open: '%1'").arg(m_path));
    try {
        Flush();
    } catch (...) {
        CloseQuietly();
        throw;
    }
    if (auto *save = qobject_cast<QSaveFile *>(m_file.get())) {
        // Written to disk and renamed over the old file; on failure the
        // temporary file is gone and the old one is untouched.
        if (!save->commit())
            Fail(QStringLiteral("Cannot close file"));
        return;
    }
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot close file"));
}

void TTextFile::CloseQuietly() noexcept
{
    if (!IsOpen())
        return;
    if (auto *save = qobject_cast<QSaveFile *>(m_file.get())) {
        m_buffer.clear();
        save->cancelWriting();
        m_file.reset(); // removes the temporary file
        return;
    }
    try {
        Flush();
    } catch (...) {}
    m_file->close();
    m_buffer.clear();
}
