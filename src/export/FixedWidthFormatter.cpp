#include "export/FixedWidthFormatter.h"

#include "platform/Exception.h"
#include "platform/FixedWidth.h"
#include "platform/NumberFormat.h"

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

QStringView FixedWidthFormatter::ValueText(const FlatFileField &field, const FlatFileRecord &record)
{
    switch (field.format) {
    case FieldFormat::Text: return record.*std::get<QString FlatFileRecord::*>(field.value);
    case FieldFormat::Constant: return QStringView(std::get<const char16_t *>(field.value));
    case FieldFormat::Integer: m_scratch = QString::number(record.*std::get<int16_t FlatFileRecord::*>(field.value)); break;
    case FieldFormat::Amount:
    case FieldFormat::Number: {
        const std::optional<double> &value = record.*std::get<std::optional<double> FlatFileRecord::*>(field.value);
        const bool amount = field.format == FieldFormat::Amount;
        if (!value)
            return amount ? QStringView(kAmountPicture) : QStringView(u"0");
        if (!std::isfinite(*value))
            Refuse(field, record, QStringLiteral("no es un Número"), FloatToStr(*value, m_settings));
        m_scratch = amount ? FormatFloat(kAmountPicture, *value, m_settings) : FloatToStr(*value, m_settings);
        break;
    }
    }
    return m_scratch;
}

const QString &FixedWidthFormatter::Line(const FlatFileRecord &record)
{
    using FixedWidth::Align;
    using FixedWidth::Keep;
    // Emptied, not cleared: clear() would give its room back.
    m_line.truncate(0);
    for (size_t i = 0; i < kFlatFileFields.size(); ++i) {
        const FlatFileField &field = kFlatFileFields[i];
        const QStringView text = ValueText(field, record);
        const qsizetype start = m_line.size();
        switch (field.fit) {
        case FieldFit::None: m_line += text; break;
        case FieldFit::LeftKeepEnd:
            FixedWidth::AppendFitted(m_line, text, field.width, Align::Left, Keep::End, QChar(field.fill));
            break;
        case FieldFit::RightOrRefuse: {
            const qsizetype length = FixedWidth::WrittenLength(text);
            if (length > field.width)
                Refuse(field, record, QStringLiteral("no Cabe en los %1 Caracteres del Campo").arg(field.width), text);
            FixedWidth::AppendFilled(m_line, text, length, field.width, Align::Right, QChar(field.fill));
            break;
        }
        }
        m_spans[i] = {start, m_line.size() - start};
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
