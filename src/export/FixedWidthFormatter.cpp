#include "export/FixedWidthFormatter.h"

#include "platform/Exception.h"
#include "platform/FixedWidth.h"
#include "platform/NumberFormat.h"

#include <charconv>
#include <cmath>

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

// A whole amount below 10^15 written into `out` as the picture "0.00"
// writes it: its digits, the decimal separator and two zeros; false for any
// other amount. Most amounts of a payroll are whole, and this way they cost
// no rounding and no allocation.
bool WriteWholeAmount(double value, QChar decimalSeparator, QString &out)
{
    if (!(std::fabs(value) < 1e15) || value != std::trunc(value))
        return false;
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value)).ptr;
    out = QLatin1String(digits, end);
    out += decimalSeparator;
    out += u"00";
    return true;
}

} // namespace

FixedWidthFormatter::FixedWidthFormatter(const TFormatSettings &settings)
    : m_settings(settings)
{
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
        if (!amount)
            scratch = FloatToStr(*value, m_settings);
        else if (!WriteWholeAmount(*value, m_settings.DecimalSeparator, scratch))
            scratch = FormatFloat(kAmountPicture, *value, m_settings);
        break;
    }
    }
    return scratch;
}

const QString &FixedWidthFormatter::Line(const FlatFileRecord &record)
{
    using FixedWidth::Align;
    using FixedWidth::Keep;
    // Each field's piece first, in the fields' order, so that the first
    // field to refuse its value is the one named; then the line is sized
    // once and the pieces copied in.
    std::array<FixedWidth::Piece, kFlatFileFields.size()> pieces;
    qsizetype size = 0;
    for (size_t i = 0; i < kFlatFileFields.size(); ++i) {
        const FlatFileField &field = kFlatFileFields[i];
        const QStringView text = ValueText(field, record, m_scratch[i]);
        switch (field.fit) {
        case FieldFit::None: pieces[i] = {text}; break;
        case FieldFit::LeftKeepEnd: pieces[i] = FixedWidth::Fitted(text, field.width, Align::Left, Keep::End); break;
        case FieldFit::RightOrRefuse: {
            const qsizetype length = FixedWidth::WrittenLength(text);
            if (length > field.width)
                Refuse(field, record, QStringLiteral("no Cabe en los %1 Caracteres del Campo").arg(field.width), text);
            pieces[i] = FixedWidth::Filled(text, length, field.width, Align::Right);
            break;
        }
        }
        size += pieces[i].Size();
    }
    // The line keeps its room from line to line: resizing it allocates nothing.
    m_line.resize(size);
    char16_t *const begin = reinterpret_cast<char16_t *>(m_line.data());
    char16_t *out = begin;
    for (size_t i = 0; i < kFlatFileFields.size(); ++i) {
        m_spans[i] = {out - begin, pieces[i].Size()};
        out = pieces[i].WriteTo(out, kFlatFileFields[i].fill);
    }
    BlankControlCharacters(m_line);
    return m_line;
}

QStringView FixedWidthFormatter::FieldText(std::optional<double> FlatFileRecord::*member) const
{
    for (size_t i = 0; i < kFlatFileFields.size(); ++i) {
        const auto *shown = std::get_if<std::optional<double> FlatFileRecord::*>(&kFlatFileFields[i].value);
        if (shown && *shown == member)
            return QStringView(m_line).mid(m_spans[i].first, m_spans[i].second);
    }
    return {};
}
