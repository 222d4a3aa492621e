/*
 * Gives a dataset new parameter values and reopens it when that is needed, with one template
 * serving both dataset classes. The overloads without a flag forward to those with one, which hand
 * the template the dataset and its own parameter list. The template decides first, then closes,
 * fills the parameters, checks the inputs and opens, so an input that is still null stops the call
 * before the query runs.
 */
#include "gnlibre/ReQuery.h"

#include "framework/SClientDataSet.h"
#include "framework/SQuery.h"
#include "platform/Exception.h"

namespace {

bool IsGap(const Variant &v)
{
    return v.IsEmptyOrNull();
}

// True when every value is given and equals the parameter at its position;
// stops at the first that fails.
bool SameValues(const TParams &params, const std::vector<Variant> &values)
{
    // An empty list counts as changed, so a call without values reopens the dataset with the
    // parameters it already holds.
    if (values.empty())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (IsGap(values[i]))
            return false;
        // Parameters beyond the last value are not compared: two equal values against three
        // parameters count as the same.
        if (!(params[static_cast<int>(i)].Value() == values[i]))
            return false;
    }
    return true;
}

// By the kind of the value, for parameters whose declared type says nothing.
void AssignByKind(TParam &p, const Variant &v)
{
    switch (v.kind()) {
    case Variant::Kind::Int16: p.SetAsSmallInt(v.AsSmallInt()); break;
    case Variant::Kind::Int8:
    case Variant::Kind::Int32:
    case Variant::Kind::UInt8:
    case Variant::Kind::UInt16:
    case Variant::Kind::UInt32:
    case Variant::Kind::UInt64: p.SetAsInteger(v.AsInteger()); break;
    case Variant::Kind::Single:
    case Variant::Kind::Double:
    case Variant::Kind::Currency: p.SetAsFloat(v.AsDouble()); break;
    case Variant::Kind::Date: p.SetAsDateTime(v.AsDate()); break;
    case Variant::Kind::String: p.SetAsString(v.AsString()); break;
    default:
        // Booleans, 64-bit integers and the rest go as they are.
        p.SetValue(v);
        break;
    }
}

void Assign(TParam &p, const Variant &v)
{
    switch (p.DataType()) {
    case TFieldType::String: p.SetAsString(v.AsString()); break;
    case TFieldType::SmallInt:
        // Through a 32-bit integer, keeping its low 16 bits.
        p.SetAsSmallInt(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v.AsInteger()))));
        break;
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::LongWord:
    case TFieldType::ShortInt:
    case TFieldType::Byte: p.SetAsInteger(v.AsInteger()); break;
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::Single: p.SetAsFloat(v.AsDouble()); break;
    case TFieldType::Date: p.SetAsDate(v.AsDate()); break;
    case TFieldType::DateTime: p.SetAsDateTime(v.AsDate()); break;
    default: AssignByKind(p, v); break;
    }
}

template <class DataSet> void ReQuery(DataSet &ds, TParams &params, const std::vector<Variant> &values, bool force)
{
    const bool requery = force || !ds.Active() || !SameValues(params, values);
    if (requery) {
        // An exception while the parameters are filled or checked leaves the dataset closed and
        // the values assigned so far in place.
        ds.Close();
        for (size_t i = 0; i < values.size(); ++i) {
            TParam &p = params[static_cast<int>(i)]; // EListError past the last parameter
            if (!IsGap(values[i]))
                Assign(p, values[i]);
        }
        // Every parameter is checked, not just those given a value: a gap passes when its
        // parameter still holds an earlier value. The message counts from 1, so index 0 is
        // reported as parameter 1.
        for (int i = 0; i < params.Count(); ++i)
            if (params[i].ParamType() == TParamType::Input && params[i].IsNull())
                throw EDatabaseError(
                    QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2").arg(i + 1).arg(ds.Name()));
        ds.Open();
    }
    if (ds.Active() && !ds.IsEmpty())
        ds.First();
}

} // namespace

void GnReQuery::ReConsultar(SClientDataSet &pQuery, const std::vector<Variant> &pVrValores)
{
    ReConsultar(pQuery, pVrValores, false);
}

void GnReQuery::ReConsultar(SQuery &pQuery, const std::vector<Variant> &pVrValores)
{
    ReConsultar(pQuery, pVrValores, false);
}

void GnReQuery::ReConsultar(SClientDataSet &pQuery, const std::vector<Variant> &pVrValores, bool pBoForzar)
{
    ReQuery(pQuery, pQuery.Params(), pVrValores, pBoForzar);
}

void GnReQuery::ReConsultar(SQuery &pQuery, const std::vector<Variant> &pVrValores, bool pBoForzar)
{
    ReQuery(pQuery, pQuery.Params(), pVrValores, pBoForzar);
}
