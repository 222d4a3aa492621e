/*
 * Loads a module and forwards the host's calls to its three entry points. Open must succeed before
 * Load, which calls its pointer unchecked; Unload and Resize do nothing while theirs are null.
 */
#include "PluginLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The result points into the string's own zero-terminated buffer, so it holds only while that
// string lives unchanged.
const char16_t *Wide(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

QString PluginLibrary::DefaultPath()
{
    const QString name = QStringLiteral(VALTIQ_PLUGIN_FILE);
    const QDir bin(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(bin.filePath(name)))
        return bin.filePath(name);
    // With a relative folder such as ../lib, a host in /usr/bin gets /usr/lib/ and the name.
    // Existence is not checked here, so a missing file shows up in Open.
    return QDir::cleanPath(bin.filePath(QStringLiteral(VALTIQ_INSTALLED_PLUGIN_DIR "/") + name));
}

bool PluginLibrary::Open(const QString &path, QString &error)
{
    m_library.setFileName(path);
    if (!m_library.load()) {
        error = QStringLiteral("cannot load the plug-in %1: %2").arg(path, m_library.errorString());
        return false;
    }
    // The casts check nothing: the function types must match what the module exports.
    m_load = reinterpret_cast<VOpLoadDllWFn>(m_library.resolve("VOpLoadDllW"));
    m_unload = reinterpret_cast<VOpUnLoadDllFn>(m_library.resolve("VOpUnLoadDll"));
    m_resize = reinterpret_cast<CambiarTamanoFn>(m_library.resolve("CambiarTamano"));
    if (!m_load || !m_unload || !m_resize) {
        error = QStringLiteral("the plug-in %1 lacks VOpLoadDllW, VOpUnLoadDll or CambiarTamano").arg(path);
        return false;
    }
    return true;
}

uint32_t PluginLibrary::Load(const QString &protocol, const QString &alias, const QString &server, const QString &user,
                             const QString &password, const QString &company, const QString &parameters,
                             const QString &versionDate) const
{
    // The texts live until the call returns; the module copies them.
    return m_load(0, Wide(protocol), Wide(alias), Wide(server), Wide(user), Wide(password), Wide(company), Wide(parameters),
                  Wide(versionDate));
}

// Calls the module's own unload function; the library itself stays mapped.
void PluginLibrary::Unload() const
{
    if (m_unload)
        m_unload();
}

void PluginLibrary::Resize(int width, int height) const
{
    if (m_resize)
        m_resize(width, height);
}
