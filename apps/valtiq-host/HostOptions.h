#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command line of the host:
//   valtiq-host [--plugin PATH] --alias NAME --user USER --company N
//               [--server HOST] [--session N] [--password-stdin]
//               [--batch --from DATE --to DATE [--report FILE.pdf]]
// The password never comes from an argument: VALTIQ_PASSWORD, or one line
// of standard input with --password-stdin.
struct HostOptions
{
    QString plugin;
    QString alias;
    QString user;
    QString company;
    QString server;
    int sessionNumber = 0; // 0: the framework draws one
    bool passwordFromStdin = false;
    bool batch = false;
    QString from;
    QString to;
    QString report;
    bool help = false;
    bool version = false;

    // Nothing when the line is wrong; `error` then says why.
    static std::optional<HostOptions> Parse(const QStringList &arguments, QString &error);
};

QString HostUsage();
