#include "platform/TextFile.h"

#include "platform/Exception.h"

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
    const QString reason = m_file.errorString();
    throw EInOutError(QStringLiteral("%1 '%2': %3").arg(what, m_path, reason));
}

void TTextFile::Open(QIODevice::OpenMode mode)
{
    if (m_path.isEmpty())
        throw EInOutError(QStringLiteral("File not assigned"));
    CloseQuietly();
    m_codePage = TCodePage::Get(m_codePageNumber > 0 ? m_codePageNumber : TCodePage::AnsiCodePage());
    m_file.setFileName(m_path);
    if (!m_file.open(mode))
        Fail(QStringLiteral("Cannot open file"));
    m_buffer.clear();
}

void TTextFile::Rewrite()
{
    Open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void TTextFile::Append()
{
    Open(QIODevice::WriteOnly | QIODevice::Append);
}

void TTextFile::Write(const QString &text)
{
    if (!m_file.isOpen())
        throw EInOutError(QStringLiteral("File not open for output: '%1'").arg(m_path));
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

void TTextFile::Flush()
{
    if (m_buffer.isEmpty())
        return;
    const qint64 written = m_file.write(m_buffer);
    m_buffer.clear();
    if (written < 0 || !m_file.flush())
        Fail(QStringLiteral("Cannot write file"));
}

void TTextFile::Close()
{
    if (!m_file.isOpen())
        throw EInOutError(QStringLiteral("File not open: '%1'").arg(m_path));
    try {
        Flush();
    } catch (...) {
        m_file.close();
        throw;
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot close file"));
}

void TTextFile::CloseQuietly() noexcept
{
    if (!m_file.isOpen())
        return;
    try {
        Flush();
    } catch (...) {
    }
    m_file.close();
    m_buffer.clear();
}
