/*
 * Calls the module's exported functions as a host would and checks what they leave behind: session
 * globals, data modules, form, window handle and messages. Eight texts go from Session through
 * LoadWide or LoadBstr into the load, whose nonzero answer is the form's handle; resizes and the
 * unload then work on that loaded state. The state is global to the process, so cleanup unloads
 * after each test, and a test that wants a fresh second load unloads first. The user name and
 * parameter list outlast an unload, while the password does not.
 */
#include "export/DtmNmPlSol.h"
#include "export/FrmNmPlSol.h"
#include "framework/Ugnproce.h"
#include "framework/WindowHandles.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/Bstr.h"
#include "platform/Dialogs.h"
#include "platform/NumberFormat.h"
#include "plugin/CNmPlSolExports.h"
#include "plugin/UCrearProceso.h"

#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

#include <array>
#include <memory>

namespace {

using Texts = std::array<QString, 8>; // load arguments 2 to 9

// The pointer leads into the string's own buffer, so the QString must outlive the call and stay
// unchanged while the pointer is in use.
const char16_t *W(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

const QString kGuidNet = QStringLiteral("{70B82B67-9BE3-4DFB-9092-781DFC626715}");
const QString kNameNet = QStringLiteral("VNmPlSolBD.VNmPlSol");
const QString kToken = QStringLiteral(CNMPLSOL_PUBLIC_KEY_TOKEN);

// The positions follow the load's argument order, and tests replace single texts by index: 3 is
// the user, 6 the parameter string, 7 the version and date.
Texts Session(const QString &parameters = QString(), const QString &versionDate = QStringLiteral("8.5.1;2023-01-30"))
{
    return {QStringLiteral("DCOM"), QStringLiteral("NOMINA"), QStringLiteral("srv01"), QStringLiteral("ADMIN"),
            QStringLiteral("s3cr3t"), QStringLiteral("2"), parameters, versionDate};
}

uint32_t LoadWide(const Texts &t, uint32_t first = 0)
{
    return VOpLoadDllW(first, W(t[0]), W(t[1]), W(t[2]), W(t[3]), W(t[4]), W(t[5]), W(t[6]), W(t[7]));
}

// Loads with texts allocated as the boundary's length-prefixed strings,
// freed as soon as the call returns (the module copies them).
uint32_t LoadBstr(const Texts &t, uint32_t first = 0)
{
    std::array<BSTR, 8> b{};
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = QStringToBstr(t[i]);
    const uint32_t handle = VOpLoadDll(first, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    for (BSTR s : b)
        SysFreeString(s);
    return handle;
}

uint32_t Load(bool bstr, const Texts &t, uint32_t first = 0)
{
    return bstr ? LoadBstr(t, first) : LoadWide(t, first);
}

// Takes over the getter's string: copies the text, frees the string and nulls the variable. The
// getters free the value they find in the variable, so a pointer left here would be freed twice by
// the next call.
QString Take(BSTR &b)
{
    const QString text = BstrToQString(b);
    SysFreeString(b);
    b = nullptr;
    return text;
}

// Records close and destroy events of the loaded instances in order.
class LifeRecorder : public QObject
{
public:
    // The name is captured by value because destroyed is emitted from the QObject destructor, when
    // the form or module part of the object is already gone. The recorder as context object drops
    // the connection if it dies first.
    void Watch(QObject *o, const QString &name)
    {
        o->installEventFilter(this);
        m_names.insert(o, name);
        connect(o, &QObject::destroyed, this, [this, name] { events << name + QStringLiteral(" destroyed"); });
    }
    QStringList events;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Close)
            events << m_names.value(o) + QStringLiteral(" closed");
        // False lets the event go on to the watched object, so recording does not change how the
        // form closes.
        return false;
    }

private:
    QHash<QObject *, QString> m_names;
};

} // namespace

class TestPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gettersBeforeLoad();
    void bstrGetterFreesTheOldValue();
    void wideGetterAcceptsNoOut();

    void loadStoresTheSession_data();
    void loadStoresTheSession();
    void firstArgumentHasNoEffect();
    void versionAndDate_data();
    void versionAndDate();
    void blankParametersLeaveTheList_data();
    void blankParametersLeaveTheList();
    void parametersAreSplit();

    void instancesCreatedInOrder();
    void handleFindsTheForm();
    void unloadFreesInOrder();

    void resize_data();
    void resize();
    void resizeHeightOnly();

    void secondLoadAndUnloadAreHarmless();
    void resizeAfterUnloadIsHarmless();
    void nullAndEmptyTexts();
    void longParameterString();
    void sessionNumberAndUser();
    void passwordForgottenAtUnload();

private:
    std::shared_ptr<TScriptedDialogs> m_dialogs;
};

void TestPlugin::initTestCase()
{
    m_dialogs = std::make_shared<TScriptedDialogs>();
    SetDialogs(m_dialogs);
}

void TestPlugin::init()
{
    m_dialogs->Clear();
}

// Runs even when a check failed and left the test early, so the next one starts unloaded. After a
// test that has already unloaded, this is a second unload, which has no effect.
void TestPlugin::cleanup()
{
    VOpUnLoadDll();
}

void TestPlugin::gettersBeforeLoad()
{
    QVERIFY(!UCrearProceso::Loaded());
    BSTR b = nullptr;
    getServerGuidNet(&b);
    QCOMPARE(Take(b), kGuidNet);
    getServerNameNet(&b);
    QCOMPARE(Take(b), kNameNet);
    getServerPublicT(&b);
    const QString token = Take(b);
    QCOMPARE(token, kToken);
    // kToken comes from the build, so matching it says nothing about its form; the pattern asks
    // for 16 lower-case hexadecimal digits, the eight bytes of a public key token.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(token).hasMatch());

    const char16_t *out = nullptr;
    QCOMPARE(QString::fromUtf16(getServerGuidNetW(&out)), kGuidNet);
    QCOMPARE(QString::fromUtf16(out), kGuidNet);
    const char16_t *name = getServerNameNetW(&out);
    QCOMPARE(out, name);
    QCOMPARE(QString::fromUtf16(name), kNameNet);
    QCOMPARE(QString::fromUtf16(getServerPublicTW(&out)), kToken);
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TestPlugin::bstrGetterFreesTheOldValue()
{
    // The old value is freed by the getter; under AddressSanitizer a double
    // free or a use after free here fails the run.
    BSTR b = QStringToBstr(QStringLiteral("old value"));
    getServerNameNet(&b);
    QCOMPARE(BstrToQString(b), kNameNet);
    getServerGuidNet(&b);
    QCOMPARE(BstrToQString(b), kGuidNet);
    // The length comes from the string's prefix and leaves out the terminator: 38 units for a GUID
    // of 32 digits, four hyphens and two braces.
    QCOMPARE(SysStringLen(b), uint32_t(kGuidNet.size()));
    Take(b);
    getServerPublicT(nullptr); // no place to store: nothing happens
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TestPlugin::wideGetterAcceptsNoOut()
{
    const char16_t *first = getServerGuidNetW(nullptr);
    const char16_t *again = nullptr;
    getServerGuidNetW(&again);
    QCOMPARE(again, first); // the module's own constant, every time
    QCOMPARE(QString::fromUtf16(getServerPublicTW(nullptr)), kToken);
}

void TestPlugin::loadStoresTheSession_data()
{
    QTest::addColumn<bool>("bstr");
    QTest::newRow("wide strings (BSTR)") << true;
    QTest::newRow("wide pointers") << false;
}

void TestPlugin::loadStoresTheSession()
{
    QFETCH(bool, bstr);
    // The quoted part begins with AND, so it leaves the list for gStParHpv without its quotes; the
    // two plain words stay in the list in their order.
    const Texts t = Session(QStringLiteral("FEC=01/01/2023 \"AND cod_empr = 1\" NIV=2"));
    QVERIFY(Load(bstr, t) != 0);

    QCOMPARE(gStProtocolo, QStringLiteral("DCOM"));
    QCOMPARE(gStAliasCnx, QStringLiteral("NOMINA"));
    QCOMPARE(gStParSrv, QStringLiteral("srv01"));
    QCOMPARE(gStParUsu, QStringLiteral("ADMIN"));
    QCOMPARE(gStParPas, QStringLiteral("s3cr3t"));
    QCOMPARE(gStParEmp, QStringLiteral("2"));
    QCOMPARE(gStParHpv, QStringLiteral("AND cod_empr = 1"));
    QVERIFY(gSlParams);
    QCOMPARE(*gSlParams, (QStringList{QStringLiteral("FEC=01/01/2023"), QStringLiteral("NIV=2")}));
    QCOMPARE(gStServerGUID, QStringLiteral("{C996C238-3C8E-4DBD-89A3-779921F4C6B9}"));
    QCOMPARE(gStServerName, QStringLiteral("VNmPlSol.VNmPlSolDmr"));
    QCOMPARE(gStServerGUIDNet, kGuidNet);
    QCOMPARE(gStServerNameNet, kNameNet);
    QCOMPARE(gStPublicKeyToken, kToken);
    QCOMPARE(gStVersionCliente, QStringLiteral("8.5.1"));
    QCOMPARE(gStFechaCliente, QStringLiteral("2023-01-30"));
    QCOMPARE(gStNombProg, QStringLiteral("VNmPlsol"));
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TestPlugin::firstArgumentHasNoEffect()
{
    QStringList seen;
    for (uint32_t first : {0u, 1u, 0xFFFFFFFFu}) {
        QVERIFY(LoadWide(Session(QStringLiteral("a b")), first) != 0);
        // The session number stays out of the comparison, since it differs from one load to the
        // next.
        seen << QStringList{gStProtocolo, gStAliasCnx, gStParSrv, gStParUsu, gStParEmp, gStParHpv,
                            gSlParams->join(u'|'), gStVersionCliente, gStFechaCliente}
                    .join(u';');
        // Without this unload the next call would answer the form in place and leave the globals
        // alone, and the comparison would pass whatever the first argument did.
        VOpUnLoadDll();
    }
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(1), seen.at(0));
    QCOMPARE(seen.at(2), seen.at(0));
}

void TestPlugin::versionAndDate_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("date");
    QTest::newRow("version and date") << "8.5.1;2023-01-30" << "8.5.1" << "2023-01-30";
    QTest::newRow("a third piece is left out") << "8.5.1;2023-01-30;x" << "8.5.1" << "2023-01-30";
    QTest::newRow("no separator: the version alone") << "8.5.1" << "8.5.1" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("date alone") << ";2023-01-30" << "" << "2023-01-30";
    QTest::newRow("separator alone") << ";" << "" << "";
}

void TestPlugin::versionAndDate()
{
    QFETCH(QString, argument);
    QFETCH(QString, version);
    QFETCH(QString, date);
    // Both globals start with a wrong value, so an empty piece must really be stored: for
    // ";2023-01-30" the version has to go from stale to empty.
    gStVersionCliente = gStFechaCliente = QStringLiteral("stale");
    QVERIFY(LoadWide(Session(QString(), argument)) != 0);
    QCOMPARE(gStVersionCliente, version);
    QCOMPARE(gStFechaCliente, date);
}

void TestPlugin::blankParametersLeaveTheList_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("blanks and control characters") << QStringLiteral(" \t\r\n ");
}

void TestPlugin::blankParametersLeaveTheList()
{
    QFETCH(QString, parameters);
    // A list from an earlier load.
    QVERIFY(LoadWide(Session(QStringLiteral("x y"))) != 0);
    // The list outlives the unload. The unload itself is needed because a load on top of a loaded
    // module would not store the new texts.
    VOpUnLoadDll();
    QStringList *before = gSlParams;
    QVERIFY(before);
    const QStringList contents = *before;

    QVERIFY(LoadWide(Session(parameters)) != 0);
    // The same address and the same contents: blank parameters are not split, so no new list
    // replaces the old one.
    QCOMPARE(gSlParams, before);
    QCOMPARE(*gSlParams, contents);
    // The blank text itself is stored untrimmed; in the last row that is all five characters:
    // blank, tab, CR, LF, blank.
    QCOMPARE(gStParHpv, parameters);
}

void TestPlugin::parametersAreSplit()
{
    QVERIFY(LoadBstr(Session(QStringLiteral(" a \"AND b = 1\""))) != 0);
    QCOMPARE(*gSlParams, (QStringList{QString(), QStringLiteral("a")}));
    QCOMPARE(gStParHpv, QStringLiteral("AND b = 1"));
}

void TestPlugin::instancesCreatedInOrder()
{
    QVERIFY(LoadWide(Session()) != 0);
    QVERIFY(DtmGnLibre);
    QVERIFY(DtmNmPlSol);
    QVERIFY(FrmNmPlSol);
    QCOMPARE(DtmGnLibre->objectName(), QStringLiteral("DtmGnLibre"));
    QCOMPARE(DtmNmPlSol->objectName(), QStringLiteral("DtmNmPlSol"));
    QCOMPARE(FrmNmPlSol->objectName(), QStringLiteral("FrmNmPlSol"));
    QCOMPARE(UCrearProceso::Form(), FrmNmPlSol);

    // Both data modules are owned by the application object, the utility
    // module first; both were there when the form's creation handler ran.
    const QObjectList owned = Application()->children();
    QCOMPARE(DtmGnLibre->parent(), Application());
    QCOMPARE(DtmNmPlSol->parent(), Application());
    // QObject keeps children in the order they were added, so the lower index means the utility
    // module was attached first.
    QVERIFY(owned.indexOf(DtmGnLibre) < owned.indexOf(DtmNmPlSol));
    QCOMPARE(FrmNmPlSol->RptPreviewHolders(), (QList<QObject *>{DtmGnLibre, DtmNmPlSol}));

    // The form follows the application object: freeing that object frees it.
    QCOMPARE(FrmNmPlSol->parentWidget(), nullptr);
}

void TestPlugin::handleFindsTheForm()
{
    // Kept in a variable, because FrmNmPlSol is null after the unload and the stale handle is what
    // the last check looks up.
    const uint32_t handle = LoadWide(Session());
    QVERIFY(handle != 0);
    // The handle is the window id cut to 32 bits; WindowHandles::Find leads from that value back
    // to the widget.
    QCOMPARE(handle, static_cast<uint32_t>(FrmNmPlSol->winId()));
    QCOMPARE(WindowHandles::Find(handle), static_cast<QWidget *>(FrmNmPlSol));
    QCOMPARE(QWidget::find(FrmNmPlSol->winId()), static_cast<QWidget *>(FrmNmPlSol));
    VOpUnLoadDll();
    QCOMPARE(WindowHandles::Find(handle), nullptr);
}

void TestPlugin::unloadFreesInOrder()
{
    QVERIFY(LoadWide(Session()) != 0);
    // Watching starts after the load, when the instances exist. The whole list is compared, so an
    // extra event, a missing one or another order fails. The expected order is the reverse of
    // creation, with the form closed before it is freed.
    LifeRecorder recorder;
    recorder.Watch(FrmNmPlSol, QStringLiteral("form"));
    recorder.Watch(DtmNmPlSol, QStringLiteral("export module"));
    recorder.Watch(DtmGnLibre, QStringLiteral("utility module"));
    VOpUnLoadDll();
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("form closed"), QStringLiteral("form destroyed"),
                                           QStringLiteral("export module destroyed"),
                                           QStringLiteral("utility module destroyed")}));
    QCOMPARE(FrmNmPlSol, nullptr);
    QCOMPARE(DtmNmPlSol, nullptr);
    QCOMPARE(DtmGnLibre, nullptr);
    QVERIFY(!UCrearProceso::Loaded());
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TestPlugin::resize_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSize>("expected"); // invalid: the size stays
    QTest::addColumn<bool>("fails");
    QTest::newRow("800 x 600") << "800" << "600" << QSize(800, 600) << false;
    QTest::newRow("sign and leading blanks") << " +700" << "500" << QSize(700, 500) << false;
    QTest::newRow("negative sizes are cut to nothing") << "-5" << "300" << QSize(0, 300) << false;
    QTest::newRow("width not an integer") << "abc" << "600" << QSize() << true;
    QTest::newRow("height not an integer") << "800" << "abc" << QSize() << true;
    QTest::newRow("empty text") << "" << "600" << QSize() << true;
    // 2 to the 32nd, one more than an unsigned 32-bit number holds; it must be refused, not
    // wrapped to 0.
    QTest::newRow("beyond 32 bits") << "4294967296" << "600" << QSize() << true;
}

void TestPlugin::resize()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QSize, expected);
    QFETCH(bool, fails);

    QVERIFY(LoadWide(Session()) != 0);
    CambiarTamano(640, 480);
    QCOMPARE(FrmNmPlSol->size(), QSize(640, 480));
    m_dialogs->Clear();

    CambiarTamanoW(W(width), W(height));
    if (fails) {
        // Both texts must be converted before the form is touched: with 800 and abc the good width
        // is not applied either.
        QCOMPARE(FrmNmPlSol->size(), QSize(640, 480));
        QCOMPARE(m_dialogs->ShownMessages().size(), 1);
        QCOMPARE(m_dialogs->ShownMessages().first().type, TMsgDlgType::Error);
        // The conversion error names the text that is not an integer.
        const QString bad = StrToIntDef(width, INT32_MIN) == INT32_MIN ? width : height;
        // INT32_MIN marks a width that did not convert; otherwise the height is to blame. For 800
        // and abc the width gives 800, so bad is abc. A row with -2147483648 as its width would be
        // taken for a failed one.
        QCOMPARE(m_dialogs->Texts().first(), QStringLiteral("'%1' no es un número entero válido").arg(bad));
    } else {
        QCOMPARE(FrmNmPlSol->size(), expected);
        QVERIFY(m_dialogs->Texts().isEmpty());
        // The same as the numeric call with those numbers.
        CambiarTamano(640, 480);
        CambiarTamano(StrToInt(width), StrToInt(height));
        QCOMPARE(FrmNmPlSol->size(), expected);
    }
}

void TestPlugin::resizeHeightOnly()
{
    QVERIFY(LoadWide(Session()) != 0);
    CambiarTamano(700, 400);
    CambiarAltura(520);
    QCOMPARE(FrmNmPlSol->size(), QSize(700, 520));
    CambiarTamanoW(nullptr, nullptr); // null texts are empty texts: not integers
    QCOMPARE(FrmNmPlSol->size(), QSize(700, 520));
    // The call reports one failure, not one for each unusable text.
    QCOMPARE(m_dialogs->Texts().size(), 1);
}

void TestPlugin::secondLoadAndUnloadAreHarmless()
{
    const uint32_t handle = LoadWide(Session());
    QVERIFY(handle != 0);
    TDtmGnLibre *utility = DtmGnLibre;
    // A QPointer becomes null when the form is deleted, so the check after the unload proves the
    // deletion itself, not just the reset of the global.
    QPointer<TFrmNmPlSol> form = FrmNmPlSol;
    const int32_t session = gInSessionID;

    // A second load while loaded answers the form in place and leaves the
    // session as it is.
    Texts other = Session();
    other[3] = QStringLiteral("OTHER");
    QCOMPARE(LoadBstr(other), handle);
    QCOMPARE(DtmGnLibre, utility);
    QCOMPARE(FrmNmPlSol, form.data());
    QCOMPARE(gStParUsu, QStringLiteral("ADMIN"));
    QCOMPARE(gInSessionID, session);

    VOpUnLoadDll();
    QVERIFY(form.isNull());
    VOpUnLoadDll();
    QVERIFY(!UCrearProceso::Loaded());
    QVERIFY(m_dialogs->Texts().isEmpty());

    // And the module loads again afterwards, with a new form.
    QVERIFY(LoadWide(Session()) != 0);
    QVERIFY(FrmNmPlSol);
}

void TestPlugin::resizeAfterUnloadIsHarmless()
{
    QVERIFY(LoadWide(Session()) != 0);
    VOpUnLoadDll();
    CambiarAltura(300);
    CambiarTamano(800, 600);
    CambiarTamanoW(u"800", u"600");
    QVERIFY(m_dialogs->Texts().isEmpty());
    QVERIFY(!UCrearProceso::Loaded());
}

void TestPlugin::nullAndEmptyTexts()
{
    // Null pointers count as empty texts in both entry points. Each load is undone before the
    // next, or the later one would only return the existing form.
    QVERIFY(VOpLoadDllW(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0);
    QVERIFY(gStAliasCnx.isEmpty());
    QVERIFY(gStParUsu.isEmpty());
    QVERIFY(gStVersionCliente.isEmpty());
    QVERIFY(FrmNmPlSol);
    VOpUnLoadDll();

    QVERIFY(VOpLoadDll(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0);
    QVERIFY(gStParEmp.isEmpty());
    VOpUnLoadDll();

    // Not the same case as null pointers: utf16() of a null QString still points to a terminated
    // empty string.
    QVERIFY(LoadWide(Texts{}) != 0);
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TestPlugin::longParameterString()
{
    QString parameters;
    // 8191 groups of four make 32764 characters, and three Z fill up to 32767. The 8191 blanks
    // separate 8192 entries, so words is 8192 and the last entry is ZZZ.
    while (parameters.size() + 4 <= 32767)
        parameters += QStringLiteral("P=1 ");
    parameters += QString(32767 - parameters.size(), u'Z');
    QCOMPARE(parameters.size(), 32767);
    const int words = int(parameters.count(u' ')) + 1;

    Texts t = Session(parameters);
    t[3] = QString(32767, u'U'); // a user of the same length
    QVERIFY(LoadBstr(t) != 0);
    QCOMPARE(gSlParams->size(), words);
    QCOMPARE(gSlParams->last(), QString(32767 - (words - 1) * 4, u'Z'));
    QCOMPARE(gStParUsu.size(), 32767);
    QVERIFY(gStParHpv.isEmpty());
    VOpUnLoadDll();

    // An odd number of quotes leaves one without a partner; the load must still succeed and show
    // nothing.
    QVERIFY(LoadWide(Session(QString(32767, u'"'))) != 0);
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TestPlugin::sessionNumberAndUser()
{
    Texts t = Session();
    t[3] = QStringLiteral("  jperez ");
    QVERIFY(LoadWide(t) != 0);
    QCOMPARE(gStCodiUsua, QStringLiteral("jperez"));
    const int32_t first = gInSessionID;
    QVERIFY(first > 0);
    VOpUnLoadDll();

    QVERIFY(LoadWide(t) != 0);
    QVERIFY(gInSessionID > 0);
    QVERIFY(gInSessionID != first);
    VOpUnLoadDll();

    // A host that runs with a number of its own gets that one.
    SessionNumbers::Request(4711);
    QVERIFY(LoadWide(t) != 0);
    // The number was taken during the load, so the request can be set back before the check.
    // QCOMPARE returns from the test when it fails, and 4711 would then carry over to later loads.
    SessionNumbers::Request(0);
    QCOMPARE(gInSessionID, 4711);
}

void TestPlugin::passwordForgottenAtUnload()
{
    QVERIFY(LoadWide(Session()) != 0);
    QCOMPARE(gStParPas, QStringLiteral("s3cr3t"));
    VOpUnLoadDll();
    QVERIFY(gStParPas.isEmpty());
    QCOMPARE(gStParUsu, QStringLiteral("ADMIN")); // the rest of the session stays
}

QTEST_MAIN(TestPlugin)
#include "tst_plugin.moc"
