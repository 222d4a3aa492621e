/*
 * Tests a SQLSTATE by its opening characters.
 */
#include "data/SqlStates.h"

namespace SqlStates {

bool OfTheDatabase(const QString &state)
{
    // Two characters take in a whole class, so 08001 matches; HYT00 and HYT01 stand in full, so
    // HY000 does not.
    static const QLatin1String prefixes[] = {QLatin1String("08"), QLatin1String("57"),    QLatin1String("53"),
                                             QLatin1String("58"), QLatin1String("XX"),    QLatin1String("HYT00"),
                                             QLatin1String("HYT01")};
    for (const QLatin1String &p : prefixes)
        if (state.startsWith(p))
            return true;
    return false;
}

} // namespace SqlStates
