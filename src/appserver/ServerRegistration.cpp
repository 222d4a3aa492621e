#include "appserver/VNmPlSolDmr.h"

// Registers the server when the runtime library loads, the way installing a
// server registers its class, so a connection finds it by ProgID.
namespace {

const bool g_registered = [] {
    TServerRegistry::Register(QLatin1String(TVNmPlSolDmr::ProgId), QLatin1String(TVNmPlSolDmr::ClassGuid),
                              [](const TServerLogin &login) { return std::make_unique<TVNmPlSolDmr>(login); });
    return true;
}();

} // namespace
