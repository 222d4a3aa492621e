/*
 * Turns a table of typed rows into the XML text of a data packet and back, and converts single
 * values to the kind a declared field type holds. Writing passes each field through ToXml and each
 * value through ValueToXml; reading takes the reverse way through FromXml and ValueFromXml, and
 * both directions share the XmlTypes table. Fields must come before rows in the text, since a row
 * is sized and typed by the fields read so far. CoerceToFieldType also serves values that never
 * were XML; for dates given as text it tries PlainIsoMoment before the slower parsers.
 */
#include "data/DataPacket.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>
#include <optional>

namespace {

struct XmlType
{
    const char *name;
    // Null when the type needs no SUBTYPE attribute; such an entry also catches subtypes the table
    // does not list.
    const char *subtype;
    TFieldType type;
};

// Order matters for Blob, which stands here twice: ToXml takes the first match and so writes the
// "Binary" subtype, while the bare "bin.hex" entry lets FromXml accept a field with no subtype or
// an unlisted one.
const XmlType XmlTypes[] = {
    {"string", nullptr, TFieldType::String},
    {"string", "Fixed", TFieldType::FixedChar},
    {"string.uni", nullptr, TFieldType::WideString},
    {"i1", nullptr, TFieldType::ShortInt},
    {"ui1", nullptr, TFieldType::Byte},
    {"i2", nullptr, TFieldType::SmallInt},
    {"ui2", nullptr, TFieldType::Word},
    {"i4", nullptr, TFieldType::Integer},
    {"i4", "Autoinc", TFieldType::AutoInc},
    {"ui4", nullptr, TFieldType::LongWord},
    {"i8", nullptr, TFieldType::LargeInt},
    {"ui8", nullptr, TFieldType::UInt64},
    {"r4", nullptr, TFieldType::Single},
    {"r8", nullptr, TFieldType::Float},
    {"r8", "Money", TFieldType::Currency},
    {"fixed", nullptr, TFieldType::BCD},
    {"date", nullptr, TFieldType::Date},
    {"time", nullptr, TFieldType::Time},
    {"dateTime", nullptr, TFieldType::DateTime},
    {"SQLdateTime", nullptr, TFieldType::TimeStamp},
    {"boolean", nullptr, TFieldType::Boolean},
    {"bin.hex", "Text", TFieldType::Memo},
    {"bin.hex", "WideText", TFieldType::WideMemo},
    {"bin.hex", "Binary", TFieldType::Blob},
    {"bin.hex", nullptr, TFieldType::Blob},
};

const XmlType &ToXml(TFieldType t)
{
    for (const auto &x : XmlTypes)
        if (x.type == t)
            return x;
    // A type without an entry is written as a plain string, so the String entry has to stay first.
    return XmlTypes[0];
}

// A matching subtype wins wherever it stands in the table; otherwise the entry of that name
// without a subtype decides. So "i4" with "autoinc" gives AutoInc, and "i4" alone gives Integer.
TFieldType FromXml(const QString &name, const QString &subtype)
{
    const XmlType *fallback = nullptr;
    for (const auto &x : XmlTypes) {
        if (name != QLatin1String(x.name))
            continue;
        if (x.subtype && subtype.compare(QLatin1String(x.subtype), Qt::CaseInsensitive) == 0)
            return x.type;
        if (!x.subtype && !fallback)
            fallback = &x;
    }
    if (!fallback)
        throw EDatabaseError(QStringLiteral("Unknown field type '%1' in data packet").arg(name));
    return fallback->type;
}

// A currency amount with its four decimals, exactly: 1234.5678.
QString CurrencyText(int64_t units)
{
    const bool negative = units < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and a signed
    // negation would overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    // The remainder is padded to four digits; without that, -50005 units would read -5.5 instead
    // of -5.0005.
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

// Values in a packet: numbers with a point, dates as yyyymmdd and
// yyyymmddThh:nn:ssmsec, bytes in hexadecimal, texts as they are.
QString ValueToXml(const Variant &v, TFieldType t)
{
    // The date types differ only in their pattern. Milliseconds follow the seconds with no
    // separator, so 12:30:45.123 is written as 12:30:45123.
    if (IsDateType(t)) {
        const QDateTime dt = DateTimeToQDateTime(v.AsDate());
        if (t == TFieldType::Date)
            return dt.toString(QStringLiteral("yyyyMMdd"));
        if (t == TFieldType::Time)
            return dt.toString(QStringLiteral("HH:mm:sszzz"));
        return dt.toString(QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"));
    }
    // Tested before the general float case, so that the amount is written from its whole units and
    // does not pass through a double.
    if (t == TFieldType::Currency)
        return CurrencyText(v.AsCurrencyUnits());
    // Seventeen significant digits are enough for a finite double to read back as the same value.
    if (IsFloatType(t))
        return QString::number(v.AsDouble(), 'g', 17);
    if (t == TFieldType::Blob)
        return QString::fromLatin1(v.AsBytes().toHex());
    if (t == TFieldType::Boolean)
        return v.AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return v.ToString();
}

// The way back from ValueToXml. Dates and numbers that cannot be parsed throw EDatabaseError,
// whereas a Boolean takes any text other than TRUE as false, and text types keep the string
// unchanged.
Variant ValueFromXml(const QString &s, TFieldType t)
{
    // Tries the patterns from longest to shortest: with milliseconds, without them, then the date
    // alone, which stands for midnight. A Date field, whose text has no time, ends at the last
    // one.
    if (t == TFieldType::Date || t == TFieldType::DateTime || t == TFieldType::TimeStamp) {
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyyMMdd'T'HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyyMMdd")), QTime(0, 0));
        if (!dt.isValid())
            throw EDatabaseError(QStringLiteral("Invalid date '%1' in data packet").arg(s));
        return Variant::FromDate(QDateTimeToDateTime(dt));
    }
    if (t == TFieldType::Time) {
        QTime time = QTime::fromString(s, QStringLiteral("HH:mm:sszzz"));
        if (!time.isValid())
            time = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            throw EDatabaseError(QStringLiteral("Invalid time '%1' in data packet").arg(s));
        return Variant::FromDate(EncodeTime(time.hour(), time.minute(), time.second(), time.msec()));
    }
    if (t == TFieldType::Blob)
        return Variant::FromBytes(QByteArray::fromHex(s.toLatin1()));
    if (t == TFieldType::Boolean)
        return Variant(s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
    // Parsed apart from the other integers because the upper half of its range, above 2^63 - 1,
    // does not fit a signed parse.
    if (t == TFieldType::UInt64) {
        bool ok = false;
        const qulonglong u = s.toULongLong(&ok);
        if (ok)
            return Variant(static_cast<uint64_t>(u));
    } else if (IsIntegerType(t)) {
        // Whole numbers beyond 2^53 would lose digits through a double.
        bool ok = false;
        const qlonglong i = s.toLongLong(&ok);
        if (ok)
            return CoerceToFieldType(Variant(static_cast<int64_t>(i)), t);
    }
    // Integer fields arrive here too when their text is not a plain whole number, such as 12.0 or
    // 1e3; the double is then coerced to the declared type.
    if (IsFloatType(t) || IsIntegerType(t)) {
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("Invalid number '%1' in data packet").arg(s));
        return CoerceToFieldType(Variant(d), t);
    }
    return Variant(s);
}

// Cuts blanks only, not tabs or line breaks, and returns the string itself when there is nothing
// to cut.
QString TrimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return n == s.size() ? s : s.left(n);
}

// The number written by `count` digits of `s` from `from`; -1 when one of
// them is no digit.
int Digits(QStringView s, qsizetype from, qsizetype count)
{
    // The caller must make sure that `from + count` lies within the text. Only ASCII digits pass,
    // so a sign or a blank inside a fixed-width group is refused.
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

TDateTime IsoToDateTime(const QString &s)
{
    if (const std::optional<TDateTime> plain = PlainIsoMoment(s))
        return *plain;
    // Other ISO forms (a zone, a comma before the fractions), then the short
    // date format.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (dt.isValid())
        return QDateTimeToDateTime(dt);
    return StrToDateTime(s);
}

} // namespace

std::optional<TDateTime> PlainIsoMoment(QStringView s)
{
    // The length picks the form: 10 is a date, 19 adds the time, 23 the milliseconds. It is tested
    // first because the fixed positions read below exist only in texts of those lengths.
    if ((s.size() != 10 && s.size() != 19 && s.size() != 23) || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    // Digits alone do not suffice: month 13 or the 30th of February is turned away instead of
    // rolling over to another day.
    const int year = Digits(s, 0, 4), month = Digits(s, 5, 2), day = Digits(s, 8, 2);
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return std::nullopt;
    const TDateTime date = QDateToDateTime(QDate(year, month, day));
    if (s.size() == 10)
        return date;
    if ((s[10] != u' ' && s[10] != u'T') || s[13] != u':' || s[16] != u':' || (s.size() == 23 && s[19] != u'.'))
        return std::nullopt;
    const int hour = Digits(s, 11, 2), minute = Digits(s, 14, 2), second = Digits(s, 17, 2);
    const int msec = s.size() == 23 ? Digits(s, 20, 3) : 0;
    if (hour < 0 || minute < 0 || second < 0 || msec < 0 || !QTime::isValid(hour, minute, second, msec))
        return std::nullopt;
    return ComposeDateTime(date, EncodeTime(hour, minute, second, msec));
}

namespace {

// A whole number as its declared integer type holds it. One the type cannot
// hold keeps its width: wrapped, it would read as another number, and the
// reader could not tell.
template <class T> Variant Narrowed(const Variant &v)
{
    // The range is tested in 64 bits, before the cast: for a Byte, 200 becomes a uint8_t, while
    // 300 stays the int64_t 300 instead of wrapping to 44.
    const int64_t i = v.AsInt64();
    if (i < int64_t{std::numeric_limits<T>::min()} || i > int64_t{std::numeric_limits<T>::max()})
        return Variant(i);
    return Variant(static_cast<T>(i));
}

} // namespace

Variant CoerceToFieldType(const Variant &v, TFieldType type)
{
    if (v.IsEmptyOrNull())
        return Variant::Null();
    switch (type) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::WideString: return Variant(TrimRight(v.ToString()));
    // Memos keep their trailing blanks, unlike the string types above, and bytes are decoded as
    // UTF-8.
    case TFieldType::Memo:
    case TFieldType::WideMemo:
        return v.kind() == Variant::Kind::Bytes ? Variant(QString::fromUtf8(v.AsBytes())) : Variant(v.ToString());
    case TFieldType::ShortInt: return Narrowed<int8_t>(v);
    case TFieldType::Byte: return Narrowed<uint8_t>(v);
    case TFieldType::SmallInt: return Narrowed<int16_t>(v);
    case TFieldType::Word: return Narrowed<uint16_t>(v);
    case TFieldType::Integer:
    case TFieldType::AutoInc: return Narrowed<int32_t>(v);
    case TFieldType::LongWord: return Narrowed<uint32_t>(v);
    case TFieldType::LargeInt: return Variant(v.AsInt64());
    // An unsigned value passes as it is, since AsInt64 is signed and cannot express the upper half
    // of the range.
    case TFieldType::UInt64: return v.kind() == Variant::Kind::UInt64 ? v : Variant(static_cast<uint64_t>(v.AsInt64()));
    case TFieldType::Single: return Variant(static_cast<float>(v.AsDouble()));
    case TFieldType::Float:
    case TFieldType::BCD: return Variant(v.AsDouble());
    case TFieldType::Currency: return Variant::FromCurrency(v.AsDouble());
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        if (v.IsString())
            return Variant::FromDate(IsoToDateTime(v.AsString()));
        return Variant::FromDate(v.AsDate());
    case TFieldType::Boolean: return Variant(v.AsBoolean());
    case TFieldType::Blob: return Variant::FromBytes(v.AsBytes());
    case TFieldType::Unknown: return v;
    }
    return v;
}

QString DataPacketToXml(const TDataPacket &packet)
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const auto &f : packet.fields) {
        const XmlType &x = ToXml(f.type);
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), f.name);
        w.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(x.name));
        if (x.subtype)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QLatin1String(x.subtype));
        // A size of zero is left out; on reading, toInt turns the missing attribute back into
        // zero.
        if (f.size > 0)
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.size));
        if (f.required)
            w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    w.writeEndElement();
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("ROWDATA"));
    for (const auto &row : packet.rows) {
        w.writeEmptyElement(QStringLiteral("ROW"));
        // Stops at the shorter of the two, so a row with fewer values than fields just lacks the
        // last attributes, which read back as null.
        for (qsizetype i = 0; i < packet.fields.size() && i < static_cast<qsizetype>(row.size()); ++i) {
            const Variant &value = row[static_cast<size_t>(i)];
            if (!value.IsEmptyOrNull())
                w.writeAttribute(packet.fields[i].name, ValueToXml(value, packet.fields[i].type));
        }
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

TDataPacket DataPacketFromXml(const QString &xml)
{
    TDataPacket packet;
    QXmlStreamReader r(xml);
    bool sawPacket = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto name = r.name();
        if (name == QLatin1String("DATAPACKET")) {
            sawPacket = true;
        } else if (name == QLatin1String("FIELD")) {
            const auto a = r.attributes();
            TFieldDef def;
            def.name = a.value(QLatin1String("attrname")).toString();
            def.type = FromXml(a.value(QLatin1String("fieldtype")).toString(), a.value(QLatin1String("SUBTYPE")).toString());
            def.size = a.value(QLatin1String("WIDTH")).toInt();
            def.required = a.value(QLatin1String("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            if (def.name.isEmpty())
                throw EDatabaseError(QStringLiteral("A field of the data packet has no name"));
            // Fields are found by name without regard to case, and a row
            // holds one attribute per name: a second field of a name could
            // be neither read nor written back.
            if (IndexOfField(packet.fields, def.name) >= 0)
                throw EDatabaseError(QStringLiteral("El paquete de datos repite el campo '%1'").arg(def.name));
            packet.fields << def;
        } else if (name == QLatin1String("ROW")) {
            // Starts with a null for each field read so far, so an absent attribute needs no
            // handling of its own.
            TRow row(static_cast<size_t>(packet.fields.size()), Variant::Null());
            const auto a = r.attributes();
            for (int i = 0; i < packet.fields.size(); ++i) {
                const QString field = packet.fields[i].name;
                // Attribute names are compared with regard to case, so a row must spell a field as
                // its FIELD element does.
                if (a.hasAttribute(field))
                    row[static_cast<size_t>(i)] = ValueFromXml(a.value(field).toString(), packet.fields[i].type);
            }
            packet.rows.push_back(std::move(row));
        }
    }
    // The loop also ends on a parse error, which is noticed only here; the throw discards the rows
    // gathered until then, so no partial packet gets out. A well-formed document without a
    // DATAPACKET element is refused as well.
    if (r.hasError() || !sawPacket)
        throw EDatabaseError(QStringLiteral("The data packet cannot be read: %1")
                                 .arg(r.hasError() ? r.errorString() : QStringLiteral("no DATAPACKET element")));
    return packet;
}
