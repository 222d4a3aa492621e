#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// Ugnproce: the session globals of the suite's process framework, under the
// name of the framework's unit that declares them, so that the module's code
// reads as it does against the suite (gStParUsu, gInSessionID, ...). What it
// holds: the connection parameters of the session, the parameters split from
// the host's string, the program and user codes, the session number and its
// source (SessionNumbers), and the forgetting of the password.
//
// One set lives in the runtime, so the host and the module see the same
// values. The load of the module fills the connection parameters; the
// framework sets the user code and the session number before the user can
// start a run.

extern QString gStProtocolo;      // connection protocol
extern QString gStAliasCnx;       // connection alias
extern QString gStParSrv;         // application-server computer
extern QString gStParUsu;         // user
extern QString gStParPas;         // user's password: never logged, printed or stored
extern QString gStParEmp;         // company, as text
extern QString gStParHpv;         // host's query-parameter string (filter after the split)
extern QString gStServerGUID;     // class GUID of the module's application server
extern QString gStServerName;     // its ProgID
extern QString gStServerGUIDNet;  // GUID of the managed variant of the server
extern QString gStServerNameNet;  // name of the managed variant
extern QString gStPublicKeyToken; // public key token of the managed variant
extern QString gStVersionCliente; // host's version
extern QString gStFechaCliente;   // host's version date

// The parameters split from gStParHpv; null until the first split. The
// runtime owns the list: ReplaceParams frees the previous one.
extern QStringList *gSlParams;
QStringList *ReplaceParams(std::unique_ptr<QStringList> list);

extern QString gStNombProg;  // program name, set by the process form
extern QString gStCodiUsua;  // user code of the session
extern int32_t gInSessionID; // number of the session, unique to it

// Session numbers. A host that runs sessions with a number of its own
// (a batch run that must match stored log rows) asks for it before the
// load; otherwise every start draws a new one.
namespace SessionNumbers {
// 0 withdraws the request.
void Request(int32_t number);
// The requested number, or a new one: positive, from the clock (ms), the
// process id and a per-process count, mixed so that two sessions started
// at once on one machine or on several differ.
int32_t Next();
} // namespace SessionNumbers

// Forgets the password of the session (unload).
void ForgetSessionPassword();
