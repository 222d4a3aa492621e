/*
 * Fixes the zone by setting TZ when it is absent.
 */
#include "LocalZone.h"

#include <cstdlib>
#include <ctime>

namespace LocalZone {

void KeepLoaded()
{
    if (std::getenv("TZ"))
        return;
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace LocalZone
