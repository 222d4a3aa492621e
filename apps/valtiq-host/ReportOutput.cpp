#include "ReportOutput.h"

#include "report/ReportViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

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
    // read-only file system does not): a file is created and removed.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".valtiq-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("no se puede escribir en la carpeta %1 del reporte").arg(folder);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("no se puede escribir el archivo %1").arg(path);
    return QString();
}

void WriteReportsTo(const QString &path)
{
    SetReportViewer(std::make_shared<TPdfFileViewer>(path));
}

} // namespace ReportOutput
