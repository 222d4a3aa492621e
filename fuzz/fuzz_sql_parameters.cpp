// The SQL parameter scanner and the conditional blocks of each engine.

#include "FuzzInput.h"
#include "data/Connection.h"
#include "data/Params.h"
#include "platform/Exception.h"

#include <cstdlib>

// Each engine type gets its own pass, since the blocks kept decide which text is scanned next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = FuzzInput::Text(data, size);
    for (const TDbmsType type :
         {TDbmsType::Sqlite, TDbmsType::PostgreSql, TDbmsType::MsSqlServer, TDbmsType::Oracle, TDbmsType::Unknown}) {
        QString resolved;
        try {
            resolved = TConnection::ResolveConditionalBlocks(sql, type);
        } catch (const Exception &) {
            // Refusing the text for one engine is a valid result; the other engines are still
            // tried.
            continue;
        }
        const QList<TParamRef> refs = FindParamRefs(resolved);
        // Each reference must lie wholly inside the resolved text, not the input, because
        // resolving can change the length.
        for (const TParamRef &r : refs)
            if (r.position < 0 || r.position + r.length > resolved.size())
                std::abort();
        TParams params;
        try {
            params.ParseSQL(resolved);
        } catch (const Exception &) {}
    }
    return 0;
}
