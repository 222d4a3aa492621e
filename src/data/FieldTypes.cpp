/*
 * Sorts field types into text, integer, float and date groups, and gives each type a printable
 * name. The groups don't overlap, and Unknown, Boolean and Blob belong to none of them. Grid
 * alignment, date formatting and the binding of NULL depend on these answers, so moving a type to
 * another group changes all that ask.
 */
#include "data/FieldTypes.h"

bool IsTextType(TFieldType t)
{
    switch (t) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::Memo:
    case TFieldType::WideString:
    case TFieldType::WideMemo: return true;
    // A type added to the enumeration is not a text until it is listed above.
    default: return false;
    }
}

bool IsIntegerType(TFieldType t)
{
    switch (t) {
    case TFieldType::ShortInt:
    case TFieldType::Byte:
    case TFieldType::SmallInt:
    case TFieldType::Word:
    case TFieldType::Integer:
    case TFieldType::LongWord:
    case TFieldType::LargeInt:
    case TFieldType::UInt64:
    // Auto-increment keys count as integers, so the grid aligns them right like other numbers.
    case TFieldType::AutoInc: return true;
    default: return false;
    }
}

bool IsFloatType(TFieldType t)
{
    // Currency and BCD are grouped here too, so this means a number that may have a fraction, not
    // binary floating point.
    return t == TFieldType::Single || t == TFieldType::Float || t == TFieldType::Currency || t == TFieldType::BCD;
}

bool IsDateType(TFieldType t)
{
    // Time alone counts as well, so the grid formats it with the same function as full moments.
    return t == TFieldType::Date || t == TFieldType::Time || t == TFieldType::DateTime || t == TFieldType::TimeStamp;
}

QString FieldTypeName(TFieldType t)
{
    switch (t) {
    case TFieldType::Unknown: return QStringLiteral("Unknown");
    case TFieldType::String: return QStringLiteral("String");
    case TFieldType::FixedChar: return QStringLiteral("FixedChar");
    case TFieldType::ShortInt: return QStringLiteral("ShortInt");
    case TFieldType::Byte: return QStringLiteral("Byte");
    case TFieldType::SmallInt: return QStringLiteral("SmallInt");
    case TFieldType::Word: return QStringLiteral("Word");
    case TFieldType::Integer: return QStringLiteral("Integer");
    case TFieldType::LongWord: return QStringLiteral("LongWord");
    case TFieldType::LargeInt: return QStringLiteral("LargeInt");
    case TFieldType::UInt64: return QStringLiteral("UInt64");
    case TFieldType::Single: return QStringLiteral("Single");
    case TFieldType::Float: return QStringLiteral("Float");
    case TFieldType::Currency: return QStringLiteral("Currency");
    case TFieldType::BCD: return QStringLiteral("BCD");
    case TFieldType::Date: return QStringLiteral("Date");
    case TFieldType::Time: return QStringLiteral("Time");
    case TFieldType::DateTime: return QStringLiteral("DateTime");
    case TFieldType::TimeStamp: return QStringLiteral("TimeStamp");
    case TFieldType::Boolean: return QStringLiteral("Boolean");
    case TFieldType::Memo: return QStringLiteral("Memo");
    case TFieldType::WideString: return QStringLiteral("WideString");
    case TFieldType::WideMemo: return QStringLiteral("WideMemo");
    case TFieldType::AutoInc: return QStringLiteral("AutoInc");
    case TFieldType::Blob: return QStringLiteral("Blob");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; without a
    // default label the compiler can warn of a type that has no name.
    return QString();
}
