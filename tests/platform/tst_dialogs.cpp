// The window message boxes where nobody can answer them (the tests run on
// the offscreen platform): the text goes to standard error on one line and
// the box takes its default answer, instead of waiting for a click.

#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// What `call` writes to standard error.
template <typename Call> QByteArray StandardError(Call call)
{
    // The redirection works on descriptor 2 itself, so it catches what is written through stdio
    // and what goes straight to the descriptor.
    QTemporaryFile file;
    if (!file.open())
        return "<no temporary file>";
    // Text still buffered from before belongs to the old target and would otherwise end up in the
    // file.
    std::fflush(stderr);
    // Keeps the original target reachable, since the next dup2 replaces descriptor 2.
    const int saved = dup(2);
    dup2(file.handle(), 2);
    call();
    // Has to come before descriptor 2 is restored, or buffered output of the call would miss the
    // file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The duplicated descriptor shares its offset with the file, which now stands after the
    // written text. Without the seek nothing would be read.
    file.seek(0);
    return file.readAll();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // A failure here stops Qt Test from running the other slots. On a platform with real windows
    // an unanswered box could wait for a click.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen")); }

    void unansweredBoxTakesItsDefault_data()
    {
        // The enumerations travel as int, so they need no metatype declaration for the columns.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("information, OK")
            << "Proceso Terminado Exitosamente" << int(TMsgDlgType::Information) << int(TMsgDlgButtons::Ok)
            << int(TModalResult::Ok) << QByteArray("Proceso Terminado Exitosamente\n");
        QTest::newRow("question, Yes of Yes and No")
            << "Esta seguro de cancelar el proceso?" << int(TMsgDlgType::Confirmation) << int(TMsgDlgButtons::YesNo)
            << int(TModalResult::Yes) << QByteArray("Esta seguro de cancelar el proceso?\n");
        QTest::newRow("OK of OK and Cancel") << "a" << int(TMsgDlgType::Warning) << int(TMsgDlgButtons::OkCancel)
                                             << int(TModalResult::Ok) << QByteArray("a\n");
        QTest::newRow("Yes of three") << "b" << int(TMsgDlgType::Confirmation) << int(TMsgDlgButtons::YesNoCancel)
                                      << int(TModalResult::Yes) << QByteArray("b\n");
        // Each run of line breaks and the blanks around it becomes one space, so one box stays one
        // line of output.
        QTest::newRow("a message of several lines, on one")
            << "Error GrabarLog: \n  no such table: gn_dloge\n\n Unable to execute" << int(TMsgDlgType::Error)
            << int(TMsgDlgButtons::Ok) << int(TModalResult::Ok)
            << QByteArray("Error GrabarLog: no such table: gn_dloge Unable to execute\n");
        // The expected bytes spell the letter a as \x61 because a hexadecimal escape takes in all
        // hex digits that follow: \xb1 directly before an a would be read as one longer escape.
        QTest::newRow("not ASCII, in UTF-8") << "'ñandú' no es válido" << int(TMsgDlgType::Error)
                                             << int(TMsgDlgButtons::Ok) << int(TModalResult::Ok)
                                             << QByteArray("'\xc3\xb1\x61nd\xc3\xba' no es v\xc3\xa1lido\n");
    }
    void unansweredBoxTakesItsDefault()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, buttons);
        QFETCH(int, answer);
        QFETCH(QByteArray, written);
        TQtDialogs dialogs;
        // No row expects Cancel, so a result that was never assigned fails the comparison.
        TModalResult result = TModalResult::Cancel;
        // The title given to the box appears in none of the expected outputs: only the text is
        // written.
        const QByteArray err = StandardError([&] {
            result = dialogs.Message(text, QStringLiteral("Título"), TMsgDlgType(type), TMsgDlgButtons(buttons));
        });
        QCOMPARE(int(result), answer);
        QCOMPARE(err, written);
    }

    void enterPressesTheNamedDefault_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("named");
        QTest::addColumn<int>("pressed");
        // Yes and No are each named once for the same pair of buttons, so a box with a fixed
        // default would fail one of the two rows.
        QTest::newRow("Yes and No, No named") << int(TMsgDlgButtons::YesNo) << int(TModalResult::No)
                                              << int(QMessageBox::No);
        QTest::newRow("Yes and No, Yes named") << int(TMsgDlgButtons::YesNo) << int(TModalResult::Yes)
                                               << int(QMessageBox::Yes);
        QTest::newRow("OK and Cancel, Cancel named") << int(TMsgDlgButtons::OkCancel) << int(TModalResult::Cancel)
                                                     << int(QMessageBox::Cancel);
    }
    void enterPressesTheNamedDefault()
    {
        QFETCH(int, buttons);
        QFETCH(int, named);
        QFETCH(int, pressed);
        const std::unique_ptr<QMessageBox> box = TQtDialogs::Box(QStringLiteral("¿Seguro?"), QStringLiteral("Título"),
                                                                 TMsgDlgType::Confirmation, TMsgDlgButtons(buttons),
                                                                 TModalResult(named));
        // Matches none of the expected buttons, so it stands for a box that is not closed yet.
        int finished = -1;
        connect(box.get(), &QMessageBox::finished, this, [&](int r) { finished = r; });
        // open returns at once, unlike exec, which would block here before the key could be sent.
        box->open();
        // The key is sent only once the window is shown.
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClick(box.get(), Qt::Key_Return);
        // Keeps processing events until the values match or the wait times out, so a late signal
        // is still seen.
        QTRY_COMPARE(finished, pressed);
    }

    void unansweredQuestionTakesTheNamedDefault()
    {
        TQtDialogs dialogs;
        // Starts as Yes, which is also the answer this pair gives when no default is named. Only
        // the named default can turn it into No.
        TModalResult result = TModalResult::Yes;
        // The captured text is dropped; the redirection just keeps it out of the test's own
        // output.
        StandardError([&] {
            result = dialogs.Message(QStringLiteral("Esta seguro de cancelar el proceso?"), QString(),
                                     TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo, TModalResult::No);
        });
        QCOMPARE(result, TModalResult::No);
    }
};

// Message boxes are widgets, so this main has to create a full application object.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
