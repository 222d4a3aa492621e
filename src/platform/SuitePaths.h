#pragma once

#include <QString>

// The suite's folders. Everything lives under one root: VALTIQ_ROOT when set,
// else ~/Valtiq (C:\Valtiq on Windows). Paths under it keep the suite's names
// and letter case.
namespace SuitePaths {

QString Root();
// `relative` uses '/' or '\' as separators: "Version/Textos.ini". Each name
// that exists on disk in another letter case takes the case on disk.
QString Path(const QString &relative);
// A path written for Windows under C:\Valtiq, in any letter case, maps onto
// the root; any other path only has its separators turned into '/'.
QString MapWindowsPath(const QString &path);

QString TextosIni();     // Version/Textos.ini
QString ConexionesIni(); // Version/Conexiones.ini

} // namespace SuitePaths
