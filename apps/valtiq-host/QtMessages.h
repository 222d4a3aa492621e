#pragma once

// Qt's own diagnostics in a batch run. They speak of Qt's internals (a
// session without XDG_RUNTIME_DIR, the statements a driver could not free
// after the server went away) and are not for the operator, whose standard
// error carries the run's summary and its errors; the run's own messages
// never go through Qt's message handler. Fatal and critical messages still
// reach standard error, and with QT_LOGGING_RULES set Qt's rules decide as
// usual.
namespace QtMessages {

// Installs the batch handler; called before the application object exists,
// whose creation already speaks.
void QuietForBatch();

} // namespace QtMessages
