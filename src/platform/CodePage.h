#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

// A single-byte Windows ANSI code page (1250 to 1258, 874, 28591 ...), built
// once from iconv's tables. Encoding is a table lookup per character, so a
// large file costs no conversion calls; a character the page cannot hold is
// written as '?'.
class TCodePage
{
public:
    // EInOutError when the page is unknown or not a single-byte page.
    static std::shared_ptr<const TCodePage> Get(int number);
    // The page of the suite's settings: [Plataforma] CodigoPaginaAnsi, 1252.
    static int AnsiCodePage();

    int Number() const { return m_number; }
    // Every ASCII character is its own byte.
    bool KeepsAscii() const { return m_keepsAscii; }
    void Encode(const QString &text, QByteArray &out) const;
    QByteArray Encode(const QString &text) const;
    // True when every character of the text has a byte in the page.
    bool CanEncode(const QString &text) const;
    QString Decode(const QByteArray &bytes) const;

private:
    explicit TCodePage(int number);

    // Units encoded at a time where they are all ASCII.
    static constexpr qsizetype AsciiRun = 8;

    int m_number;
    // All of the Windows pages do.
    bool m_keepsAscii = false;
    std::array<char16_t, 256> m_toUnicode{};
    std::array<uint8_t, 65536> m_fromUnicode{}; // 0 = unmappable (byte 0 only for U+0000)
};
