/*
 * Holds one value whose kind is chosen at run time and converts it to other kinds on request.
 * m_kind tells which field counts: signed integers, booleans and currency use m_int, unsigned
 * integers m_uint, floats and dates m_double, texts m_string, arrays and bytes m_payload. The
 * narrower integer readers and the numeric comparisons build on AsInt64 and AsDouble, so a change
 * in those reaches them too. A payload can have several holders, so writable access to an array
 * element first gives this value a payload of its own.
 */
#include "platform/Variant.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QDateTime>
#include <cmath>
#include <limits>

Variant::Variant(std::vector<Variant> elements) : m_kind(Kind::Array), m_payload(std::make_shared<Payload>())
{
    m_payload->array = std::move(elements);
}

Variant Variant::FromBytes(const QByteArray &bytes)
{
    Variant v;
    v.m_kind = Kind::Bytes;
    v.m_payload = std::make_shared<Payload>();
    v.m_payload->bytes = bytes;
    return v;
}

// A text gives its UTF-8 bytes, and Empty and Null give no bytes. Numbers, dates, booleans and
// arrays raise instead of exposing their storage.
QByteArray Variant::AsBytes() const
{
    switch (m_kind) {
    case Kind::Bytes: return m_payload->bytes;
    case Kind::Empty:
    case Kind::Null: return QByteArray();
    case Kind::String: return m_string.toUtf8();
    default: CastError("Bytes");
    }
}

Variant Variant::Null()
{
    Variant v;
    v.m_kind = Kind::Null;
    return v;
}

Variant Variant::FromDate(TDateTime value)
{
    Variant v;
    v.m_kind = Kind::Date;
    v.m_double = value;
    return v;
}

// Rounds to four decimals, halves away from zero: 1.23456 becomes 12346 units.
Variant Variant::FromCurrency(double value)
{
    return FromCurrencyUnits(std::llround(value * 10000.0));
}

// Takes the amount already counted in ten-thousandths, so 1.5 is 15000 units. Keeping whole units
// in m_int avoids the rounding of binary fractions; readers of the plain amount divide by 10000.
Variant Variant::FromCurrencyUnits(int64_t units)
{
    Variant v;
    v.m_kind = Kind::Currency;
    v.m_int = units;
    return v;
}

Variant Variant::CreateArray(int count)
{
    // The clamp comes before the cast, because a negative count turned into size_t would ask for a
    // huge vector.
    return Variant(std::vector<Variant>(static_cast<size_t>(qMax(count, 0))));
}

Variant Variant::FromQVariant(const QVariant &q)
{
    // Tested before the type, since a typed null would otherwise be converted to a plain value
    // such as 0.
    if (!q.isValid() || q.isNull())
        return Null();
    switch (q.typeId()) {
    case QMetaType::Bool: return Variant(q.toBool());
    case QMetaType::Char:
    case QMetaType::SChar: return Variant(static_cast<int8_t>(q.toInt()));
    case QMetaType::UChar: return Variant(static_cast<uint8_t>(q.toUInt()));
    case QMetaType::Short: return Variant(static_cast<int16_t>(q.toInt()));
    case QMetaType::UShort: return Variant(static_cast<uint16_t>(q.toUInt()));
    case QMetaType::Int: return Variant(static_cast<int32_t>(q.toInt()));
    case QMetaType::UInt: return Variant(static_cast<uint32_t>(q.toUInt()));
    case QMetaType::Long:
    case QMetaType::LongLong: return Variant(static_cast<int64_t>(q.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: return Variant(static_cast<uint64_t>(q.toULongLong()));
    case QMetaType::Float: return Variant(q.toFloat());
    case QMetaType::Double: return Variant(q.toDouble());
    case QMetaType::QDate: return FromDate(QDateToDateTime(q.toDate()));
    case QMetaType::QDateTime: return FromDate(QDateTimeToDateTime(q.toDateTime()));
    case QMetaType::QByteArray: return FromBytes(q.toByteArray());
    // A time alone has no kind of its own here and becomes a Date value.
    case QMetaType::QTime: {
        const QTime t = q.toTime();
        return FromDate(EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
    }
    // Types not listed above are kept as their text.
    default: return Variant(q.toString());
    }
}

QString Variant::KindName() const
{
    // These names appear in the cast and comparison messages. The switch has no default, so a
    // compiler that checks enumerations can point out a kind added without a name.
    switch (m_kind) {
    case Kind::Empty: return QStringLiteral("Empty");
    case Kind::Null: return QStringLiteral("Null");
    case Kind::Int8: return QStringLiteral("ShortInt");
    case Kind::Int16: return QStringLiteral("SmallInt");
    case Kind::Int32: return QStringLiteral("Integer");
    case Kind::Int64: return QStringLiteral("Int64");
    case Kind::UInt8: return QStringLiteral("Byte");
    case Kind::UInt16: return QStringLiteral("Word");
    case Kind::UInt32: return QStringLiteral("LongWord");
    case Kind::UInt64: return QStringLiteral("UInt64");
    case Kind::Single: return QStringLiteral("Single");
    case Kind::Double: return QStringLiteral("Double");
    case Kind::Currency: return QStringLiteral("Currency");
    case Kind::Date: return QStringLiteral("Date");
    case Kind::String: return QStringLiteral("String");
    case Kind::Boolean: return QStringLiteral("Boolean");
    case Kind::Array: return QStringLiteral("Array");
    case Kind::Bytes: return QStringLiteral("Bytes");
    }
    return QString();
}

// Boolean and Date are left out, although AsDouble converts both.
bool Variant::IsNumeric() const
{
    switch (m_kind) {
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64:
    case Kind::UInt8:
    case Kind::UInt16:
    case Kind::UInt32:
    case Kind::UInt64:
    case Kind::Single:
    case Kind::Double:
    case Kind::Currency: return true;
    default: return false;
    }
}

// Kinds whose stored integer is the value itself. Currency is left out because its m_int counts
// ten-thousandths: equality would otherwise take an amount of 2 for the integer 20000.
bool Variant::IsOrdinal() const
{
    switch (m_kind) {
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64:
    case Kind::UInt8:
    case Kind::UInt16:
    case Kind::UInt32:
    case Kind::UInt64:
    case Kind::Boolean: return true;
    default: return false;
    }
}

// Always throws, which is why the switches that call it have no return after it.
void Variant::CastError(const char *target) const
{
    throw EVariantTypeCastError(
        QStringLiteral("No se puede convertir un valor de tipo (%1) al tipo (%2)").arg(KindName(), QLatin1String(target)));
}

double Variant::AsDouble() const
{
    switch (m_kind) {
    case Kind::Empty: return 0;
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64: return static_cast<double>(m_int);
    case Kind::UInt8:
    case Kind::UInt16:
    case Kind::UInt32:
    case Kind::UInt64: return static_cast<double>(m_uint);
    case Kind::Single:
    case Kind::Double:
    case Kind::Date: return m_double;
    case Kind::Currency: return static_cast<double>(m_int) / 10000.0;
    // True counts as -1, not 1, here and in AsInt64, so a True value equals the integer -1.
    case Kind::Boolean: return m_int ? -1.0 : 0.0;
    // The text must parse as a whole number or decimal; text that does not parse raises, and so do
    // Null, arrays and bytes below.
    case Kind::String: {
        double v = 0;
        if (TryStrToFloat(m_string, v))
            return v;
        CastError("Double");
    }
    default: CastError("Double");
    }
}

int64_t Variant::AsInt64() const
{
    switch (m_kind) {
    case Kind::Empty: return 0;
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64: return m_int;
    case Kind::UInt8:
    case Kind::UInt16:
    case Kind::UInt32: return static_cast<int64_t>(m_uint);
    case Kind::UInt64:
        // The upper half of the unsigned range has no int64_t counterpart, so 9223372036854775808
        // raises instead of turning negative.
        if (m_uint > uint64_t(std::numeric_limits<int64_t>::max()))
            throw EVariantError(QStringLiteral("Valor fuera de rango: %1").arg(m_uint));
        return static_cast<int64_t>(m_uint);
    case Kind::Boolean: return m_int ? -1 : 0;
    case Kind::Currency: {
        const double units = static_cast<double>(m_int) / 10000.0;
        // With the default rounding mode halves go to the even neighbour: 25000 units are 2.5 and
        // give 2, while 35000 units are 3.5 and give 4.
        return static_cast<int64_t>(std::nearbyint(units));
    }
    case Kind::String: {
        int64_t i = 0;
        // Tried as an integer first, because a double cannot hold every integer beyond 2^53 and
        // the last digits of a long number would change.
        if (TryStrToInt64(m_string, i))
            return i;
        double d = 0;
        if (!TryStrToFloat(m_string, d))
            CastError("Int64");
        // The limit lies a little under 2^63, about 9.22e18, beyond which the cast to int64_t is
        // undefined.
        if (std::fabs(d) >= 9.2e18)
            throw EVariantError(QStringLiteral("Valor fuera de rango: %1").arg(m_string));
        return static_cast<int64_t>(std::nearbyint(d));
    }
    case Kind::Single:
    case Kind::Double:
    case Kind::Date:
        // The finite test is needed beside the range test, because a NaN makes every ordered
        // comparison false and would pass the latter.
        if (!std::isfinite(m_double) || std::fabs(m_double) >= 9.2e18)
            throw EVariantError(QStringLiteral("Valor fuera de rango: %1").arg(m_double));
        return static_cast<int64_t>(std::nearbyint(m_double));
    default: CastError("Int64");
    }
}

// Converts and rounds as AsInt64 does, then checks the range, so a value that does not fit raises
// instead of being cut: an unsigned 4294967295 is refused.
int32_t Variant::AsInteger() const
{
    const int64_t v = AsInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EVariantError(QStringLiteral("Valor fuera de rango: %1 no cabe en un Integer").arg(v));
    return static_cast<int32_t>(v);
}

int16_t Variant::AsSmallInt() const
{
    const int64_t v = AsInt64();
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw EVariantError(QStringLiteral("Valor fuera de rango: %1 no cabe en un SmallInt").arg(v));
    return static_cast<int16_t>(v);
}

// A text is read as a date, not as a number of days. The other kinds that AsDouble accepts are
// taken as a date number and must pass IsValidDateTime.
TDateTime Variant::AsDate() const
{
    switch (m_kind) {
    case Kind::String: {
        TDateTime d = 0;
        if (TryStrToDateTime(m_string, d))
            return d;
        CastError("Date");
    }
    case Kind::Null:
    case Kind::Array: CastError("Date");
    default: {
        const double d = AsDouble();
        if (!IsValidDateTime(d))
            CastError("Date");
        return d;
    }
    }
}

bool Variant::AsBoolean() const
{
    switch (m_kind) {
    case Kind::Empty: return false;
    case Kind::Boolean: return m_int != 0;
    case Kind::String: {
        if (m_string.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (m_string.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        // After the two words, any text that reads as a number counts, with zero as false: "2" is
        // true. Other text raises.
        if (TryStrToFloat(m_string, d))
            return d != 0;
        CastError("Boolean");
    }
    case Kind::Null:
    case Kind::Array: CastError("Boolean");
    // Numbers and dates are true unless zero. Bytes also come here and raise inside AsDouble, so
    // that message names Double as the target.
    default: return AsDouble() != 0;
    }
}

QString Variant::AsString() const
{
    switch (m_kind) {
    case Kind::Empty: return QString();
    case Kind::String: return m_string;
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64: return QString::number(m_int);
    case Kind::UInt8:
    case Kind::UInt16:
    case Kind::UInt32:
    case Kind::UInt64: return QString::number(m_uint);
    case Kind::Single:
    case Kind::Double: return FloatToStr(m_double);
    case Kind::Currency: return FloatToStr(static_cast<double>(m_int) / 10000.0);
    case Kind::Date: return DateTimeToStr(m_double);
    case Kind::Boolean: return m_int ? QStringLiteral("True") : QStringLiteral("False");
    default: CastError("String");
    }
}

// A currency value returns its units untouched, without passing through a double. Other kinds are
// rounded to four decimals as in FromCurrency, and Null raises through AsDouble.
int64_t Variant::AsCurrencyUnits() const
{
    if (m_kind == Kind::Currency)
        return m_int;
    return std::llround(AsDouble() * 10000.0);
}

QString Variant::ToString() const
{
    // Differs from AsString only for Null, which gives the empty text here and raises there;
    // arrays and bytes raise in both.
    return IsNull() ? QString() : AsString();
}

QString VarToStr(const Variant &v)
{
    return v.ToString();
}

// The way back through FromQVariant does not restore every kind: small integers return as 32-bit
// ones, Single and Currency as Double, and Empty and arrays as Null.
QVariant Variant::ToQVariant() const
{
    switch (m_kind) {
    case Kind::Empty:
    case Kind::Null:
    case Kind::Array: return QVariant();
    case Kind::Int8:
    case Kind::Int16:
    case Kind::Int32: return QVariant(static_cast<int>(m_int));
    case Kind::Int64: return QVariant(static_cast<qlonglong>(m_int));
    case Kind::UInt8:
    case Kind::UInt16:
    case Kind::UInt32: return QVariant(static_cast<uint>(m_uint));
    case Kind::UInt64: return QVariant(static_cast<qulonglong>(m_uint));
    case Kind::Single:
    case Kind::Double: return QVariant(m_double);
    case Kind::Currency: return QVariant(static_cast<double>(m_int) / 10000.0);
    case Kind::Date: return QVariant(DateTimeToQDateTime(m_double));
    case Kind::String: return QVariant(m_string);
    case Kind::Boolean: return QVariant(m_int != 0);
    case Kind::Bytes: return QVariant(m_payload->bytes);
    }
    return QVariant();
}

const std::vector<Variant> &Variant::Elements() const
{
    // Gives other kinds a lasting empty vector to refer to, so the returned reference never points
    // to a temporary.
    static const std::vector<Variant> none;
    return m_kind == Kind::Array && m_payload ? m_payload->array : none;
}

// Call only on an array, as operator[] makes sure, since the payload is used without a test. With
// another holder present the payload is copied first, so a write here does not show there. Nested
// arrays are copied as Variants and separate in turn when they are written.
std::vector<Variant> &Variant::OwnArray()
{
    if (m_payload.use_count() > 1)
        m_payload = std::make_shared<Payload>(*m_payload);
    return m_payload->array;
}

int Variant::ArrayLength() const
{
    return m_kind == Kind::Array ? static_cast<int>(Elements().size()) : 0;
}

const Variant &Variant::operator[](int index) const
{
    // A value that is no array raises the same error as a bad index.
    if (m_kind != Kind::Array || index < 0 || index >= ArrayLength())
        throw EVariantError(QStringLiteral("Variant array index out of bounds: %1").arg(index));
    return Elements()[static_cast<size_t>(index)];
}

Variant &Variant::operator[](int index)
{
    if (m_kind != Kind::Array || index < 0 || index >= ArrayLength())
        throw EVariantError(QStringLiteral("Variant array index out of bounds: %1").arg(index));
    // Even a read through this overload may copy a shared payload, because it hands out a writable
    // reference.
    return OwnArray()[static_cast<size_t>(index)];
}

bool Variant::operator==(const Variant &o) const
{
    // Null equals only Null: not Empty, not zero, not the empty text.
    if (IsNull() || o.IsNull())
        return IsNull() && o.IsNull();
    if (IsEmpty() && o.IsEmpty())
        return true;
    if (IsArray() || o.IsArray()) {
        if (!(IsArray() && o.IsArray()) || ArrayLength() != o.ArrayLength())
            return false;
        // Elements are compared by this same operator, so an integer 1 matches a text "1" inside
        // arrays too. The method is const, so the indexing copies no payload.
        for (int i = 0; i < ArrayLength(); ++i)
            if (!((*this)[i] == o[i]))
                return false;
        return true;
    }
    if (IsString() && o.IsString())
        return m_string == o.m_string;
    // Bytes equal only bytes. From here on neither side is Null, an array or bytes, so the
    // AsDouble calls below cannot raise.
    if (m_kind == Kind::Bytes || o.m_kind == Kind::Bytes)
        return m_kind == o.m_kind && m_payload->bytes == o.m_payload->bytes;
    // Empty equals the empty text and anything whose number is zero, False included. A text "0" is
    // not equal to it, since texts are tested for being empty.
    if (IsEmpty() || o.IsEmpty()) {
        const Variant &other = IsEmpty() ? o : *this;
        return other.IsString() ? other.m_string.isEmpty() : other.AsDouble() == 0;
    }
    // Integers are compared exactly. UInt64 stays out because AsInt64 raises for its large values,
    // so it is compared as a double below.
    if (IsOrdinal() && o.IsOrdinal() && m_kind != Kind::UInt64 && o.m_kind != Kind::UInt64)
        return AsInt64() == o.AsInt64();
    double a = 0, b = 0;
    // The comma expression stores the number and yields false, meaning no failure. A text that is
    // not a number makes the values unequal instead of raising.
    if (IsString() ? !TryStrToFloat(m_string, a) : (a = AsDouble(), false))
        return false;
    if (o.IsString() ? !TryStrToFloat(o.m_string, b) : (b = o.AsDouble(), false))
        return false;
    return a == b;
}

// Returns -1, 0 or 1. Unlike equality it raises for Null and arrays, which have no order here.
int Variant::Compare(const Variant &o) const
{
    if (IsNull() || o.IsNull() || IsArray() || o.IsArray())
        throw EVariantTypeCastError(
            QStringLiteral("No se puede comparar un valor de tipo (%1) con uno de tipo (%2)").arg(KindName(), o.KindName()));
    // Texts compare as texts; an empty value against a text is the empty text.
    if ((IsString() || IsEmpty()) && (o.IsString() || o.IsEmpty()) && (IsString() || o.IsString())) {
        // Case counts, and the result is cut to its sign because QString promises no particular
        // size for it.
        const int c = m_string.compare(o.m_string);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Two Empty values meet here as 0 and 0. A text against a number must itself be numeric, or
    // AsDouble raises where equality would answer false.
    const double a = AsDouble();
    const double b = o.AsDouble();
    return a < b ? -1 : a > b ? 1 : 0;
}
