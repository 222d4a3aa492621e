#pragma once

#include <QString>

// The runtime's trim: leading and trailing blanks and control characters
// (every code unit up to the space) go; anything else, a no-break space
// included, stays.
QString Trim(const QString &text);
