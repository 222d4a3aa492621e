#pragma once

#include <QString>
#include <QStringList>

// The folders and settings files of a suite root (VALTIQ_ROOT, or ~/Valtiq)
// laid out for a first run: Version/Textos.ini with the regional settings
// written out and commented, Version/Conexiones.ini with an embedded SQLite
// alias (and a commented server example), and the folder of the flat files.
// What is there already is kept: a settings file is never overwritten, and
// an alias is added to Conexiones.ini only when it is not there.
namespace SuiteRoot {

// The paths created or changed, for the user to see. EInOutError when a
// folder or file cannot be written.
QStringList Create(const QString &alias);

} // namespace SuiteRoot
