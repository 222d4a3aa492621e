#pragma once

#include "plugin/CNmPlSolExports.h"

#include <QString>
#include <array>
#include <cstdint>

class TFrmNmPlSol;

// The module's life inside the host: the load stores the session, creates
// the utility module, the export module and the process form (owned by the
// application object) and hands out the form's window handle; the unload
// frees them in that order. The exports of CNmPlSolExports.h are the C
// boundary over these.
namespace UCrearProceso {

// Arguments 2 to 9 of the load calls, as texts.
using LoadArguments = std::array<QString, 8>;

// The load. While the module is loaded a second load changes nothing and
// answers the handle of the form in place. A failure frees what this load
// created and raises.
uint32_t Load(const LoadArguments &args);
void Unload();
bool Loaded();

// The form the resize calls act on; null when not loaded.
TFrmNmPlSol *Form();

void CambiarAltura(int32_t height);
void CambiarTamano(int32_t width, int32_t height);
// Both texts are read as integers before anything is resized
// (EConvertError naming the text).
void CambiarTamanoW(const QString &width, const QString &height);

// Identity of the managed variant of the module's application server.
const char16_t *ServerGuidNet();
const char16_t *ServerNameNet();
const char16_t *ServerPublicKeyToken();

} // namespace UCrearProceso
