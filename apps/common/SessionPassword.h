#pragma once

#include <QString>

// The session password of the suite's programs. It never comes from an
// argument: one line of standard input (--password-stdin, the recommended
// way), or the environment variable VALTIQ_PASSWORD.
namespace SessionPassword {

constexpr const char *EnvironmentVariable = "VALTIQ_PASSWORD";

// Reads the password, decoding UTF-8. From a terminal it prompts with
// "Contraseña: " on standard error and reads without echo. Whichever way it comes, the text of
// VALTIQ_PASSWORD is overwritten in place in the process's environment and
// the variable removed, so neither /proc/<pid>/environ nor a child process
// shows it; and once there is a password the process is marked not
// dumpable, so no core dump carries it.
QString Read(bool fromStdin);

// Marks the process not dumpable (no core file, no ptrace by other users).
// False when the system refused.
bool ProtectProcess();

} // namespace SessionPassword
