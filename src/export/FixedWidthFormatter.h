#pragma once

#include "export/FlatFileLine.h"
#include "platform/FormatSettings.h"

#include <QString>
#include <QStringView>
#include <array>
#include <utility>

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
    // The text the last line gave the field that shows `member`.
    QStringView FieldText(std::optional<double> FlatFileRecord::*member) const;

private:
    // The text of a field's value, before it is fitted, written into
    // `scratch` when it is not one the record holds; an Exception when a
    // number is not finite.
    QStringView ValueText(const FlatFileField &field, const FlatFileRecord &record, QString &scratch);
    [[noreturn]] static void Refuse(const FlatFileField &field, const FlatFileRecord &record, const QString &reason,
                                    QStringView text);

    TFormatSettings m_settings;
    // The texts of the fields written from numbers, one each.
    std::array<QString, kFlatFileFields.size()> m_scratch;
    QString m_line;
    std::array<std::pair<qsizetype, qsizetype>, kFlatFileFields.size()> m_spans{};
};
