/*
 * Creates a folder with its missing parents and, when that fails, works out a reason the user can
 * act on. The reason comes from climbing to the nearest path that exists and checking what stands
 * there.
 */
#include "platform/Folders.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>

namespace Folders {

namespace {

// The nearest path at or above `folder` that exists, whatever it is.
QFileInfo NearestExisting(const QString &folder)
{
    // Cleaning drops a trailing separator and any "..", so each absolutePath() below climbs one
    // real level.
    QFileInfo at(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    while (!at.exists() && !at.isRoot()) {
        const QString parent = at.absolutePath();
        if (parent == at.absoluteFilePath())
            break;
        at = QFileInfo(parent);
    }
    return at;
}

} // namespace

void ForceDirectories(const QString &folder, const QString &purpose)
{
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return;
    const QFileInfo existing = NearestExisting(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    const QString above = QDir::toNativeSeparators(existing.absoluteFilePath());
    QString why;
    // The file test comes first because a file can be writable too. For /data/out/2024 where
    // /data/out is a file, the climb stops at /data/out and the message names it.
    if (!existing.isDir())
        why = QStringLiteral("%1 es un archivo, no una carpeta. Verifique la ruta o cambie de nombre ese archivo.").arg(above);
    else if (!existing.isWritable())
        why = QStringLiteral("el usuario no puede escribir en la carpeta %1. Pida al administrador permiso de escritura "
                             "en ella o que cree la carpeta.")
                  .arg(above);
    else
        why = QStringLiteral("verifique que la ruta sea válida y que el disco tenga espacio.");
    throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1 %2: %3").arg(shown, purpose, why));
}

} // namespace Folders
