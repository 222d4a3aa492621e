#pragma once

#include "data/FieldTypes.h"
#include "platform/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// A statement parameter: name, declared type, kind and value. A parameter
// keeps its value across closes of its dataset.
class TParam
{
public:
    TParam() = default;
    TParam(const QString &name, TFieldType type = TFieldType::Unknown, TParamType kind = TParamType::Input)
        : m_name(name), m_dataType(type), m_paramType(kind)
    {}

    const QString &Name() const { return m_name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType t) { m_dataType = t; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType t) { m_paramType = t; }

    const Variant &Value() const { return m_value; }
    // Assigns without converting; the declared type stays.
    void SetValue(const Variant &v) { m_value = v; }
    bool IsNull() const { return m_value.IsEmptyOrNull(); }
    void Clear() { m_value = Variant::Null(); }

    // Typed setters: the value converted, the declared type set.
    void SetAsString(const QString &v);
    void SetAsSmallInt(int16_t v);
    void SetAsInteger(int32_t v);
    void SetAsFloat(double v);
    void SetAsDate(TDateTime v);
    void SetAsDateTime(TDateTime v);
    void SetAsBoolean(bool v);

    QString AsString() const { return m_value.ToString(); }
    int32_t AsInteger() const { return m_value.AsInteger(); }
    double AsFloat() const { return m_value.AsDouble(); }
    TDateTime AsDateTime() const { return m_value.AsDate(); }

private:
    QString m_name;
    TFieldType m_dataType = TFieldType::Unknown;
    TParamType m_paramType = TParamType::Input;
    Variant m_value = Variant::Null();
};

// The parameters of a statement, in order of appearance of their names.
class TParams
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    // EListError when out of range.
    TParam &operator[](int index);
    const TParam &operator[](int index) const;
    TParam *FindParam(const QString &name);
    const TParam *FindParam(const QString &name) const;
    // EDatabaseError naming the parameter when there is none.
    TParam &ParamByName(const QString &name);
    const TParam &ParamByName(const QString &name) const;
    TParam &Add(const TParam &p);
    void Clear() { m_items.clear(); }
    QList<TParam>::iterator begin() { return m_items.begin(); }
    QList<TParam>::iterator end() { return m_items.end(); }
    QList<TParam>::const_iterator begin() const { return m_items.begin(); }
    QList<TParam>::const_iterator end() const { return m_items.end(); }

    // Replaces the list by one parameter per ":NAME" of the text, in order;
    // a name seen again is not added twice. Parameters that keep their name
    // keep their type, kind and value.
    void ParseSQL(const QString &sql);

private:
    QList<TParam> m_items;
};

// A ":NAME" of a statement: where it starts (at the colon), how long it is
// with the colon, and the name.
struct TParamRef
{
    qsizetype position = 0;
    qsizetype length = 0;
    QString name;
};

// The ":NAME"s of a statement, in order of appearance, outside quoted
// literals and identifiers and outside comments; "::" (a cast) is not a
// parameter.
// `comments`, when given, receives where each comment starts and its length.
QList<TParamRef> FindParamRefs(const QString &sql, QList<std::pair<qsizetype, qsizetype>> *comments = nullptr);
// Their names, in order, repeats included.
QStringList ParseParamNames(const QString &sql);
