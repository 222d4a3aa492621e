#pragma once

#include <QPixmap>

// The suite's logo as the progress window shows it, 138 x 48 pixels, drawn
// here so the module carries no picture files.
QPixmap SuiteLogoPixmap();
