#pragma once

#include <QString>

// Declared types of fields and parameters, as the module names them.
enum class TFieldType {
    Unknown,
    String,    // text of a size
    FixedChar, // fixed text, blank-padded in the database
    ShortInt,  // 8-bit signed
    Byte,      // 8-bit unsigned
    SmallInt,  // 16-bit signed
    Word,      // 16-bit unsigned
    Integer,   // 32-bit signed
    LongWord,  // 32-bit unsigned
    LargeInt,  // 64-bit signed
    UInt64,    // 64-bit unsigned
    Single,
    Float, // double
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    TimeStamp,
    Boolean,
    Memo,
    WideString,
    WideMemo,
    AutoInc,
    Blob, // bytes, images
};

enum class TParamType { Unknown, Input, Output, InputOutput, Result };

bool IsTextType(TFieldType t);
bool IsIntegerType(TFieldType t);
bool IsFloatType(TFieldType t);
bool IsDateType(TFieldType t);
QString FieldTypeName(TFieldType t);
