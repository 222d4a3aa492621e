#pragma once

// The database of a test function: a fresh suite root, a connection on the
// database under test (the root's SQLite file, or this program's database on
// the server, by VALTIQ_TEST_DRIVER) and the module's tables.

#include "appserver/Schema.h"
#include "framework/SDatabase.h"
#include "platform/Exception.h"
#include "support/TestSuite.h"

#include <functional>
#include <memory>

namespace TestSuite {

class Database
{
public:
    // Makes root, connection and tables, then runs `seed` on the connection;
    // throws what went wrong.
    void Start(const std::function<void(SDatabase &)> &seed = {})
    {
        m_root = std::make_unique<TestSuite::Root>();
        m_db = std::make_unique<SDatabase>();
        m_root->Configure(*m_db);
        TSchema::Create(*m_db);
        if (seed)
            seed(*m_db);
    }

    void Stop()
    {
        m_db.reset();
        m_root.reset();
    }

    TestSuite::Root &Root() const { return *m_root; }
    SDatabase &Db() const { return *m_db; }

private:
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<SDatabase> m_db;
};

} // namespace TestSuite

// In a test's init(): skips or fails as VALTIQ_REQUIRE_DATABASE does, then
// starts `fixture` (with an optional seed) and fails the test on an error.
#define VALTIQ_START_DATABASE(fixture, ...)                                              \
    do {                                                                                 \
        VALTIQ_REQUIRE_DATABASE();                                                       \
        try {                                                                            \
            (fixture).Start(__VA_ARGS__);                                                \
        } catch (const Exception &e_) {                                                  \
            QFAIL(qPrintable(e_.Message()));                                             \
        }                                                                                \
    } while (false)
