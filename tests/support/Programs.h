#pragma once

// Runs a built program of the suite (from VALTIQ_BIN_DIR) on a test's suite
// root, headless; the session password, when the database has one, travels
// in the environment, never on the command line.

#include "support/TestSuite.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace TestSuite {

struct Outcome
{
    int exitCode = -1;
    QString out, err;
    QStringList Lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

inline QString BinDir() { return qEnvironmentVariable("VALTIQ_BIN_DIR"); }

// `program` is a name in the build's bin folder or a path.
inline Outcome RunProgram(const Root &root, const QString &program, const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VALTIQ_ROOT"), root.Path(QString()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("VALTIQ_PASSWORD"));
    if (!root.Password().isEmpty())
        env.insert(QStringLiteral("VALTIQ_PASSWORD"), root.Password());
    p.setProcessEnvironment(env);
    p.start(QDir(BinDir()).filePath(program), args);
    Outcome o;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        o.err = program + QStringLiteral(" did not finish");
        return o;
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

} // namespace TestSuite
