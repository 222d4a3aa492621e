// Conditions of report templates: the odd-line highlight and the rest of
// the small language they are written in.

#include "report/ReportCondition.h"
#include "report/ReportError.h"

#include <QTest>

// Checks conditions in two stages: the constructor parses and refuses bad syntax or excessive
// depth, and Evaluate computes with values from a lookup and refuses bad operands. Each failure is
// pinned to its stage. Slots and their _data tables are paired by name, even where they stand
// apart.
class TstReportCondition : public QObject
{
    Q_OBJECT

private slots:
    void evaluates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<double>("expected");

        // Comparisons yield numbers, 1 for true and 0 for false: 1 MOD 2 is 1, which differs from
        // 0, so the result is 1.
        QTest::newRow("odd line 1") << "(<Line> MOD 2)<>0" << 1 << 1.0;
        QTest::newRow("odd line 2") << "(<Line> MOD 2)<>0" << 2 << 0.0;
        QTest::newRow("odd line 3") << "(<Line> MOD 2)<>0" << 3 << 1.0;
        QTest::newRow("keywords in lower case") << "(<line> mod 2) <> 0" << 5 << 1.0;
        QTest::newRow("every third") << "<Line> MOD 3 = 0" << 6 << 1.0;
        QTest::newRow("precedence") << "1 + 2 * 3" << 0 << 7.0;
        QTest::newRow("parentheses") << "(1 + 2) * 3" << 0 << 9.0;
        QTest::newRow("unary minus") << "-<Line> + 10" << 4 << 6.0;
        QTest::newRow("real division") << "7 / 2" << 0 << 3.5;
        QTest::newRow("integer division") << "7 DIV 2" << 0 << 3.0;
        // The quotient is cut towards zero, -7 = -2 * 3 - 1, which leaves -1; rounding down would
        // give 2.
        QTest::newRow("mod of a negative truncates") << "-7 MOD 3" << 0 << -1.0;
        QTest::newRow("and") << "(<Line> > 1) AND (<Line> < 4)" << 2 << 1.0;
        QTest::newRow("or") << "(<Line> = 1) OR (<Line> = 9)" << 2 << 0.0;
        QTest::newRow("not") << "NOT (<Line> <= 1)" << 2 << 1.0;
        QTest::newRow("greater or equal") << "<Line> >= 2" << 2 << 1.0;
        QTest::newRow("page") << "<Page> = 3" << 0 << 1.0;
        QTest::newRow("decimal") << "0.5 * 4" << 0 << 2.0;
    }
    void evaluates()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(double, expected);
        const TReportCondition c(text);
        // Receives the name without its angle brackets, and returns false for a name it does not
        // know. Line is matched in any case, so the row with "<line>" gets its value however the
        // name is passed.
        const auto lookup = [&](const QString &name, double &v) {
            if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0)
                v = line;
            else if (name == QLatin1String("Page"))
                v = 3;
            else
                return false;
            return true;
        };
        QCOMPARE(c.Evaluate(lookup), expected);
        // Any result other than zero holds, so plain sums such as 7 count as true.
        QCOMPARE(c.Holds(lookup), expected != 0.0);
        QCOMPARE(c.Text(), text);
        const TReportCondition copy = c; // copies share the parsed form
        QCOMPARE(copy.Evaluate(lookup), expected);
    }

    void rejectsWhatIsNotACondition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("unclosed parenthesis") << "(<Line> MOD 2";
        QTest::newRow("unclosed name") << "<Line MOD 2";
        QTest::newRow("empty name") << "<> 0";
        QTest::newRow("dangling operator") << "<Line> MOD";
        // "<Line>" alone is complete; what is left over after it must be an error and not be
        // ignored.
        QTest::newRow("trailing text") << "<Line> 2";
        QTest::newRow("unknown word") << "<Line> XOR 1";
        // Keywords match whole words, so "MODULO" is not read as MOD followed by more text.
        QTest::newRow("a word that starts like a keyword") << "1 MODULO 2";
        QTest::newRow("a text") << "'a' = 'a'";
    }
    void rejectsWhatIsNotACondition()
    {
        QFETCH(QString, text);
        // The braces matter: with parentheses the statement would declare a variable called text.
        QVERIFY_THROWS_EXCEPTION(EReportError, TReportCondition{text});
    }

    void failsOnEvaluation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown name") << "<Nope> = 1";
        // The test's lookup gives Line the value 1, so the divisor is 0, here and in the next row.
        QTest::newRow("division by zero") << "1 / (<Line> - 1)";
        QTest::newRow("mod by zero") << "2 MOD (<Line> - 1)";
        // The integer operators take 64-bit integers: the lowest one by -1
        // overflows, and a float beyond them has no integer value.
        QTest::newRow("lowest integer MOD -1") << "-9223372036854775808 MOD -1";
        QTest::newRow("lowest integer DIV -1") << "-9223372036854775808 DIV -1";
        // 2^63 is one more than the largest signed 64-bit integer, 9223372036854775807.
        QTest::newRow("2^63 MOD 2") << "9223372036854775808 MOD 2";
        QTest::newRow("a float beyond 64 bits DIV 1") << "100000000000000000000 DIV 1";
        QTest::newRow("the divisor a float beyond 64 bits") << "7 MOD (<Line> * 100000000000000000000)";
    }
    // Conditions nested or chained beyond any template's need are refused
    // when read, before they could exhaust the stack.
    void deepConditionsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        const int n = 50000;
        QTest::newRow("nested parentheses") << QString(n, QLatin1Char('(')) + QLatin1Char('1') + QString(n, QLatin1Char(')'));
        QTest::newRow("signs") << QString(n, QLatin1Char('-')) + QLatin1Char('1');
        QTest::newRow("NOT") << QStringLiteral("NOT ").repeated(n) + QLatin1Char('1');
        // A chain has no brackets, yet it is held to a limit just like nesting.
        QTest::newRow("a chain of additions") << QStringLiteral("1") + QStringLiteral("+1").repeated(n);
        QTest::newRow("a chain of ANDs") << QStringLiteral("1") + QStringLiteral(" AND 1").repeated(n);
    }
    void deepConditionsAreRefused()
    {
        QFETCH(QString, text);
        // Caught by hand because the message is examined too: it must name the nesting limit and
        // stay short, although the condition has more than 50000 characters.
        try {
            TReportCondition c(text);
            QFAIL("the condition was taken");
        } catch (const EReportError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("anida más de")), qPrintable(e.Message()));
            QVERIFY2(e.Message().size() < 300, "the message repeats the whole condition");
        }
    }
    void moderateNestingStillWorks()
    {
        // A depth of 100 must pass where 50000 is refused, so the limit has to lie between them.
        // The lookup gives 3 for any name: 3 MOD 2 is 1, and the chain adds up to 101.
        const int n = 100;
        const TReportCondition c(QString(n, QLatin1Char('(')) + QStringLiteral("<Line> MOD 2") + QString(n, QLatin1Char(')')) + QStringLiteral(" <> 0"));
        const auto lookup = [](const QString &, double &v) {
            v = 3;
            return true;
        };
        QVERIFY(c.Holds(lookup));
        QCOMPARE(TReportCondition(QStringLiteral("1") + QStringLiteral("+1").repeated(n)).Evaluate(lookup), double(n + 1));
    }

    void failsOnEvaluation()
    {
        QFETCH(QString, text);
        // Built outside the check, so a condition refused by the constructor fails the test and
        // does not pass as an evaluation error.
        const TReportCondition c(text);
        const auto lookup = [](const QString &name, double &v) {
            // Writes 1 even for an unknown name and then returns false. "<Nope> = 1" would thus be
            // true if the return value were ignored.
            v = 1;
            return name == QLatin1String("Line");
        };
        QVERIFY_THROWS_EXCEPTION(EReportError, c.Evaluate(lookup));
    }
};

QTEST_MAIN(TstReportCondition)
#include "tst_report_condition.moc"
