#pragma once

#include "plugin/CNmPlSolExports.h"

#include <QLibrary>
#include <QString>

// A process module loaded by path, with the entry points the host calls.
class PluginLibrary
{
public:
    // False with `error` set when the library or one of its entry points
    // cannot be had.
    bool Open(const QString &path, QString &error);

    // The session's texts, in the order of the load's arguments 2 to 9.
    uint32_t Load(const QString &protocol, const QString &alias, const QString &server, const QString &user,
                  const QString &password, const QString &company, const QString &parameters, const QString &versionDate) const;
    void Unload() const;
    void Resize(int width, int height) const;

    // The plug-in by its soname (libCNmPlSol.so.0) beside the running host
    // (the build folder), else in the library folder of the tree the host is
    // installed in (/usr/lib/x86_64-linux-gnu for the Debian package).
    static QString DefaultPath();

private:
    QLibrary m_library;
    VOpLoadDllWFn m_load = nullptr;
    VOpUnLoadDllFn m_unload = nullptr;
    CambiarTamanoFn m_resize = nullptr;
};
