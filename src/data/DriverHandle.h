#pragma once

#include <QByteArray>
#include <QVariant>

// The engine's own handle behind a Qt driver or result (`handle()`), as the
// pointer it holds, or null when it holds another type. Qt names a libpq
// type by its struct ("pg_conn*") rather than its typedef ("PGconn*"), so
// either name is taken.
template <typename T> T *DriverHandle(const QVariant &handle, const char *typeName, const char *otherName = nullptr)
{
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), typeName) != 0 && (!otherName || qstrcmp(handle.typeName(), otherName) != 0)))
        return nullptr;
    return *static_cast<T *const *>(handle.constData());
}
