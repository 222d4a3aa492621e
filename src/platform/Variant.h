#pragma once

#include "platform/DateTime.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

// The runtime's tagged value. Empty (never assigned) and Null (no value, as
// from a database) are different kinds: Empty converts to zero or the empty
// text, Null converts to nothing and the conversion fails.
class Variant
{
public:
    enum class Kind {
        Empty,
        Null,
        Int8,
        Int16,
        Int32,
        Int64,
        UInt8,
        UInt16,
        UInt32,
        UInt64,
        Single,
        Double,
        Currency,
        Date,
        String,
        Boolean,
        Array,
        Bytes, // binary data, such as an image
    };

    Variant() = default;
    static Variant Null();
    Variant(int8_t v) : m_kind(Kind::Int8), m_int(v) {}
    Variant(int16_t v) : m_kind(Kind::Int16), m_int(v) {}
    Variant(int32_t v) : m_kind(Kind::Int32), m_int(v) {}
    Variant(int64_t v) : m_kind(Kind::Int64), m_int(v) {}
    Variant(long long v) : m_kind(Kind::Int64), m_int(static_cast<int64_t>(v)) {}
    Variant(uint8_t v) : m_kind(Kind::UInt8) { m_uint = v; }
    Variant(uint16_t v) : m_kind(Kind::UInt16) { m_uint = v; }
    Variant(uint32_t v) : m_kind(Kind::UInt32) { m_uint = v; }
    Variant(uint64_t v) : m_kind(Kind::UInt64) { m_uint = v; }
    Variant(float v) : m_kind(Kind::Single) { m_double = v; }
    Variant(double v) : m_kind(Kind::Double) { m_double = v; }
    Variant(bool v) : m_kind(Kind::Boolean), m_int(v ? 1 : 0) {}
    Variant(const QString &v) : m_kind(Kind::String), m_string(v) {}
    Variant(const char *v) : m_kind(Kind::String), m_string(QString::fromUtf8(v)) {}
    Variant(const char16_t *v) : m_kind(Kind::String), m_string(QString::fromUtf16(v)) {}
    Variant(std::vector<Variant> elements);
    static Variant FromDate(TDateTime v);
    // Currency: a fixed-point amount with four decimals.
    static Variant FromCurrency(double v);
    static Variant FromCurrencyUnits(int64_t tenThousandths);
    static Variant FromBytes(const QByteArray &bytes);
    // A Qt value as read from a database; a null QVariant gives Null.
    static Variant FromQVariant(const QVariant &v);
    // An array of `count` empty elements.
    static Variant CreateArray(int count);

    Kind kind() const { return m_kind; }
    QString KindName() const;
    bool IsEmpty() const { return m_kind == Kind::Empty; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    bool IsArray() const { return m_kind == Kind::Array; }
    bool IsNumeric() const; // integer, float, currency
    bool IsOrdinal() const; // integer kinds, boolean
    bool IsString() const { return m_kind == Kind::String; }

    // Conversions by the runtime's rules; EVariantTypeCastError when the value
    // cannot take the kind (Null never can; a text must read as one under
    // the regional settings in force).
    double AsDouble() const;
    int64_t AsInt64() const;   // floats round half to even, as the runtime does
    int32_t AsInteger() const; // EVariantError when out of range
    int16_t AsSmallInt() const;
    TDateTime AsDate() const;
    bool AsBoolean() const; // a true boolean as a number is -1
    QString AsString() const;
    int64_t AsCurrencyUnits() const;
    // Bytes as they are; a text as its UTF-8 form; Empty and Null as nothing.
    QByteArray AsBytes() const;

    // The value as text; Null gives the empty text.
    QString ToString() const;
    // The value for a database parameter; Empty and Null give a null QVariant.
    QVariant ToQVariant() const;

    // Arrays.
    int ArrayLength() const;
    const Variant &operator[](int index) const; // EVariantError when out of bounds
    Variant &operator[](int index);
    const std::vector<Variant> &Elements() const;

    // Equality by the runtime's rules: Null equals only Null, Empty equals
    // Empty, numbers compare by value across kinds, a text against a number
    // compares as a number when it reads as one, texts compare exactly.
    bool operator==(const Variant &other) const;
    bool operator!=(const Variant &other) const { return !(*this == other); }
    // Three-way comparison as numbers, dates or texts; EVariantTypeCastError
    // when the two cannot be compared (Null, a text that is not a number
    // against a number).
    int Compare(const Variant &other) const;

private:
    Kind m_kind = Kind::Empty;
    union {
        int64_t m_int = 0;
        uint64_t m_uint;
        double m_double;
    };
    QString m_string;
    // Arrays and bytes, shared between copies; written only through a copy
    // of its own.
    struct Payload
    {
        std::vector<Variant> array;
        QByteArray bytes;
    };
    std::shared_ptr<Payload> m_payload;

    std::vector<Variant> &OwnArray();

    [[noreturn]] void CastError(const char *target) const;
};

// The value as text, Null and Empty as the empty text.
QString VarToStr(const Variant &v);
