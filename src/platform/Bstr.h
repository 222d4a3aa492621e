#pragma once

#include <QString>
#include <cstdint>

// Length-prefixed UTF-16 strings of the export boundary: a 32-bit count of
// bytes, the text, a zero code unit; the pointer points at the text. A null
// pointer is the empty text. Exported with C linkage so a host written in C
// can allocate and free them.
typedef char16_t *BSTR;

extern "C" {
BSTR SysAllocString(const char16_t *text);
BSTR SysAllocStringLen(const char16_t *text, uint32_t length);
uint32_t SysStringLen(BSTR text);
uint32_t SysStringByteLen(BSTR text);
void SysFreeString(BSTR text);
}

QString BstrToQString(const char16_t *text);
BSTR QStringToBstr(const QString &text);
// A zero-terminated wide text; null is the empty text.
QString WideToQString(const char16_t *text);
