#pragma once

// The module loaded as a host loads it, on the suite root of a test: the
// session of company 1 with the root's alias and user.

#include "export/FrmNmPlSol.h"
#include "plugin/UCrearProceso.h"
#include "ExportFixture.h"
#include "support/TestSuite.h"

#include <memory>

namespace ExportFixture {

// The form the load created; `password` is the session's.
inline TFrmNmPlSol *LoadForm(const TestSuite::Root &root, const QString &password)
{
    UCrearProceso::Load({QStringLiteral("DCOM"), root.Alias(), QString(), root.User(), password, QStringLiteral("1"),
                         QString(), QStringLiteral("1.0;2023-01-31")});
    return UCrearProceso::Form();
}

// What a form test starts from: a fresh suite root and database (Build)
// and the module loaded on them with the root's password. Empty, or what
// went wrong.
inline QString StartModule(std::unique_ptr<TestSuite::Root> &root, std::unique_ptr<TConnection> &db, TFrmNmPlSol *&form)
{
    if (BinDir().isEmpty())
        return QStringLiteral("VALTIQ_BIN_DIR is not set");
    root = std::make_unique<TestSuite::Root>();
    db = std::make_unique<TConnection>();
    const QString problem = Build(*root, *db);
    if (!problem.isEmpty())
        return problem;
    form = LoadForm(*root, root->Password());
    return form ? QString() : QStringLiteral("the load created no form");
}

} // namespace ExportFixture
