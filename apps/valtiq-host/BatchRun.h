#pragma once

#include "HostOptions.h"

class QWidget;

// A process run without a window: the form's run is started with the dates,
// every message box and the outcome are printed on standard output, and with
// --report BitBtnErrores is pressed with the preview written to the PDF file.
// SIGINT and SIGTERM cancel the run. The answer is the exit status: 0 after
// "Proceso Terminado Exitosamente", 1 after "Proceso Terminado con Errores.
// Por Favor Verifique", 3 when the range holds no movements, 2 after a
// cancel or any error.
namespace BatchRun {

// Replaces the dialogs service by the console one, which also records what
// was shown. Called before the module loads, so a failing load is printed.
void InstallConsoleDialogs();

int Run(QWidget &form, const HostOptions &options);

} // namespace BatchRun
