#include "export/FixedWidthFormatter.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FixedWidth.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The picture of an amount, and the text of the side of a line without one.
const QString kAmountPicture = QStringLiteral("0.00");

// A fixed-width line is one record of the file: a line end, a NUL or any
// other control character that a database text brings would split it or
// shift its fields, so each is written as a blank.
void BlankControlCharacters(QString &line)
{
    // Without a branch, so that the compiler does many units at a time.
    char16_t *units = reinterpret_cast<char16_t *>(line.data());
    for (qsizetype i = 0, n = line.size(); i < n; ++i) {
        const char16_t u = units[i];
        const bool control = u < 0x20 || static_cast<char16_t>(u - 0x7F) <= 0x9F - 0x7F;
        units[i] = control ? u' ' : u;
    }
}

// The digits of a whole number below 10^15 at `out`, which has room for
// 24, and their end, as FloatToStr writes them; nullptr for any other
// number.
char *WholeDigits(double value, char *out)
{
    if (!(std::fabs(value) < 1e15) || value != std::trunc(value))
        return nullptr;
    return std::to_chars(out, out + 24, static_cast<int64_t>(value)).ptr;
}

// The text the picture "0.00" gives an amount that is a whole number of
// cents below 10^13, at `out`, which has room for 24, and its end; nullptr
// for any other amount. Such are nearly all of a payroll's amounts, and they
// need no rounding: below 10^13 two amounts of cents lie further apart than
// a double's precision, so the one whose quotient by 100 is the value is
// the value's shortest decimal form, which the picture writes.
char *AmountText(double value, char separator, char *out)
{
    if (!(std::fabs(value) < 1e13))
        return nullptr;
    const double cents = std::nearbyint(value * 100.0);
    if (cents / 100.0 != value)
        return nullptr;
    const auto whole = static_cast<int64_t>(cents);
    // -0 and nothing else is written without its sign.
    char *p = out;
    if (whole < 0)
        *p++ = '-';
    const uint64_t magnitude = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    p = std::to_chars(p, p + 20, magnitude / 100).ptr;
    *p++ = separator;
    *p++ = static_cast<char>('0' + magnitude % 100 / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

bool SurrogateAtEdge(const QString &text)
{
    return !text.isEmpty() && (text.front().isLowSurrogate() || text.back().isHighSurrogate());
}

} // namespace

FixedWidthFormatter::FixedWidthFormatter(const TFormatSettings &settings)
    : m_settings(settings)
{
    const char16_t separator = settings.DecimalSeparator.unicode();
    if (separator >= 0x20 && separator < 0x7F)
        m_asciiSeparator = static_cast<char>(separator);
    m_asciiAt.fill({-1, 0});
    m_line.reserve(2 * kFlatFileLineWidth);
}

void FixedWidthFormatter::Refuse(const FlatFileField &field, const FlatFileRecord &record, const QString &reason,
                                 QStringView text)
{
    throw Exception(QStringLiteral("Valor de %1 %2. [%3] Cuenta [%4]")
                        .arg(QStringView(field.name), reason, text, record.account));
}

QStringView FixedWidthFormatter::ValueText(const FlatFileField &field, const FlatFileRecord &record, QString &scratch)
{
    switch (field.format) {
    case FieldFormat::Text: return record.*std::get<QString FlatFileRecord::*>(field.value);
    case FieldFormat::Constant: return QStringView(std::get<const char16_t *>(field.value));
    case FieldFormat::Integer: {
        // Into the field's own text, which keeps its room from line to line.
        char digits[8];
        const char *end = std::to_chars(digits, digits + sizeof digits, record.*std::get<int16_t FlatFileRecord::*>(field.value)).ptr;
        scratch = QLatin1String(digits, end);
        break;
    }
    case FieldFormat::Amount:
    case FieldFormat::Number: {
        const std::optional<double> &value = record.*std::get<std::optional<double> FlatFileRecord::*>(field.value);
        const bool amount = field.format == FieldFormat::Amount;
        if (!value)
            return amount ? QStringView(kAmountPicture) : QStringView(u"0");
        if (!std::isfinite(*value))
            Refuse(field, record, QStringLiteral("no es un Número"), FloatToStr(*value, m_settings));
        scratch = amount ? FormatFloat(kAmountPicture, *value, m_settings) : FloatToStr(*value, m_settings);
        break;
    }
    }
    return scratch;
}

const QString &FixedWidthFormatter::Written(size_t i, const FlatFileRecord &record)
{
    using FixedWidth::Align;
    using FixedWidth::Keep;
    const FlatFileField &field = kFlatFileFields[i];
    const QStringView text = ValueText(field, record, m_scratch[i]);
    FixedWidth::Piece piece;
    switch (field.fit) {
    case FieldFit::None: piece = {text}; break;
    case FieldFit::LeftKeepEnd: piece = FixedWidth::Fitted(text, field.width, Align::Left, Keep::End); break;
    case FieldFit::RightOrRefuse: {
        const qsizetype length = FixedWidth::WrittenLength(text);
        if (length > field.width)
            Refuse(field, record, QStringLiteral("no Cabe en los %1 Caracteres del Campo").arg(field.width), text);
        piece = FixedWidth::Filled(text, length, field.width, Align::Right);
        break;
    }
    }
    // Each field's text keeps its room from line to line: resizing it
    // allocates nothing.
    QString &written = m_written[i];
    m_asciiAt[i].first = -1;
    written.resize(piece.Size());
    piece.WriteTo(reinterpret_cast<char16_t *>(written.data()), field.fill);
    BlankControlCharacters(written);
    return written;
}

const QString &FixedWidthFormatter::Line(const FlatFileRecord &record)
{
    // The fields in their order, so that the first field to refuse its
    // value is the one named.
    m_line.resize(0);
    for (size_t i = 0; i < kFlatFileFields.size(); ++i)
        m_line += Written(i, record);
    return m_line;
}

const FixedWidthFormatter::EncodedText &FixedWidthFormatter::Encoded(size_t i, const FlatFileRecord &record,
                                                                     const TCodePage &page)
{
    const FlatFileField &field = kFlatFileFields[i];
    std::unique_ptr<EncodedTexts> &texts = m_encodedTexts[i];
    if (!texts)
        texts = std::make_unique<EncodedTexts>();
    // A constant has one slot; a text one of the slots its data names.
    const QString *text = field.format == FieldFormat::Text ? &(record.*std::get<QString FlatFileRecord::*>(field.value))
                                                           : nullptr;
    const auto data = text ? reinterpret_cast<uintptr_t>(text->constData()) : 0;
    const size_t home = static_cast<size_t>((data * 0x9E3779B97F4A7C15ULL) >> 40) & (kEncodedSlots - 1);
    // A text's own data, which the slot then holds, cannot change or move
    // while the slot holds it: the same data is the same text. Data the
    // text does not own (a literal's, a buffer's) is copied and compared.
    const bool ownData = text && text->data_ptr().isMutable();
    EncodedText *free = nullptr;
    for (size_t way = 0; way < kEncodedWays; ++way) {
        EncodedText &candidate = (*texts)[(home + way) & (kEncodedSlots - 1)];
        if (!candidate.filled) {
            free = free ? free : &candidate;
            continue;
        }
        if (!text || (ownData ? candidate.text.constData() == text->constData() && candidate.text.size() == text->size()
                              : candidate.text == *text))
            return candidate;
    }
    // All taken: the slots of that data take turns.
    EncodedText &slot = free ? *free : (*texts)[(home + m_evictions++ % kEncodedWays) & (kEncodedSlots - 1)];
    const QString &written = Written(i, record);
    slot.text = !text ? QString() : ownData ? *text : QString(text->constData(), text->size());
    slot.bytes.resize(0);
    page.Encode(written, slot.bytes);
    slot.surrogateAtEdge = SurrogateAtEdge(written);
    slot.filled = true;
    return slot;
}

void FixedWidthFormatter::Grow(qsizetype size)
{
    const qsizetype capacity = std::max<qsizetype>({2 * m_capacity, m_used + size, 2 * kFlatFileLineWidth});
    auto bigger = std::make_unique<char[]>(static_cast<size_t>(capacity));
    std::copy_n(m_bytes.get(), m_used, bigger.get());
    m_bytes = std::move(bigger);
    m_capacity = capacity;
}

bool FixedWidthFormatter::AppendNumber(size_t i, const FlatFileRecord &record)
{
    const FlatFileField &field = kFlatFileFields[i];
    if (field.fit == FieldFit::LeftKeepEnd || field.fill < 0x20 || field.fill >= 0x7F)
        return false;
    char text[32];
    char *end = text;
    if (field.format == FieldFormat::Integer) {
        end = std::to_chars(text, text + sizeof text, record.*std::get<int16_t FlatFileRecord::*>(field.value)).ptr;
    } else {
        const std::optional<double> &value = record.*std::get<std::optional<double> FlatFileRecord::*>(field.value);
        const bool amount = field.format == FieldFormat::Amount;
        if (!value) {
            const std::string_view none = amount ? "0.00" : "0";
            end = std::copy(none.begin(), none.end(), text);
        } else {
            end = amount ? AmountText(*value, m_asciiSeparator, text) : WholeDigits(*value, text);
            if (!end)
                return false;
        }
    }
    const qsizetype length = end - text;
    qsizetype fill = 0;
    if (field.fit == FieldFit::RightOrRefuse) {
        // The general way names the field it does not fit.
        if (length > field.width)
            return false;
        fill = field.width - length;
    }
    char *out = Room(fill + length);
    std::fill_n(out, fill, static_cast<char>(field.fill));
    std::copy_n(text, length, out + fill);
    // Its text is made only if it is asked for.
    if (field.format != FieldFormat::Integer)
        m_asciiAt[i] = {out - m_bytes.get(), fill + length};
    return true;
}

QByteArrayView FixedWidthFormatter::EncodedLine(const FlatFileRecord &record, const TCodePage &page)
{
    if (m_page != &page || m_pageNumber != page.Number()) {
        for (std::unique_ptr<EncodedTexts> &texts : m_encodedTexts)
            texts.reset();
        m_page = &page;
        m_pageNumber = page.Number();
    }
    m_used = 0;
    // Digits, a sign and an ASCII separator are their own bytes in such a page.
    const bool asciiNumbers = page.KeepsAscii() && m_asciiSeparator != 0;
    bool surrogateAtEdge = false;
    for (size_t i = 0; i < kFlatFileFields.size(); ++i) {
        const FieldFormat format = kFlatFileFields[i].format;
        if (format == FieldFormat::Text || format == FieldFormat::Constant) {
            const EncodedText &encoded = Encoded(i, record, page);
            Append(encoded.bytes);
            surrogateAtEdge = surrogateAtEdge || encoded.surrogateAtEdge;
        } else if (!asciiNumbers || !AppendNumber(i, record)) {
            const QString &written = Written(i, record);
            m_encoded.resize(0);
            page.Encode(written, m_encoded);
            Append(m_encoded);
            surrogateAtEdge = surrogateAtEdge || SurrogateAtEdge(written);
        }
    }
    // Rare enough to take the whole line's way.
    if (surrogateAtEdge) {
        m_encoded.resize(0);
        page.Encode(Line(record), m_encoded);
        m_used = 0;
        Append(m_encoded);
    }
    return QByteArrayView(m_bytes.get(), m_used);
}

QStringView FixedWidthFormatter::FieldText(std::optional<double> FlatFileRecord::*member) const
{
    for (size_t i = 0; i < kFlatFileFields.size(); ++i) {
        const auto *shown = std::get_if<std::optional<double> FlatFileRecord::*>(&kFlatFileFields[i].value);
        if (!shown || *shown != member)
            continue;
        if (const auto [at, length] = m_asciiAt[i]; at >= 0) {
            m_written[i] = QLatin1String(m_bytes.get() + at, length);
            m_asciiAt[i].first = -1;
        }
        return m_written[i];
    }
    return {};
}
