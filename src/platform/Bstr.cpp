/*
 * Allocates, measures, frees and converts length-prefixed UTF-16 strings. A block holds a 4-byte
 * count of bytes, the characters and a terminating zero. Callers hold a pointer to the characters,
 * so measuring and freeing step back 4 bytes and need a pointer that came from the allocators.
 */
#include "platform/Bstr.h"

#include <cstdlib>
#include <cstring>

extern "C" {

BSTR SysAllocStringLen(const char16_t *text, uint32_t length)
{
    // Keeps prefix, characters and terminator within 32 bits: the longest length allowed,
    // 2147483644, takes 4294967294 bytes.
    if (length > (UINT32_MAX - 6) / 2)
        return nullptr;
    const size_t bytes = size_t(length) * 2;
    auto *block = static_cast<unsigned char *>(std::malloc(4 + bytes + 2));
    if (!block)
        return nullptr;
    // The count leaves out the terminator: three characters store 6 in a block of 12 bytes.
    const uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, 4);
    auto *chars = reinterpret_cast<char16_t *>(block + 4);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const char16_t *text)
{
    if (!text)
        return nullptr;
    uint32_t n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

uint32_t SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<unsigned char *>(text) - 4, 4);
    return count;
}

uint32_t SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / 2;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<unsigned char *>(text) - 4);
}

} // extern "C"

QString BstrToQString(const char16_t *text)
{
    if (!text)
        return QString();
    // The stored length is used, so zeros inside the text are kept.
    return QString::fromUtf16(text, SysStringLen(const_cast<BSTR>(text)));
}

BSTR QStringToBstr(const QString &text)
{
    return SysAllocStringLen(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<uint32_t>(text.size()));
}

QString WideToQString(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}
