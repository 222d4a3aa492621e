#pragma once

#include <QPixmap>
#include <QSize>

// The suite's logo for the header of a process form, drawn at the size asked.
QPixmap ValtiqLogo(const QSize &size);
