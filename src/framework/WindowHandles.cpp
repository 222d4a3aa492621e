/*
 * Keeps one table for the process from 32-bit handles to guarded widget pointers; Register prunes
 * and fills it, and Find consults it before asking Qt.
 */
#include "framework/WindowHandles.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

QHash<uint32_t, QPointer<QWidget>> &Known()
{
    static QHash<uint32_t, QPointer<QWidget>> known;
    return known;
}

} // namespace

namespace WindowHandles {

uint32_t Register(QWidget *widget)
{
    if (!widget)
        return 0;
    const auto handle = static_cast<uint32_t>(widget->winId());
    auto &known = Known();
    // Entries of destroyed widgets go, so the table stays small.
    for (auto it = known.begin(); it != known.end();)
        it = it.value().isNull() ? known.erase(it) : std::next(it);
    known.insert(handle, widget);
    return handle;
}

QWidget *Find(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    // The entry of a destroyed widget reads as null through its QPointer, so no dangling pointer
    // is returned.
    if (QWidget *w = Known().value(handle))
        return w;
    return QWidget::find(static_cast<WId>(handle));
}

} // namespace WindowHandles
