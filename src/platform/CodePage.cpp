#include "platform/CodePage.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/SuitePaths.h"

#include <QHash>
#include <cerrno>
#include <iconv.h>
#include <mutex>

TCodePage::TCodePage(int number) : m_number(number)
{
    const QByteArray name = "CP" + QByteArray::number(number);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EInOutError(QStringLiteral("Code page %1 is not available on this machine").arg(number));
    for (size_t b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char16_t outBuf[4] = {};
        char *inPtr = &in;
        char *outPtr = reinterpret_cast<char *>(outBuf);
        size_t inLeft = 1, outLeft = sizeof outBuf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t produced = (sizeof outBuf - outLeft) / 2;
        if (r == static_cast<size_t>(-1) && errno == EINVAL) {
            iconv_close(cd);
            throw EInOutError(QStringLiteral("Code page %1 is not a single-byte code page").arg(number));
        }
        if (r != static_cast<size_t>(-1) && produced == 1) {
            m_toUnicode[b] = outBuf[0];
            if (m_fromUnicode[outBuf[0]] == 0)
                m_fromUnicode[outBuf[0]] = static_cast<uint8_t>(b);
        } else {
            m_toUnicode[b] = u'\uFFFD';
        }
    }
    iconv_close(cd);
}

std::shared_ptr<const TCodePage> TCodePage::Get(int number)
{
    static std::mutex lock;
    static QHash<int, std::shared_ptr<const TCodePage>> pages;
    std::lock_guard<std::mutex> guard(lock);
    auto it = pages.find(number);
    if (it != pages.end())
        return *it;
    std::shared_ptr<const TCodePage> page(new TCodePage(number));
    pages.insert(number, page);
    return page;
}

int TCodePage::AnsiCodePage()
{
    return TIniFile(SuitePaths::TextosIni()).ReadInteger(QStringLiteral("Plataforma"), QStringLiteral("CodigoPaginaAnsi"), 1252);
}

void TCodePage::Encode(const QString &text, QByteArray &out) const
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *p = out.data() + start;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i; // one character outside the page, one '?'
            p[n++] = '?';
            continue;
        }
        const uint8_t b = m_fromUnicode[c];
        p[n++] = (b != 0 || c == 0) ? static_cast<char>(b) : '?';
    }
    out.resize(start + n);
}

QByteArray TCodePage::Encode(const QString &text) const
{
    QByteArray out;
    Encode(text, out);
    return out;
}

bool TCodePage::CanEncode(const QString &text) const
{
    for (QChar c : text) {
        if (c.isSurrogate() || (m_fromUnicode[c.unicode()] == 0 && c.unicode() != 0))
            return false;
    }
    return true;
}

QString TCodePage::Decode(const QByteArray &bytes) const
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out += QChar(m_toUnicode[static_cast<uint8_t>(b)]);
    return out;
}
