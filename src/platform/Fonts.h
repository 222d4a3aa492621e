#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The fonts of the texts whose layout is measured: the error report and the
// process form. They are designed in Arial; Liberation Sans has Arial's
// metrics and is registered with the application from its own files, so the
// layout is the same on every machine, whatever fontconfig would substitute.
namespace Fonts {

// The family to draw for a family the suite names: the registered Liberation
// Sans for "Arial" (in any letter case), the family itself otherwise. The
// first call registers the font; EInOutError when its files are missing.
QString Family(const QString &family);
// Arial's stand-in at `pixelSize` (pixels of 1/96 inch).
QFont Arial(int pixelSize);

// Registers Liberation Sans from the first of `folders` that holds each of
// its files and answers its family. EInOutError, naming the file and the
// package, when one is missing or cannot be loaded.
QString RegisterArialMetricFont(const QStringList &folders);

} // namespace Fonts
