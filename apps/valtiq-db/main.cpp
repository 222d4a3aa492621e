// valtiq-db: creates the module's tables in the database of a connection
// alias and fills them with demo data of any size.

#include "LocalZone.h"
#include "ProgramInfo.h"
#include "SessionPassword.h"
#include "SuiteRoot.h"
#include "appserver/Schema.h"
#include "data/Connection.h"
#include "data/ConnectionAlias.h"
#include "demo/DemoData.h"
#include "platform/Exception.h"
#include "platform/SuitePaths.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <optional>

namespace {

// Returned by Run when it refuses to replace rows and by main after a caught exception; a usage
// error takes its status from ProgramInfo::UsageError instead.
constexpr int ExitFailure = 1;

// Printed for --help alone. Parse does not read this text, so an option added or changed there has
// to be changed here by hand.
const char *const Usage =
    "usage: valtiq-db init --alias NAME [--create-root] [--user USER] [--password-stdin]\n"
    "       valtiq-db demo --alias NAME [--movements N] [--seed S] [--month YYYY-MM]\n"
    "                      [--with-errors] [--force] [--user USER] [--password-stdin]\n"
    "       valtiq-db --help | --version\n"
    "\n"
    "Commands:\n"
    "  init              create the tables and indexes that are missing (running it\n"
    "                    again is harmless); for SQLite also the database file and\n"
    "                    its folder\n"
    "  demo              create what is missing and replace the contents of the\n"
    "                    tables by demo data: two companies, their accounting set-up,\n"
    "                    third parties, related items, countries and divisions, and\n"
    "                    the balanced payroll postings of one month\n"
    "\n"
    "Options:\n"
    "  --alias NAME      the connection alias, a section of Version/Conexiones.ini\n"
    "                    under the suite root\n"
    "  --create-root     (init) lay out the suite root first: Version/Textos.ini with\n"
    "                    commented regional settings, Version/Conexiones.ini with a\n"
    "                    SQLite alias NAME (Datos/name.db), the flat files' folder;\n"
    "                    what is there already is kept\n"
    "  --movements N     (demo) the number of movements, two a posting (default 2000;\n"
    "                    an odd N gets one more)\n"
    "  --seed S          (demo) random generator's seed (default 1): one seed always\n"
    "                    gives the same rows\n"
    "  --month YYYY-MM   (demo) the month of the movements (default: the current one)\n"
    "  --with-errors     (demo) add three movements that the export must refuse\n"
    "  --force           (demo) replace the contents even when the database holds\n"
    "                    rows the demo did not write\n"
    "  --user USER       the user of a database server\n"
    "  --password-stdin  read the password from the first line of standard input\n"
    "  --help, -h        print this help\n"
    "  --version         print the version\n"
    "\n"
    "Environment:\n"
    "  VALTIQ_ROOT       the suite root (default ~/Valtiq)\n"
    "  VALTIQ_PASSWORD   the password, when --password-stdin is not given\n"
    "\n"
    "Exit status: 0 done; 1 failed or refused (a failed demo leaves the rows as they\n"
    "were); 2 usage error.\n";

// What Parse hands to Run. The year and month in demo start as 0 in TDemoOptions, and Parse sets
// them before it looks at any argument.
struct Options
{
    QString command;
    QString alias;
    QString user;
    bool passwordStdin = false;
    bool createRoot = false;
    bool force = false;
    TDemoOptions demo;
};

// Derives from nothing, so main's handlers for Exception and std::exception would not catch it;
// main calls Parse in a try block of its own with a handler for this type.
class UsageError
{
public:
    explicit UsageError(QString m) : message(std::move(m)) {}
    QString message;
};

// One buffered stream for the whole run, made at first use. Text may wait in it until a flush or
// until the static is destroyed at exit, so Run flushes where the output must appear before what
// follows.
QTextStream &Out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &Err()
{
    static QTextStream s(stderr);
    return s;
}

// An empty text, a text that is no number and one beyond the signed 64-bit range all clear ok.
// "-5" converts well and is refused by the sign test; 0 passes.
int64_t ParseCount(const QString &option, const QString &text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < 0)
        throw UsageError(QStringLiteral("%1 takes a whole number of 0 or more, not '%2'").arg(option, text));
    return v;
}

Options Parse(const QStringList &args)
{
    Options o;
    // The date is read once, so year and month belong to the same day even when the clock passes
    // midnight at the end of a month.
    const QDate today = QDate::currentDate();
    o.demo.year = today.year();
    o.demo.month = today.month();
    if (args.isEmpty())
        throw UsageError(QStringLiteral("a command is required (init or demo)"));
    o.command = args[0];
    if (o.command != QLatin1String("init") && o.command != QLatin1String("demo"))
        throw UsageError(QStringLiteral("unknown command '%1'").arg(o.command));
    // Options of one command are tested together with this flag. With the other command they match
    // no branch and end as unknown options, so "init --seed 5" is a usage error.
    const bool demo = o.command == QLatin1String("demo");
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the argument after the option and moves the loop's own index past it, which is why
        // i is captured by reference. The reference a stays bound to the option's name, so
        // messages built after the call still name the option.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(a));
            return args[++i];
        };
        if (a == QLatin1String("--alias")) {
            o.alias = value();
        } else if (a == QLatin1String("--user")) {
            o.user = value();
        } else if (a == QLatin1String("--password-stdin")) {
            o.passwordStdin = true;
        } else if (demo && a == QLatin1String("--movements")) {
            o.demo.movements = ParseCount(a, value());
        } else if (demo && a == QLatin1String("--seed")) {
            const QString text = value();
            bool ok = false;
            // Not read by ParseCount: the seed is unsigned, and the upper half of its 64-bit range
            // would overflow the signed type used there.
            o.demo.seed = text.toULongLong(&ok);
            if (!ok)
                throw UsageError(QStringLiteral("--seed takes a whole number of 0 or more, not '%1'").arg(text));
        } else if (demo && a == QLatin1String("--month")) {
            const QString text = value();
            static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})$"));
            const auto m = form.match(text);
            // Without a match both numbers are 0 and the test below refuses the text. The form
            // alone is not enough: "2024-13" matches it and is refused for its month.
            const int year = m.hasMatch() ? m.captured(1).toInt() : 0;
            const int month = m.hasMatch() ? m.captured(2).toInt() : 0;
            if (!m.hasMatch() || month < 1 || month > 12 || year < 1900)
                throw UsageError(QStringLiteral("--month takes a month as YYYY-MM, not '%1'").arg(text));
            o.demo.year = year;
            o.demo.month = month;
        } else if (demo && a == QLatin1String("--with-errors")) {
            o.demo.withErrors = true;
        } else if (demo && a == QLatin1String("--force")) {
            o.force = true;
        } else if (!demo && a == QLatin1String("--create-root")) {
            o.createRoot = true;
        } else if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            // The message leaves the argument out, since it may hold the password itself. This
            // branch must stay ahead of the general one, which would report a bare unknown option.
            throw UsageError(QStringLiteral("a password is never taken as an argument: use VALTIQ_PASSWORD or --password-stdin"));
        } else {
            // The value of an unknown option is not repeated: it may be a
            // password typed under a wrong name (--passwd=...).
            const qsizetype eq = a.indexOf(u'=');
            // "--passwd=abc" is reported as "--passwd=...". Given as two arguments, "--passwd abc"
            // stops at the first one, so the second is never printed. Text without '=', or
            // starting with it, is shown whole.
            throw UsageError(QStringLiteral("unknown option '%1'").arg(eq > 0 ? a.left(eq) + QStringLiteral("=...") : a));
        }
    }
    // Trimming serves this test only; the alias is kept as typed.
    if (o.alias.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--alias NAME is required"));
    // The alias becomes a section of Conexiones.ini and the name of its file.
    static const QRegularExpression aliasName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // The narrow form is demanded only when the files are to be created. An alias such as "my db"
    // passes here without --create-root.
    if (o.createRoot && !aliasName.match(o.alias).hasMatch())
        throw UsageError(QStringLiteral("--create-root takes an alias of letters, digits, '_' and '-', not '%1'").arg(o.alias));
    return o;
}

// Connects to the alias; a SQLite file gets its folder first.
void Connect(TConnection &c, const Options &o)
{
    const TConnectionAlias alias = TConnectionAlias::Read(o.alias);
    alias.ApplyTo(c);
    // The one program that makes a database: init and demo create the file.
    c.CreateMissingFile = true;
    // Set after ApplyTo, so the value from the command line is the one that stands, also when it
    // is empty.
    c.UserName = o.user;
    c.SetPassword(SessionPassword::Read(o.passwordStdin));
    if (alias.dbmsType == TDbmsType::Sqlite) {
        // A relative database path is resolved against the current directory. mkpath makes missing
        // parents too and succeeds when the folder is already there.
        const QString folder = QFileInfo(alias.target.database).absolutePath();
        if (!QDir().mkpath(folder))
            throw EInOutError(QStringLiteral("Cannot create the folder %1 of the database of alias '%2'").arg(folder, o.alias));
    }
    c.Open();
}

// Rounds to two decimals with a point in every locale: 1534 ms gives "1.53".
QString Seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 2);
}

int Run(const Options &o)
{
    QElapsedTimer timer;
    timer.start();
    // Must come before Connect, which reads the alias from the settings that this step lays out.
    if (o.createRoot) {
        const QStringList made = SuiteRoot::Create(o.alias);
        Out() << "valtiq-db: suite root " << SuitePaths::Root() << (made.isEmpty() ? " already laid out\n" : "\n");
        for (const QString &path : made)
            Out() << "  " << path << "\n";
        // Shows the created paths before connecting, so they precede any error message that
        // Connect leads to on the other stream.
        Out().flush();
    }
    TConnection c;
    Connect(c, o);
    if (o.command == QLatin1String("init")) {
        TSchema::Create(c);
        Out() << "valtiq-db: schema of alias '" << o.alias << "' (" << c.DriverName() << ", " << c.Database
              << ") ready: " << TSchema::TableNames().size() << " tables, " << Seconds(timer.elapsed()) << " s\n";
        return 0;
    }
    // With --force this whole block is skipped and Fill follows directly on Connect.
    if (!o.force) {
        // Rows the demo did not write are somebody's work: replacing them
        // takes --force.
        TSchema::Create(c);
        // Needs the tables, hence the schema step just before. A refusal can thus leave new tables
        // behind, but Fill has not run and no rows have been replaced.
        const QStringList foreign = TDemoData::ForeignContents(c);
        if (!foreign.isEmpty()) {
            Err() << "valtiq-db: demo: la base de datos del alias '" << o.alias << "' tiene datos que no son de la "
                  << "demostración (" << foreign.join(QStringLiteral(", ")) << ").\n"
                  << "  demo reemplazaría todo el contenido de sus tablas: " << TDemoData::Contents(c).join(QStringLiteral(", "))
                  << ".\n"
                  << "  Para reemplazarlo, dé --force.\n";
            Err().flush();
            return ExitFailure;
        }
    }
    const TDemoSummary s = TDemoData::Fill(c, o.demo);
    // Taken before the report is printed. The timer started at the top of Run, so the figure also
    // covers connecting and the check for foreign rows.
    const qint64 filled = timer.elapsed();
    // The month is padded with zeros to two places, so March 2024 prints as 2024-03.
    Out() << "valtiq-db: demo data in alias '" << o.alias << "' (" << c.DriverName() << ", " << c.Database << ")\n"
          << QStringLiteral("  month %1-%2, seed %3, %4 employees\n")
                 .arg(o.demo.year)
                 .arg(o.demo.month, 2, 10, QLatin1Char('0'))
                 .arg(o.demo.seed)
                 .arg(s.employees);
    // The negative width pads the table name on the right to ten places; a longer name is not cut.
    for (const auto &[table, rows] : s.rows)
        Out() << QStringLiteral("  %1 %2 rows\n").arg(table, -10).arg(rows);
    if (s.failingMovements)
        Out() << "  of them " << s.failingMovements << " movements the export must refuse\n";
    Out() << "  written in " << Seconds(filled) << " s\n";
    Out().flush();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    LocalZone::KeepLoaded();
    QCoreApplication app(argc, argv);
    // Drops the program name, so that args[0] is the command Parse expects.
    QStringList args = app.arguments();
    args.removeFirst();
    // Recognised only as the sole argument: "demo --help" goes to Parse and is refused as an
    // unknown option.
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        Out() << Usage;
        return 0;
    }
    if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        Out() << ProgramInfo::VersionLine(QStringLiteral("valtiq-db"));
        return 0;
    }
    // Declared outside both try blocks because the handlers further down name the command in their
    // messages.
    Options o;
    try {
        o = Parse(args);
    } catch (const UsageError &e) {
        return ProgramInfo::UsageError(QStringLiteral("valtiq-db"), e.message);
    }
    try {
        return Run(o);
    } catch (const Exception &e) {
        Err() << "valtiq-db: " << o.command << " failed: " << e.Message() << "\n";
    } catch (const std::exception &e) {
        Err() << "valtiq-db: " << o.command << " failed: " << e.what() << "\n";
    }
    // Reached only after one of the handlers above, since the try block itself returns Run's
    // status.
    return ExitFailure;
}
