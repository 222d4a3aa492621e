/*
 * Lays out a suite root: the folders first, then the two settings files, which are created or
 * appended to but not rewritten. Create drives the steps and collects the paths it made or
 * changed. A failure leaves as EInOutError, and what was done before it stays on disk.
 */
#include "SuiteRoot.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/SuitePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SuiteRoot {

namespace {

const char *const TextosExample =
    "; Regional settings of the Valtiq suite. Every key overrides the\n"
    "; machine's locale; with these values a run writes the same bytes on any\n"
    "; machine. Date pictures: d, dd, m, mm, mmm, mmmm, yy, yyyy; '/' stands for\n"
    "; DateSeparator and ':' for TimeSeparator.\n"
    "[ConfiguracionRegional]\n"
    "DecimalSeparator=.\n"
    "ThousandSeparator=,\n"
    "DateSeparator=/\n"
    "TimeSeparator=:\n"
    "ShortDateFormat=dd/mm/yyyy\n"
    "LongTimeFormat=hh:nn:ss\n"
    "; Twelve names each, separated by commas.\n"
    "ShortMonthNames=ene,feb,mar,abr,may,jun,jul,ago,sep,oct,nov,dic\n"
    "LongMonthNames=enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre\n"
    "\n"
    "; The Windows code page of the flat files the module writes.\n"
    "[Plataforma]\n"
    "CodigoPaginaAnsi=1252\n";

const char *const ConexionesHeader =
    "; Connection aliases of the Valtiq suite, one section each. Driver is\n"
    "; SQLITE, PG, MSSQL or ORA; Database is the file (SQLite, under the suite\n"
    "; root when relative) or the database's name; Server and Port reach a\n"
    "; server. User and password never live here: they come from the session.\n"
    ";\n"
    "; A PostgreSQL server, for example:\n"
    ";   [NOMINA]\n"
    ";   Driver=PG\n"
    ";   Database=valtiq\n"
    ";   Server=db.example.org\n"
    ";   Port=5432\n";

// Creates the missing parents too. The trailing slash tells a folder from a file in the list; a
// folder already there is not listed.
void MakeFolder(const QString &path, QStringList &made)
{
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        throw EInOutError(QStringLiteral("No se puede crear la carpeta %1").arg(path));
    made << path + QLatin1Char('/');
}

void Append(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // The flush makes a failed write show up here, where it can still be thrown, and not in the
    // destructor.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(text) != text.size() || !f.flush())
        throw EInOutError(QStringLiteral("No se puede escribir %1: %2").arg(path, f.errorString()));
}

} // namespace

// Run again with the same alias, it finds everything in place and returns an empty list.
QStringList Create(const QString &alias)
{
    QStringList made;
    MakeFolder(SuitePaths::Root() + QStringLiteral("/Version"), made);
    MakeFolder(SuitePaths::Root() + QStringLiteral("/Datos"), made);
    MakeFolder(SuitePaths::Root() + QStringLiteral("/Zazi/nm/wrk"), made);

    const QString textos = SuitePaths::TextosIni();
    if (!QFileInfo::exists(textos)) {
        Append(textos, QByteArray(TextosExample));
        made << textos;
    }

    const QString conexiones = SuitePaths::ConexionesIni();
    // Must be known before Append creates the file: only a new file gets the header.
    const bool fresh = !QFileInfo::exists(conexiones);
    if (fresh || !TIniFile(conexiones).SectionExists(alias)) {
        QByteArray text = fresh ? QByteArray(ConexionesHeader) : QByteArray();
        // Alias NOMINA gives [NOMINA] with Database=Datos/nomina.db. The leading line break keeps
        // the section header off an unfinished last line.
        text += "\n[" + alias.toUtf8() + "]\nDriver=SQLITE\nDatabase=Datos/" + alias.toLower().toUtf8() + ".db\n";
        Append(conexiones, text);
        made << conexiones;
    }
    return made;
}

} // namespace SuiteRoot
