#pragma once

#include "platform/Variant.h"

#include <vector>

class SClientDataSet;
class SQuery;

// Points a parameterised dataset at new parameter values and leaves it open
// on its first row. An open dataset whose parameters already hold the values
// is not reopened (for a client dataset a reopen is a call to the
// application server); its cursor only goes back to the first row.
// Stateless; reachable on the utility module's instance.
struct GnReQuery
{
    // Value i goes to parameter i. An empty or null value is a gap: that
    // parameter keeps what it had, and the dataset is always reopened.
    // An input parameter left without a value stops the call before the open
    // with "No se ha asignado el parámetro %d de la consulta %s"; more values
    // than parameters is an EListError.
    static void ReConsultar(SClientDataSet &pQuery, const std::vector<Variant> &pVrValores);
    static void ReConsultar(SQuery &pQuery, const std::vector<Variant> &pVrValores);
    // pBoForzar: reopen even when nothing changed.
    static void ReConsultar(SClientDataSet &pQuery, const std::vector<Variant> &pVrValores, bool pBoForzar);
    static void ReConsultar(SQuery &pQuery, const std::vector<Variant> &pVrValores, bool pBoForzar);
};
