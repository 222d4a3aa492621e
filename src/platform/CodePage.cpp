/*
 * Converts text between UTF-16 and a single-byte code page by table lookup. The constructor asks
 * iconv about each of the 256 bytes and fills two tables, byte to unit and unit to byte; Encode,
 * CanEncode and Decode then read only those tables. Pages come from Get, which builds a page on
 * first request under a lock and shares it as a const object, so the conversions themselves need
 * no lock.
 */
#include "platform/CodePage.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/SuitePaths.h"

#include <QHash>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Writes eight units as their bytes when all of them are ASCII; false,
// writing nothing, when one is not.
bool EncodeAsciiRun(const char16_t *units, char *out)
{
#if defined(__SSE2__)
    // A unit is ASCII when its top nine bits are clear, so the mask must leave zero in all eight
    // lanes, and the compare then sets all sixteen mask bits. The pack below narrows each unit to
    // a byte, which is exact for values under 0x80.
    const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
    const __m128i high = _mm_and_si128(run, _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(run, run));
#else
    char16_t all = 0;
    for (int k = 0; k < 8; ++k)
        all |= units[k];
    if (all >= 0x80)
        return false;
    for (int k = 0; k < 8; ++k)
        out[k] = static_cast<char>(units[k]);
#endif
    return true;
}

} // namespace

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
        // Each byte is converted from the initial state, so nothing left by the byte before it can
        // change its result.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t produced = (sizeof outBuf - outLeft) / 2;
        // EINVAL reports an incomplete sequence: the byte is a lead byte that wants another, so
        // the page is not single-byte. A byte that fails otherwise becomes U+FFFD below and gets
        // no entry in m_fromUnicode.
        if (r == static_cast<size_t>(-1) && errno == EINVAL) {
            iconv_close(cd);
            throw EInOutError(QStringLiteral("Code page %1 is not a single-byte code page").arg(number));
        }
        if (r != static_cast<size_t>(-1) && produced == 1) {
            m_toUnicode[b] = outBuf[0];
            // When two bytes decode to the same character, the lower byte is kept for encoding.
            if (m_fromUnicode[outBuf[0]] == 0)
                m_fromUnicode[outBuf[0]] = static_cast<uint8_t>(b);
        } else {
            m_toUnicode[b] = u'\uFFFD';
        }
    }
    iconv_close(cd);
    m_keepsAscii = true;
    // Starts at 1 because an entry of 0 also means unmappable.
    for (char16_t c = 1; c < 0x80; ++c)
        m_keepsAscii = m_keepsAscii && m_fromUnicode[c] == c;
}

std::shared_ptr<const TCodePage> TCodePage::Get(int number)
{
    static std::mutex lock;
    static QHash<int, std::shared_ptr<const TCodePage>> pages;
    std::lock_guard<std::mutex> guard(lock);
    auto it = pages.find(number);
    if (it != pages.end())
        return *it;
    // A constructor that throws leaves the cache unchanged, so a later call tries again.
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
    const qsizetype size = text.size();
    // Room for the longest result, one byte per unit, behind what out already holds; surrogate
    // pairs make it shorter and the last resize trims it.
    out.resize(start + size);
    char *p = out.data() + start;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype n = 0;
    for (qsizetype i = 0; i < size;) {
        // A page that keeps ASCII as it is takes runs of it eight units at a
        // time.
        if (m_keepsAscii && size - i >= AsciiRun && EncodeAsciiRun(units + i, p + n)) {
            n += AsciiRun;
            i += AsciiRun;
            continue;
        }
        const char16_t c = units[i++];
        if (QChar::isHighSurrogate(c) && i < size && QChar::isLowSurrogate(units[i])) {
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
    // The cast keeps bytes from 0x80 up at indexes 128 to 255 where char is signed.
    for (char b : bytes)
        out += QChar(m_toUnicode[static_cast<uint8_t>(b)]);
    return out;
}
