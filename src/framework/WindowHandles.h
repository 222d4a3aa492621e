#pragma once

#include <cstdint>

class QWidget;

// The 32-bit window handles that cross the export boundary. A handle is the
// widget's native window id (winId()) cut to 32 bits; on X11 that is the
// whole id, so QWidget::find finds the widget too. Other platforms' ids do
// not always fit, so the runtime keeps the handles it gave out and finds the
// widget from them, whatever the platform.
namespace WindowHandles {

// Creates the native window if needed, records the widget and returns its
// handle (0 when the widget is null).
uint32_t Register(QWidget *widget);
// The live widget behind a handle given out by Register, else what
// QWidget::find knows of that id; null when none.
QWidget *Find(uint32_t handle);

} // namespace WindowHandles
