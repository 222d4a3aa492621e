#include "export/ExportRun.h"

#include "export/DtmNmPlSol.h"
#include "framework/BusyState.h"
#include "framework/SDCOMConnection.h"
#include "framework/Ugnproce.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "progress/FrmProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

QString CancelledText(bool hadPrevious)
{
    return hadPrevious ? QStringLiteral("Proceso cancelado por el usuario: no se generó el archivo plano; se conserva el anterior.")
                       : QStringLiteral("Proceso cancelado por el usuario: no se generó el archivo plano.");
}

QString NoMovementsText(TDateTime from, TDateTime to, bool hadPrevious)
{
    return QStringLiteral("No hay movimientos entre el %1 y el %2: %3")
        .arg(DateToStr(from), DateToStr(to),
             hadPrevious ? QStringLiteral("no se generó el archivo plano; se conserva el anterior.")
                         : QStringLiteral("el archivo plano quedó vacío."));
}

} // namespace

TExportRun::TExportRun(SDCOMConnection *connection, QWidget *window, QObject *parent)
    : TProcessRun(parent), m_connection(connection), m_window(window)
{
    setObjectName(QStringLiteral("ExportRun"));
}

TExportRun::~TExportRun()
{
    Abandon();
}

void TExportRun::Cancel()
{
    if (!m_running)
        return;
    m_cancelRequested = true;
    if (TFrmProgress *progress = m_progress.data())
        progress->gBoCancel = true;
}

bool TExportRun::CancelRequested()
{
    if (const TFrmProgress *progress = m_progress.data(); progress && progress->gBoCancel)
        m_cancelRequested = true;
    return m_cancelRequested;
}

TRunResult TExportRun::Execute(const TRunRequest &request)
{
    // Accept pressed again while the progress window lets clicks through
    // must not start a run inside the running one.
    if (m_running)
        return TRunResult();
    // Nothing has happened yet when the dates are refused.
    LeerFechas(request);

    m_running = true;
    m_cancelRequested = false;
    emit Started();
    TRunResult result;
    try {
        Consultar();
        const QString path = TDtmNmPlSol::RutaArchivoPlano(DtmNmPlSol->gDtFecFina);
        DtmNmPlSol->gStArchivoDeDatos = path;
        const bool hadPrevious = QFileInfo::exists(path);
        if (CancelRequested()) {
            // Cancelled while the movements were read: no file, no log.
            CloseProgress();
            result = Result(TRunResult::Outcome::Cancelled, false, hadPrevious);
        } else {
            IniciarVariables();
            DtmNmPlSol->Procesar();
            const bool cancelled = CancelRequested();
            const bool empty = DtmNmPlSol->QryData->RecordCount() == 0;
            // A file of before is never replaced by a cancelled run's part
            // nor by the empty file of a range without movements.
            const bool keepPrevious = cancelled || (empty && hadPrevious);
            CerrarVariables(keepPrevious);
            const TRunResult::Outcome outcome = cancelled ? TRunResult::Outcome::Cancelled
                                                : empty   ? TRunResult::Outcome::NoMovements
                                                : DtmGnLibre->gBoIndErro ? TRunResult::Outcome::WithErrors
                                                                         : TRunResult::Outcome::Success;
            result = Result(outcome, !keepPrevious, hadPrevious);
        }
    } catch (...) {
        Abandon();
        m_running = false;
        TRunResult failed;
        failed.outcome = TRunResult::Outcome::Failed;
        emit Ended(failed);
        throw;
    }
    m_running = false;
    emit Ended(result);
    return result;
}

void TExportRun::LeerFechas(const TRunRequest &request)
{
    TDateTime from = 0, to = 0;
    try {
        from = StrToDate(request.from);
    } catch (const std::exception &) {
        throw EConvertError(QStringLiteral("Formato de Fecha Inicial no Válido"));
    }
    try {
        to = StrToDate(request.to);
    } catch (const std::exception &) {
        throw EConvertError(QStringLiteral("Formato de Fecha Final no Válido"));
    }
    // Such a range selects no movement; run, it would put an empty file in
    // the place of the month's.
    if (from > to)
        throw Exception(QStringLiteral("La Fecha Inicial (%1) es posterior a la Fecha Final (%2). "
                                       "Corrija las fechas de proceso y vuelva a intentarlo.")
                            .arg(DateToStr(from), DateToStr(to)));
    DtmNmPlSol->gDtFecInic = from;
    DtmNmPlSol->gDtFecFina = to;
}

void TExportRun::Consultar()
{
    // The window is on screen, busy, while the server groups the movements,
    // which on a large month takes seconds; it counts once the groups are in.
    auto *progress = new TFrmProgress(m_window ? static_cast<QObject *>(m_window.data()) : Application());
    FrmProgress = progress;
    m_progress = progress;
    progress->Indeterminado(ConsultandoText());
    {
        const TBusyState busy;
        DtmNmPlSol->GenerarQueryDatos();
    }
    // A Cancel pressed during the wait is seen before the count starts
    // (Inicializar clears the window's flag and shows it again).
    Application()->ProcessMessages();
    progress = m_progress.data();
    if (CancelRequested() || !progress)
        return;
    progress->Inicializar(DtmNmPlSol->QryData->RecordCount());
    // A cancel asked for while Inicializar let messages through.
    if (m_cancelRequested)
        progress->gBoCancel = true;
}

void TExportRun::IniciarVariables()
{
    const QString &path = DtmNmPlSol->gStArchivoDeDatos;
    Folders::ForceDirectories(QFileInfo(path).absolutePath(), QStringLiteral("del archivo plano"));
    // Two runs of one month at once would mix their lines in one file: the
    // second stops here, before it writes anything or clears any log.
    if (!m_flatFileLock.TryLock(path))
        throw EInOutError(QStringLiteral("El archivo plano '%1' lo está generando otro proceso en este momento. "
                                         "Espere a que termine y vuelva a intentarlo.")
                              .arg(QDir::toNativeSeparators(path)));
    // The run writes beside the file; the file of the last run stays whole
    // until this one ends and, if it is to, takes its place.
    DtmNmPlSol->gTxArcData.Assign(path);
    DtmNmPlSol->gTxArcData.RewriteReplacing();

    DtmGnLibre->InicLog();
    SDCOMConnection *connection = m_connection.data();
    if (!connection)
        throw Exception(QStringLiteral("The export has no connection to its application server"));
    DtmGnLibre->LimpiarLogErrores(connection, static_cast<int16_t>(Application()->Tag()), gInSessionID, gStCodiUsua,
                                  gStNombProg);
    gDtHorInic = connection->Call(QStringLiteral("BuscarFechaServidor")).AsDate();
}

void TExportRun::CerrarVariables(bool keepPrevious)
{
    DtmGnLibre->CerrarLog(gDtHorInic, gDtHorFina);
    if (keepPrevious)
        DtmNmPlSol->gTxArcData.CloseQuietly();
    else
        DtmNmPlSol->gTxArcData.Close();
    m_flatFileLock.Unlock();
    CloseProgress();
}

void TExportRun::CloseProgress() noexcept
{
    if (!m_progress)
        return;
    m_progress->Finalizar();
    delete m_progress.data();
}

void TExportRun::Abandon() noexcept
{
    if (DtmNmPlSol)
        DtmNmPlSol->gTxArcData.CloseQuietly();
    m_flatFileLock.Unlock();
    if (m_progress) {
        m_progress->hide();
        delete m_progress.data();
    }
}

TRunResult TExportRun::Result(TRunResult::Outcome outcome, bool fileReplaced, bool hadPrevious) const
{
    TRunResult r;
    r.outcome = outcome;
    r.file = DtmNmPlSol->gStArchivoDeDatos;
    r.fileReplaced = fileReplaced;
    switch (outcome) {
    case TRunResult::Outcome::Success: r.message = QStringLiteral("Proceso Terminado Exitosamente"); break;
    case TRunResult::Outcome::WithErrors:
        r.message = QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");
        break;
    case TRunResult::Outcome::Cancelled: r.message = CancelledText(hadPrevious); break;
    case TRunResult::Outcome::NoMovements:
        r.message = NoMovementsText(DtmNmPlSol->gDtFecInic, DtmNmPlSol->gDtFecFina, hadPrevious);
        break;
    case TRunResult::Outcome::None:
    case TRunResult::Outcome::Failed: break;
    }
    if (fileReplaced) {
        const TDtmNmPlSol::Tally &written = DtmNmPlSol->Written();
        r.linesWritten = written.lines;
        r.groupsRefused = written.refused;
        r.debitCents = written.debitCents;
        r.creditCents = written.creditCents;
    }
    return r;
}
