#include "HostOptions.h"

#include <QRegularExpression>

#include <limits>

QString HostUsage()
{
    return QStringLiteral(
        "usage: valtiq-host [--plugin PATH] --alias NAME --user USER --company N\n"
        "                   [--server HOST] [--session N] [--password-stdin]\n"
        "                   [--batch --from DATE --to DATE [--report FILE.pdf]]\n"
        "\n"
        "The password comes from the environment variable VALTIQ_PASSWORD, or from\n"
        "the first line of standard input with --password-stdin.\n"
        "--batch runs the process without a window and prints every message on\n"
        "standard output. Exit status: 0 after \"Proceso Terminado Exitosamente\",\n"
        "1 after \"Proceso Terminado con Errores. Por Favor Verifique\", 2 after any\n"
        "error.\n");
}

std::optional<HostOptions> HostOptions::Parse(const QStringList &arguments, QString &error)
{
    HostOptions o;
    const struct
    {
        const char *name;
        QString HostOptions::*field;
    } valued[] = {
        {"--plugin", &HostOptions::plugin}, {"--alias", &HostOptions::alias},   {"--user", &HostOptions::user},
        {"--company", &HostOptions::company}, {"--server", &HostOptions::server}, {"--from", &HostOptions::from},
        {"--to", &HostOptions::to},         {"--report", &HostOptions::report},
    };
    QString session;
    bool sessionGiven = false;

    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        QString inlineValue;
        bool hasInline = false;
        if (arg.startsWith(QLatin1String("--"))) {
            const qsizetype eq = arg.indexOf(u'=');
            if (eq > 0) {
                inlineValue = arg.mid(eq + 1);
                arg.truncate(eq);
                hasInline = true;
            }
        }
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
            error = QStringLiteral("the password is never taken from the command line: "
                                   "use VALTIQ_PASSWORD or --password-stdin");
            return std::nullopt;
        } else {
            // The value of an unknown option is not repeated: it may be a
            // password typed under a wrong name (--passwd=...).
            error = QStringLiteral("unknown option %1").arg(hasInline ? arg + QStringLiteral("=...") : arg);
            return std::nullopt;
        }
    }
    if (o.help || o.version)
        return o;

    for (const auto &[name, field] : {std::pair{"--alias", &o.alias}, std::pair{"--user", &o.user},
                                      std::pair{"--company", &o.company}}) {
        if (field->isEmpty()) {
            error = QStringLiteral("option %1 is required").arg(QLatin1String(name));
            return std::nullopt;
        }
    }
    // A company code is a 16-bit whole number; anything else would run as
    // some other company.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,6}$"));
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
        const qlonglong n = session.toLongLong(&ok);
        if (!ok || n <= 0 || n > std::numeric_limits<int32_t>::max()) {
            error = QStringLiteral("--session needs a number from 1 to %1").arg(std::numeric_limits<int32_t>::max());
            return std::nullopt;
        }
        o.sessionNumber = static_cast<int>(n);
    }
    if (o.batch) {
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
