#pragma once

#include "export/FlatFileLine.h"
#include "platform/FormatSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <memory>
#include <utility>

class TCodePage;

// Builds the fixed-width line of a record, field by field, as the field
// table says. Widths count the characters the code page writes. A value its
// field cannot hold whole (an amount longer than its width, a number that
// is not finite) refuses the line: a number is never written altered.
class FixedWidthFormatter
{
public:
    explicit FixedWidthFormatter(const TFormatSettings &settings = FormatSettings());

    // The line of `record`; an Exception naming the field and the account
    // when a field refuses its value.
    const QString &Line(const FlatFileRecord &record);
    // The bytes of Line(record) in `page`, valid until the next call. A
    // text field's piece is fitted and encoded once per text the records
    // hand it (an account, a cost centre, a name), not once per line.
    QByteArrayView EncodedLine(const FlatFileRecord &record, const TCodePage &page);
    // The text the last line gave the field that shows `member`.
    QStringView FieldText(std::optional<double> FlatFileRecord::*member) const;

private:
    // The text of a field's value, before it is fitted, written into
    // `scratch` when it is not one the record holds; an Exception when a
    // number is not finite.
    QStringView ValueText(const FlatFileField &field, const FlatFileRecord &record, QString &scratch);
    // Field `i` of `record` as the line holds it, fitted and filled, with
    // its control characters blanked; an Exception when it refuses.
    const QString &Written(size_t i, const FlatFileRecord &record);
    [[noreturn]] static void Refuse(const FlatFileField &field, const FlatFileRecord &record, const QString &reason,
                                    QStringView text);

    // The bytes of a text field's piece for one text of the records, kept
    // while the slot holds that text: holding it keeps its data where it is,
    // so the same data is the same text.
    struct EncodedText
    {
        QString text;
        QByteArray bytes;
        // A surrogate at either end could pair with the next field's or the
        // last field's, which encoding the whole line reads as one character.
        bool surrogateAtEdge = false;
        bool filled = false;
    };
    // A text is kept in one of the few slots after the one its data names,
    // so that texts whose data name the same slot do not evict each other.
    static constexpr size_t kEncodedSlots = 128;
    static constexpr size_t kEncodedWays = 4;
    using EncodedTexts = std::array<EncodedText, kEncodedSlots>;
    const EncodedText &Encoded(size_t i, const FlatFileRecord &record, const TCodePage &page);
    // Field `i`, a number, appended to m_bytes in ASCII as Written writes
    // it, when it is none, whole or (an amount) of cents and fits; false for
    // any other value, which takes the general way.
    bool AppendNumber(size_t i, const FlatFileRecord &record);
    // `size` more bytes at the end of the encoded line: their start.
    char *Room(qsizetype size)
    {
        if (m_used + size > m_capacity)
            Grow(size);
        char *at = m_bytes.get() + m_used;
        m_used += size;
        return at;
    }
    void Grow(qsizetype size);
    void Append(QByteArrayView bytes) { std::copy_n(bytes.data(), bytes.size(), Room(bytes.size())); }

    TFormatSettings m_settings;
    // The decimal separator when it is a printable ASCII character, else 0.
    char m_asciiSeparator = 0;
    // The texts of the fields written from numbers, one each.
    std::array<QString, kFlatFileFields.size()> m_scratch;
    // Each field's text in the last line (see m_asciiAt).
    mutable std::array<QString, kFlatFileFields.size()> m_written;
    QString m_line;
    const TCodePage *m_page = nullptr;
    int m_pageNumber = 0;
    std::array<std::unique_ptr<EncodedTexts>, kFlatFileFields.size()> m_encodedTexts;
    size_t m_evictions = 0;
    // The encoded line: the first m_used of m_capacity bytes. Its room is
    // kept from line to line.
    std::unique_ptr<char[]> m_bytes;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    // A field's text encoded on its own.
    QByteArray m_encoded;
    // Where m_bytes holds a field's text in ASCII, when m_written does not
    // hold it yet: its start (-1 for none) and length.
    mutable std::array<std::pair<qsizetype, qsizetype>, kFlatFileFields.size()> m_asciiAt{};
};
