#pragma once

// The module loaded as a host loads it, on the suite root of a test: the
// session of company 1 with the root's alias and user.

#include "export/FrmNmPlSol.h"
#include "plugin/UCrearProceso.h"
#include "support/TestSuite.h"

namespace ExportFixture {

// The form the load created; `password` is the session's.
inline TFrmNmPlSol *LoadForm(const TestSuite::Root &root, const QString &password)
{
    UCrearProceso::Load({QStringLiteral("DCOM"), root.Alias(), QString(), root.User(), password, QStringLiteral("1"),
                         QString(), QStringLiteral("1.0;2023-01-31")});
    return UCrearProceso::Form();
}

} // namespace ExportFixture
