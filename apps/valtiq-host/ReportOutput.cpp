#include "ReportOutput.h"

#include "report/ReportViewer.h"

#include <QFileInfo>
#include <QFile>

namespace ReportOutput {

QString Problem(const QString &path)
{
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("%1 es una carpeta, no un archivo PDF").arg(path);
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("la carpeta %1 del reporte no existe").arg(folder);
    // Permissions alone do not tell (an administrator passes them, a
    // read-only file system does not), nor does the folder (a name longer
    // than the file system takes): the file itself is opened, and made and
    // removed again when it is not there yet.
    QFile probe(path);
    if (file.exists()) {
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            return QStringLiteral("no se puede escribir el archivo %1").arg(path);
        return QString();
    }
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QStringLiteral("no se puede crear el archivo del reporte (un nombre de %1 caracteres) en la carpeta %2: %3")
            .arg(file.fileName().size())
            .arg(folder, probe.errorString());
    probe.close();
    probe.remove();
    return QString();
}

void WriteReportsTo(const QString &path)
{
    SetReportViewer(std::make_shared<TPdfFileViewer>(path));
}

} // namespace ReportOutput
