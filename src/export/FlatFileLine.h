#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

// One line of the accounting flat file as values, before any of them is
// written to its width.
struct FlatFileRecord
{
    QString date;           // the run's final date, "dd mmm yyyy"
    QString account;        // cod_cuen
    std::optional<double> debit;  // the amount of a debit group
    std::optional<double> credit; // the amount of a credit group
    QString thirdPartyType; // "CC ", "NIT", "EXT", "TAR", or nothing
    std::optional<double> thirdParty;
    QString separator;      // "0" after a third party of type C, else "-"
    int16_t checkDigit = 0;
    QString costCentre;     // cco_rela
    QString relatedName;    // the name of the related item
};

// How a field's value becomes its text.
enum class FieldFormat : uint8_t {
    Text,    // the text as it is
    Amount,  // a number with the picture "0.00"; none as the text "0.00"
    Number,  // a number in the general format; none as "0"
    Integer, // decimal digits
    Constant,
};

// How the text is put in its width.
enum class FieldFit : uint8_t {
    None,        // written as it is, whatever its length
    LeftKeepEnd, // left-aligned; a longer text keeps its last characters
    // Right-aligned; a longer text is not written at all: cutting a number
    // makes it another number.
    RightOrRefuse,
};

using FieldValue =
    std::variant<QString FlatFileRecord::*, std::optional<double> FlatFileRecord::*, int16_t FlatFileRecord::*, const char16_t *>;

// One field of the line. Positions count from 1 and hold for a line whose
// month abbreviation has three letters and whose check digit one digit.
struct FlatFileField
{
    const char16_t *name; // as a message names it
    int start;
    int width;
    FieldFit fit;
    char16_t fill;
    FieldFormat format;
    FieldValue value;
};

// The fields of the line, in their order.
extern const std::array<FlatFileField, 11> kFlatFileFields;
// The characters of a whole line.
constexpr int kFlatFileLineWidth = 96;
