// The manual pages under docs/man say what --help says: the same options,
// and the same environment variables.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Compares the output of each program's --help with its manual page by reducing both to sets of
// words. Patterns pick the options and the environment variables out of a text, a section is cut
// from the page by its heading, and the sets are compared as sorted text. A word repeated in a
// text counts once, and wording and order play no part.
QSet<QString> Matches(const QString &text, const QRegularExpression &pattern)
{
    QSet<QString> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

// Options, as "--name" or "-x", not the dash inside a word or a number.
QSet<QString> Options(const QString &text)
{
    // The look-behind refuses a dash that follows a word character or another dash: "read-only"
    // gives nothing, while "[--help]" gives "--help". Only options that begin with a lower-case
    // letter are matched.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z0-9-]*)"));
    return Matches(text, option);
}

QSet<QString> Variables(const QString &text)
{
    static const QRegularExpression variable(QStringLiteral("\\b(VALTIQ_[A-Z_]+)\\b"));
    return Matches(text, variable);
}

// The text of a page's section, roff escapes of dashes undone.
QString Section(const QString &page, const QString &name)
{
    // The heading must fill its line, so a name that merely begins with the one sought is not
    // taken.
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH ") + name + QLatin1Char('\n'));
    if (start < 0)
        return QString();
    // The search starts one character on, or it would find the section's own heading again.
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    return page.mid(start, end < 0 ? -1 : end - start).replace(QLatin1String("\\-"), QLatin1String("-"));
}

// A set has no fixed order; sorted text compares reliably and shows both lists when they differ.
QString Sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(QLatin1Char(' '));
}

} // namespace

class TstManPages : public QObject
{
    Q_OBJECT

private slots:
    void pageSaysWhatHelpSays_data();
    void pageSaysWhatHelpSays();
};

void TstManPages::pageSaysWhatHelpSays_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("valtiq-host") << "valtiq-host";
    QTest::newRow("valtiq-db") << "valtiq-db";
}

void TstManPages::pageSaysWhatHelpSays()
{
    QFETCH(QString, program);
    QProcess p;
    p.start(QDir(qEnvironmentVariable("VALTIQ_BIN_DIR")).filePath(program), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());

    QFile file(QDir(qEnvironmentVariable("VALTIQ_TEST_DATA")).filePath(QStringLiteral("../../docs/man/%1.1").arg(program)));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString page = QString::fromUtf8(file.readAll());
    // A missing section comes back empty, while one that exists holds at least its heading.
    for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS", "EXAMPLES"})
        QVERIFY2(!Section(page, QLatin1String(section)).isEmpty(), section);

    const QSet<QString> helpOptions = Options(help);
    // Without this, a help text and a page that both yielded no options would compare equal.
    QVERIFY(helpOptions.contains(QStringLiteral("--help")) && helpOptions.contains(QStringLiteral("--version")));
    QCOMPARE(Sorted(Options(Section(page, QStringLiteral("OPTIONS")))), Sorted(helpOptions));
    // The synopsis is expected to leave out the short -h, and only that.
    QCOMPARE(Sorted(Options(Section(page, QStringLiteral("SYNOPSIS")))), Sorted(helpOptions - QSet<QString>{QStringLiteral("-h")}));
    QCOMPARE(Sorted(Variables(Section(page, QStringLiteral("ENVIRONMENT")))), Sorted(Variables(help)));
}

QTEST_GUILESS_MAIN(TstManPages)
#include "tst_manpages.moc"
