// The module reads the suite's regional settings when it loads: a malformed
// Textos.ini stops the load with a message that names the key and the value.
// The test runs in a process of its own, so nothing has read the settings
// before the load does.

#include "platform/Dialogs.h"
#include "platform/FormatSettings.h"
#include "plugin/CNmPlSolExports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char16_t *W(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

uint32_t Load()
{
    const QString dcom = QStringLiteral("DCOM"), alias = QStringLiteral("NOMINA"), server = QStringLiteral("srv"),
                  user = QStringLiteral("ADMIN"), password = QStringLiteral("x"), company = QStringLiteral("1"),
                  none, version = QStringLiteral("1;2024-01-01");
    return VOpLoadDllW(0, W(dcom), W(alias), W(server), W(user), W(password), W(company), W(none), W(version));
}

} // namespace

class TestLoadSettings : public QObject
{
    Q_OBJECT

private slots:
    void badSettingsStopTheLoad()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        qputenv("VALTIQ_ROOT", root.path().toUtf8());
        const QString textos = root.filePath(QStringLiteral("Version/Textos.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(textos).absolutePath()));
        auto write = [&](const QByteArray &bytes) {
            QFile f(textos);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
        auto dialogs = std::make_shared<TScriptedDialogs>();
        SetDialogs(dialogs);

        write("[ConfiguracionRegional]\r\nLongMonthNames=a,b,c,d,e,f,g,h,i,j,k\r\n");
        QCOMPARE(Load(), 0u);
        QCOMPARE(dialogs->Texts().size(), 1);
        QVERIFY2(dialogs->Texts().at(0).contains(QStringLiteral("LongMonthNames=\"a,b,c,d,e,f,g,h,i,j,k\"")),
                 qPrintable(dialogs->Texts().at(0)));

        // Mended, the file is read on the next load.
        dialogs->Clear();
        write("[ConfiguracionRegional]\r\nDecimalSeparator=,\r\n");
        QVERIFY(Load() != 0);
        QVERIFY2(dialogs->Texts().isEmpty(), qPrintable(dialogs->Texts().join(QLatin1Char('\n'))));
        QCOMPARE(FormatSettings().DecimalSeparator, QLatin1Char(','));
        VOpUnLoadDll();
        qunsetenv("VALTIQ_ROOT");
    }
};

QTEST_MAIN(TestLoadSettings)
#include "tst_loadsettings.moc"
