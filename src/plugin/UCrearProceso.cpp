#include "plugin/UCrearProceso.h"

#include "export/DtmNmPlSol.h"
#include "export/FrmNmPlSol.h"
#include "framework/Ugnproce.h"
#include "framework/WindowHandles.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/Bstr.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"
#include "platform/Trim.h"
#include "plugin/SepararParametros.h"

#include <QPointer>
#include <QTimer>

#ifndef CNMPLSOL_PUBLIC_KEY_TOKEN
#error "CNMPLSOL_PUBLIC_KEY_TOKEN (16 lowercase hexadecimal characters) is set by the build"
#endif
#define CNMPLSOL_WIDEN2(text) u##text
#define CNMPLSOL_WIDEN(text) CNMPLSOL_WIDEN2(text)

namespace {

constexpr char16_t kServerGuid[] = u"{C996C238-3C8E-4DBD-89A3-779921F4C6B9}";
constexpr char16_t kServerName[] = u"VNmPlSol.VNmPlSolDmr";
constexpr char16_t kServerGuidNet[] = u"{70B82B67-9BE3-4DFB-9092-781DFC626715}";
constexpr char16_t kServerNameNet[] = u"VNmPlSolBD.VNmPlSol";
constexpr char16_t kPublicKeyToken[] = CNMPLSOL_WIDEN(CNMPLSOL_PUBLIC_KEY_TOKEN);
static_assert(sizeof(kPublicKeyToken) / sizeof(char16_t) == 17, "the public key token has 16 characters");

// The unit's own reference to the form; the resize calls act on it.
QPointer<TFrmNmPlSol> g_form;
uint32_t g_handle = 0;
// An unload asked for while a run was in progress, done once it has ended.
bool g_unloadPending = false;

QString Text(const char16_t *constant)
{
    return QString::fromUtf16(constant);
}

// "version;date": the text before the first ';' and the text after it up to
// a second ';'. Without a ';' the whole text is the version and the date is
// empty.
void StoreVersion(const QString &versionDate)
{
    const qsizetype first = versionDate.indexOf(u';');
    if (first < 0) {
        gStVersionCliente = versionDate;
        gStFechaCliente.clear();
        return;
    }
    gStVersionCliente = versionDate.left(first);
    const qsizetype second = versionDate.indexOf(u';', first + 1);
    gStFechaCliente = second < 0 ? versionDate.mid(first + 1) : versionDate.mid(first + 1, second - first - 1);
}

void StoreSession(const UCrearProceso::LoadArguments &a)
{
    // Arguments 4 to 8, then 3, then the split of 8, then 2.
    gStParSrv = a[2];
    gStParUsu = a[3];
    gStParPas = a[4];
    gStParEmp = a[5];
    gStParHpv = a[6];
    gStAliasCnx = a[1];
    if (!Trim(gStParHpv).isEmpty())
        SepararParametros(gStParHpv);
    gStProtocolo = a[0];
    gStServerGUID = Text(kServerGuid);
    gStServerName = Text(kServerName);
    gStServerGUIDNet = Text(kServerGuidNet);
    gStServerNameNet = Text(kServerNameNet);
    gStPublicKeyToken = Text(kPublicKeyToken);
    StoreVersion(a[7]);
}

// Frees what the load created, last created first.
void FreeInstances()
{
    if (g_form) {
        g_form->close();
        delete g_form.data();
    }
    g_form = nullptr;
    FrmNmPlSol = nullptr;
    g_handle = 0;
    delete DtmNmPlSol;
    DtmNmPlSol = nullptr;
    delete DtmGnLibre;
    DtmGnLibre = nullptr;
}

} // namespace

namespace UCrearProceso {

bool Loaded()
{
    return !g_form.isNull();
}

TFrmNmPlSol *Form()
{
    return g_form.data();
}

uint32_t Load(const LoadArguments &args)
{
    if (Loaded())
        return g_handle;
    TApplication *app = Application();
    StoreSession(args);
    try {
        // A malformed regional setting stops the load here, before any
        // date or amount is written under settings it does not mean.
        FormatSettings();
        DtmGnLibre = new TDtmGnLibre(app);
        DtmNmPlSol = new TDtmNmPlSol(app);
        FrmNmPlSol = new TFrmNmPlSol(app);
        g_form = FrmNmPlSol;
        g_handle = WindowHandles::Register(g_form.data());
    } catch (...) {
        FreeInstances();
        throw;
    }
    return g_handle;
}

void Unload()
{
    if (TFrmNmPlSol *form = g_form.data(); form && form->Procesando()) {
        // The call comes from inside the run: the progress window lets
        // waiting messages through, and a host that unloads on its own close
        // event gets here in the middle of a line. Nothing can be freed under
        // the run; it is cancelled, and the unload is done when the run has
        // let go of everything and its caller has returned.
        if (!g_unloadPending) {
            g_unloadPending = true;
            QObject::connect(
                form->Proceso(), &TProcessRun::Ended, Application(),
                [] { QTimer::singleShot(0, Application(), [] { Unload(); }); }, Qt::SingleShotConnection);
        }
        form->AbandonarProceso();
        return;
    }
    g_unloadPending = false;
    FreeInstances();
    ForgetSessionPassword();
}

void CambiarAltura(int32_t height)
{
    if (g_form)
        g_form->CambiarAltura(height);
}

void CambiarTamano(int32_t width, int32_t height)
{
    if (g_form)
        g_form->CambiarTamano(width, height);
}

void CambiarTamanoW(const QString &width, const QString &height)
{
    const int32_t w = StrToInt(width);
    const int32_t h = StrToInt(height);
    CambiarTamano(w, h);
}

const char16_t *ServerGuidNet()
{
    return kServerGuidNet;
}

const char16_t *ServerNameNet()
{
    return kServerNameNet;
}

const char16_t *ServerPublicKeyToken()
{
    return kPublicKeyToken;
}

} // namespace UCrearProceso

// ---------------------------------------------------------------- the C boundary
//
// Nothing escapes an export: a failure is shown by the application object and
// the call returns (a failed load answers 0).

namespace {

template <class Work> void Guarded(Work &&work) noexcept
{
    try {
        Application()->Guard(std::forward<Work>(work));
    } catch (...) {
        // The application object could not be had (out of memory): nothing
        // can be shown, and nothing may escape.
    }
}

void StoreBstr(BSTR *result, const char16_t *text)
{
    if (!result)
        return;
    SysFreeString(*result);
    *result = nullptr;
    *result = SysAllocString(text);
}

const char16_t *StoreWide(const char16_t **out, const char16_t *text)
{
    if (out)
        *out = text;
    return text;
}

} // namespace

extern "C" {

CNMPLSOL_API uint32_t VOpLoadDll(uint32_t, BSTR protocol, BSTR alias, BSTR server, BSTR user, BSTR password, BSTR company,
                                 BSTR parameters, BSTR versionDate)
{
    uint32_t handle = 0;
    Guarded([&] {
        // Each text is copied on entry.
        const UCrearProceso::LoadArguments args{BstrToQString(protocol),   BstrToQString(alias),      BstrToQString(server),
                                                BstrToQString(user),       BstrToQString(password),   BstrToQString(company),
                                                BstrToQString(parameters), BstrToQString(versionDate)};
        handle = UCrearProceso::Load(args);
    });
    return handle;
}

CNMPLSOL_API uint32_t VOpLoadDllW(uint32_t, const char16_t *protocol, const char16_t *alias, const char16_t *server,
                                  const char16_t *user, const char16_t *password, const char16_t *company,
                                  const char16_t *parameters, const char16_t *versionDate)
{
    uint32_t handle = 0;
    Guarded([&] {
        const UCrearProceso::LoadArguments args{WideToQString(protocol),   WideToQString(alias),      WideToQString(server),
                                                WideToQString(user),       WideToQString(password),   WideToQString(company),
                                                WideToQString(parameters), WideToQString(versionDate)};
        handle = UCrearProceso::Load(args);
    });
    return handle;
}

CNMPLSOL_API void VOpUnLoadDll(void)
{
    Guarded([] { UCrearProceso::Unload(); });
}

CNMPLSOL_API void CambiarAltura(int32_t height)
{
    Guarded([&] { UCrearProceso::CambiarAltura(height); });
}

CNMPLSOL_API void CambiarTamano(int32_t width, int32_t height)
{
    Guarded([&] { UCrearProceso::CambiarTamano(width, height); });
}

CNMPLSOL_API void CambiarTamanoW(const char16_t *width, const char16_t *height)
{
    Guarded([&] { UCrearProceso::CambiarTamanoW(WideToQString(width), WideToQString(height)); });
}

CNMPLSOL_API void getServerGuidNet(BSTR *result)
{
    StoreBstr(result, kServerGuidNet);
}

CNMPLSOL_API void getServerNameNet(BSTR *result)
{
    StoreBstr(result, kServerNameNet);
}

CNMPLSOL_API void getServerPublicT(BSTR *result)
{
    StoreBstr(result, kPublicKeyToken);
}

CNMPLSOL_API const char16_t *getServerGuidNetW(const char16_t **out)
{
    return StoreWide(out, kServerGuidNet);
}

CNMPLSOL_API const char16_t *getServerNameNetW(const char16_t **out)
{
    return StoreWide(out, kServerNameNet);
}

CNMPLSOL_API const char16_t *getServerPublicTW(const char16_t **out)
{
    return StoreWide(out, kPublicKeyToken);
}

} // extern "C"
