/*
 * Turns the argument list into a HostOptions, or into nothing plus a reason. Parse first walks the
 * arguments, filling fields and stopping at the first it cannot accept, and only then checks the
 * values together: required options, number ranges, and which options belong with --batch. A
 * request for help or the version skips that second stage.
 */
#include "HostOptions.h"

#include <QRegularExpression>

#include <limits>

// The option names and limits are written out by hand here, while Parse has its own table and
// takes its limits from numeric_limits; a change to one needs the same change in the other.
QString HostUsage()
{
    return QStringLiteral(
        "usage: valtiq-host [--plugin PATH] --alias NAME --user USER --company N\n"
        "                   [--server HOST] [--session N] [--password-stdin]\n"
        "                   [--batch --from DATE --to DATE [--report FILE.pdf]]\n"
        "       valtiq-host --help | --version\n"
        "\n"
        "Opens a session of the Valtiq suite, loads a process module and shows its\n"
        "window; with --batch, runs its process without a window.\n"
        "\n"
        "Options:\n"
        "  --plugin PATH      the module to load (default: libCNmPlSol.so.0 beside the\n"
        "                     program, else in the library folder of its installed\n"
        "                     tree, /usr/lib/x86_64-linux-gnu for the Debian package)\n"
        "  --alias NAME       the connection alias, a section of Version/Conexiones.ini\n"
        "                     under the suite root\n"
        "  --user USER        the user of the session\n"
        "  --company N        the company of the session, a whole number from -32768\n"
        "                     to 32767 that the company master holds\n"
        "  --server HOST      the application-server computer of the session\n"
        "  --session N        the session number, 1 to 2147483647 (default: a new one)\n"
        "  --password-stdin   read the password from the first line of standard input\n"
        "  --batch            run the process without a window: the dates go into the\n"
        "                     form, Accept is pressed, every message is printed on\n"
        "                     standard output and a summary of the flat file on\n"
        "                     standard error\n"
        "  --from DATE        (batch) the initial processing date, in the short date\n"
        "                     format of Textos.ini\n"
        "  --to DATE          (batch) the final processing date\n"
        "  --report FILE.pdf  (batch) write the error report to FILE.pdf when the run\n"
        "                     finds inconsistencies\n"
        "  --help, -h         print this help\n"
        "  --version          print the version\n"
        "\n"
        "Environment:\n"
        "  VALTIQ_ROOT        the suite root (default ~/Valtiq)\n"
        "  VALTIQ_PASSWORD    the password, when --password-stdin is not given\n"
        "\n"
        "Exit status: 0 after \"Proceso Terminado Exitosamente\", 1 after \"Proceso\n"
        "Terminado con Errores. Por Favor Verifique\", 2 after any error or a usage\n"
        "error.\n");
}

std::optional<HostOptions> HostOptions::Parse(const QStringList &arguments, QString &error)
{
    HostOptions o;
    // Options that store their text unchanged. Each row pairs a name with the member it fills, so
    // another such option needs a member and a row but no new branch.
    const struct
    {
        const char *name;
        QString HostOptions::*field;
    } valued[] = {
        {"--plugin", &HostOptions::plugin},   {"--alias", &HostOptions::alias},   {"--user", &HostOptions::user},
        {"--company", &HostOptions::company}, {"--server", &HostOptions::server}, {"--from", &HostOptions::from},
        {"--to", &HostOptions::to},           {"--report", &HostOptions::report},
    };
    QString session;
    // Kept apart from the text so that an empty --session= is refused as a bad number instead of
    // passing for an option that was not given.
    bool sessionGiven = false;

    // Starts at 1 because the first argument is the program's name. An option given twice keeps
    // its last value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        QString inlineValue;
        bool hasInline = false;
        if (arg.startsWith(QLatin1String("--"))) {
            // Splits at the first equals sign only: --alias=a=b gives the option --alias and the
            // value a=b.
            const qsizetype eq = arg.indexOf(u'=');
            if (eq > 0) {
                inlineValue = arg.mid(eq + 1);
                arg.truncate(eq);
                hasInline = true;
            }
        }
        // Takes the value after the equals sign, else the next argument, advancing the loop's
        // index so that it is not read as an option. The next argument is taken even when it
        // starts with a dash, which lets --company -5 work.
        auto value = [&](QString &out) {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("option %1 needs a value").arg(arg);
                return false;
            }
            out = arguments.at(++i);
            return true;
        };

        bool known = false;
        for (const auto &v : valued) {
            if (arg == QLatin1String(v.name)) {
                if (!value(o.*(v.field)))
                    return std::nullopt;
                known = true;
                break;
            }
        }
        if (known)
            continue;
        if (arg == QLatin1String("--session")) {
            if (!value(session))
                return std::nullopt;
            sessionGiven = true;
        } else if (arg == QLatin1String("--batch") && !hasInline) {
            o.batch = true;
        } else if (arg == QLatin1String("--password-stdin") && !hasInline) {
            o.passwordFromStdin = true;
        } else if ((arg == QLatin1String("--help") || arg == QLatin1String("-h")) && !hasInline) {
            o.help = true;
        } else if (arg == QLatin1String("--version") && !hasInline) {
            o.version = true;
        } else if (arg == QLatin1String("--password")) {
            error = QStringLiteral(
                "the password is never taken from the command line: "
                "use VALTIQ_PASSWORD or --password-stdin");
            return std::nullopt;
        } else {
            // The value of an unknown option is not repeated: it may be a
            // password typed under a wrong name (--passwd=...).
            error = QStringLiteral("unknown option %1").arg(hasInline ? arg + QStringLiteral("=...") : arg);
            return std::nullopt;
        }
    }
    // Checked after the whole line is read: --help needs no alias, user or company, but an unknown
    // option beside it is still an error.
    if (o.help || o.version)
        return o;

    for (const auto &[name, field] :
         {std::pair{"--alias", &o.alias}, std::pair{"--user", &o.user}, std::pair{"--company", &o.company}}) {
        // An option left out and one given an empty value, as in --alias=, look the same here and
        // are both refused.
        if (field->isEmpty()) {
            error = QStringLiteral("option %1 is required").arg(QLatin1String(name));
            return std::nullopt;
        }
    }
    // A company code is a 16-bit whole number; anything else would run as
    // some other company.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,6}$"));
    // Six digits always fit an int, so toInt cannot overflow. Text that does not match becomes the
    // largest int, which the range test below then refuses: abc and 32768 both fail, -32768
    // passes.
    const int company = whole.match(o.company).hasMatch() ? o.company.toInt() : std::numeric_limits<int>::max();
    if (company < std::numeric_limits<int16_t>::min() || company > std::numeric_limits<int16_t>::max()) {
        error = QStringLiteral("--company needs a whole number from %1 to %2, not '%3'")
                    .arg(std::numeric_limits<int16_t>::min())
                    .arg(std::numeric_limits<int16_t>::max())
                    .arg(o.company);
        return std::nullopt;
    }
    if (sessionGiven) {
        bool ok = false;
        // Read as 64 bits so that 2147483648 is parsed and refused by the range test, and the cast
        // below loses nothing. Zero is refused because the field uses it for no number given.
        const qlonglong n = session.toLongLong(&ok);
        if (!ok || n <= 0 || n > std::numeric_limits<int32_t>::max()) {
            error = QStringLiteral("--session needs a number from 1 to %1").arg(std::numeric_limits<int32_t>::max());
            return std::nullopt;
        }
        o.sessionNumber = static_cast<int>(n);
    }
    if (o.batch) {
        // Only the presence of the dates is checked; their format is not examined here.
        if (o.from.isEmpty() || o.to.isEmpty()) {
            error = QStringLiteral("--batch needs --from and --to");
            return std::nullopt;
        }
    } else if (!o.from.isEmpty() || !o.to.isEmpty() || !o.report.isEmpty()) {
        error = QStringLiteral("--from, --to and --report go with --batch");
        return std::nullopt;
    }
    return o;
}
