/*
 * Lets the user pick a date range, preview its movements in the grid and start the export run. The
 * grid and the query button share one dataset, whose two date parameters are read from the edits
 * at query time; the run gets the same two texts directly. The run's Started and Ended signals
 * lock and release the inputs, while the Accept handler keeps the result and shows it. Components
 * must exist before FormCreate, which wires them to the data modules and the connection.
 */
#include "export/FrmNmPlSol.h"

#include "export/DtmNmPlSol.h"
#include "export/ExportRun.h"
#include "framework/Ugnproce.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/DateFormat.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Fonts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

TFrmNmPlSol *FrmNmPlSol = nullptr;

TFrmNmPlSol::TFrmNmPlSol(QObject *owner) : TFrmFormaProcesos(owner)
{
    setObjectName(QStringLiteral("FrmNmPlSol"));
    setWindowTitle(QStringLiteral("GESTION ADMON. REC. HUMANOS - Nómina - Archivo Plano Contable Solmarenta"));
    CreateComponents();
    FormCreate(this);
}

TFrmNmPlSol::~TFrmNmPlSol()
{
    // Another instance may be the one the global names, and freeing this one must not clear it.
    if (FrmNmPlSol == this)
        FrmNmPlSol = nullptr;
}

void TFrmNmPlSol::CreateComponents()
{
    QWidget *client = ScBFrmClient();
    // The layout is measured for 11-pixel text of Arial's metrics (96 dpi);
    // another font would make the labels run under the date edits. A form
    // that is never drawn (a batch run) needs no font.
    const bool drawn = Application()->WindowsDrawn();
    if (drawn)
        client->setFont(Fonts::Arial(11));

    DBGrid1 = new TDBGrid(client);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(38, 72, 579, 169);
    if (drawn)
        DBGrid1->horizontalHeader()->setFont(Fonts::Arial(11));
    DBGrid1->SetFitWidthsToContents(true);
    // The first Add switches the columns from default to customized, so the grid keeps these ten
    // fields in this order whatever else the query returns. Each starts at the default width of
    // 64, which is only a minimum once fitting is on.
    for (const char *column :
         {"COD_CONC", "COD_CUEN", "COD_CCOS", "COD_CONT", "COD_IPRO", "TIP_CONT", "COD_TERC", "VAL_TRAN", "NAT_TRAN", "OBS_ERVA"})
        DBGrid1->Columns().Add(QLatin1String(column));

    BitBtnErrores = new QPushButton(QStringLiteral("&Errores"), PnlOkCancel);
    BitBtnErrores->setObjectName(QStringLiteral("BitBtnErrores"));
    // The query button ends at 138 + 100 = 238, so 248 keeps the same 10-pixel gap as between the
    // base form's two buttons.
    BitBtnErrores->setGeometry(248, 10, 100, 32);
    BitBtnErrores->setEnabled(false);
    BitBtnErrores->setAutoDefault(true);

    VInfoAyuda = new TVInfoAyuda(this);
    VInfoAyuda->setObjectName(QStringLiteral("VInfoAyuda"));
    VInfoAyuda->move(416, VInfoAyuda->y());

    NotasValtiq->SetTituloForma(QStringLiteral("Archivo Plano Contable Solmarenta"));
    NotasValtiq->SetForma(QStringLiteral("FrmNmPlSol"));

    GrpBFueDato = new QGroupBox(QStringLiteral(" Fechas de Proceso"), client);
    GrpBFueDato->setObjectName(QStringLiteral("GrpBFueDato"));
    GrpBFueDato->setGeometry(36, 9, 280, 53);

    Label1 = new QLabel(QStringLiteral("Inicial"), GrpBFueDato);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(10, 22);
    Label1->adjustSize();
    VqFecha1 = new TVqFecha(GrpBFueDato);
    VqFecha1->setObjectName(QStringLiteral("VqFecha1"));
    VqFecha1->setGeometry(111, 19, 22, 23);
    VqFecha1->setToolTip(QStringLiteral("Fecha"));
    Label2 = new QLabel(QStringLiteral("Final"), GrpBFueDato);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(149, 22);
    Label2->adjustSize();
    VqFecha2 = new TVqFecha(GrpBFueDato);
    VqFecha2->setObjectName(QStringLiteral("VqFecha2"));
    VqFecha2->setGeometry(243, 19, 22, 23);
    VqFecha2->setToolTip(QStringLiteral("Fecha"));
    EdtFecInic = new QLineEdit(GrpBFueDato);
    EdtFecInic->setObjectName(QStringLiteral("EdtFecInic"));
    EdtFecInic->setGeometry(39, 20, 70, 22);
    EdtFecFina = new QLineEdit(GrpBFueDato);
    EdtFecFina->setObjectName(QStringLiteral("EdtFecFina"));
    EdtFecFina->setGeometry(173, 20, 70, 22);
    // Both edits share one filter, so the initial and final dates accept the same characters.
    EdtFecInic->installEventFilter(this);
    EdtFecFina->installEventFilter(this);
    VqFecha1->SetCampo(EdtFecInic);
    VqFecha2->SetCampo(EdtFecFina);

    // Tab goes through the buttons of PnlOkCancel (Errors after the base
    // form's two), the grid, then the group's two dates.
    setTabOrder(BitBtnAcepta, VQDBQbe1);
    setTabOrder(VQDBQbe1, BitBtnErrores);
    setTabOrder(BitBtnErrores, DBGrid1);
    setTabOrder(DBGrid1, EdtFecInic);
    setTabOrder(EdtFecInic, EdtFecFina);

    // The grid is anchored on every side: it keeps its distances from the
    // right and bottom edges of the scroll box's client (the Accept panel
    // below it moves with the bottom), so more rows show in a taller window.
    m_gridRightGap = ScBFrmClientDesignWidth() - (DBGrid1->x() + DBGrid1->width());
    // Measured from the design size because the layout has not settled the client's real size yet.
    // With Panel2's frame one pixel wide, the design height is 433 - 63 - 25 - 28 - 4 = 313, the
    // grid ends at 72 + 169 = 241, and the gap is 72.
    m_gridBottomGap = ScBFrmClientDesignHeight() - (DBGrid1->y() + DBGrid1->height());
    // The base constructor has already installed this form on the client; Qt keeps a single
    // registration, so each event still arrives once.
    client->installEventFilter(this);

    m_run = new TExportRun(DCOMCnction, this, this);
    // Tied to the run's signals rather than to the Accept handler, so a run started through
    // Proceso() locks the inputs too.
    connect(m_run, &TProcessRun::Started, this, [this] {
        EnableInputs(false);
        // The log it prints is cleared and written again while the run
        // works: a report then would be of a run half done.
        m_erroresAntes = BitBtnErrores->isEnabled();
        BitBtnErrores->setEnabled(false);
    });
    connect(m_run, &TProcessRun::Ended, this, [this](const TRunResult &result) {
        EnableInputs(true);
        // The Errors button follows the log, whichever way the run ended and
        // whoever started it; a failed run leaves it as it was.
        BitBtnErrores->setEnabled(result.outcome != TRunResult::Outcome::Failed ? DtmGnLibre->gBoIndErro
                                                                                 : m_erroresAntes);
    });
    VQDBQbe1->SetBusyText(TExportRun::ConsultandoText());

    VqFecha1->OnClick = [this](QObject *s) { VqFecha1Click(s); };
    VqFecha2->OnClick = [this](QObject *s) { VqFecha2Click(s); };
    VQDBQbe1->OnSetupParametros = [this] { VQDBQbe1SetupParametros(); };
    // Accept is not connected here: the base constructor does it through the virtual handler, and
    // a second connection would call that handler twice per press.
    ConnectClick(BitBtnErrores, [this](QObject *s) { BitBtnErroresClick(s); });
}

void TFrmNmPlSol::FormCreate(QObject *Sender)
{
    // Only wiring is done before the base FormCreate, which gives the connection its login;
    // opening a dataset earlier would use the connection without it.
    DtmNmPlSol->SetRemoteServer(DCOMCnction);
    DtmNmPlSol->QryConsulta = QryConsulta;
    DtsFrm->SetDataSet(DtmNmPlSol->QryNmNcmov);
    DBGrid1->SetDataSource(DtsFrm);
    VQDBQbe1->SetDataset(DtmNmPlSol->QryNmNcmov);
    gStNombProg = QStringLiteral("VNmPlsol");
    // The date is read once, so both edits start on the same day even around midnight: a one-day
    // range.
    const QString today = DateToStr(Date());
    EdtFecInic->setText(today);
    EdtFecFina->setText(today);
    TFrmFormaProcesos::FormCreate(Sender);
    DwAsignarRptPreview({DtmGnLibre, DtmNmPlSol});
}

void TFrmNmPlSol::VqFecha1Click(QObject *)
{
    // The unknown text means no date was chosen, and the edit keeps what it had.
    if (VqFecha1->TextoFecha() != TVqFecha::UnknownText())
        EdtFecInic->setText(VqFecha1->TextoFecha());
}

void TFrmNmPlSol::VqFecha2Click(QObject *)
{
    if (VqFecha2->TextoFecha() != TVqFecha::UnknownText())
        EdtFecFina->setText(VqFecha2->TextoFecha());
}

void TFrmNmPlSol::EdtFecInicKeyPress(QObject *, QChar &Key)
{
    const char16_t k = Key.unicode();
    const bool digit = k >= u'0' && k <= u'9';
    // Code 22, which Ctrl+V types, is not in the list, so that key becomes 0 like a letter does.
    const bool control = k == 3 || k == 7 || k == 8 || k == 9 || k == 13 || k == 24;
    if (!digit && !control && Key != FormatSettings().DateSeparator)
        Key = QChar(0);
}

bool TFrmNmPlSol::eventFilter(QObject *watched, QEvent *event)
{
    // There is no return here: the base filter must see the same resize to move the Accept panel.
    // If the client grows 100 pixels wider, the grid goes from 579 to 679; the floor of 0 covers a
    // client smaller than the gaps.
    if (watched == ScBFrmClient() && event->type() == QEvent::Resize)
        DBGrid1->resize(std::max(0, ScBFrmClient()->width() - DBGrid1->x() - m_gridRightGap),
                        std::max(0, ScBFrmClient()->height() - DBGrid1->y() - m_gridBottomGap));
    if ((watched == EdtFecInic || watched == EdtFecFina) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The filter is about the characters a key types. Delete types none,
        // though X11 delivers it with the text U+007F: it deletes. Select
        // all (Ctrl+A, text U+0001) selects the date to type over it.
        if (!key->text().isEmpty() && key->key() != Qt::Key_Delete && !key->matches(QKeySequence::SelectAll)) {
            // Arrows and other keys without text never get here. The handler changes only this
            // copy, so a 0 in it is the signal to swallow the event.
            QChar k = key->text()[0];
            EdtFecInicKeyPress(watched, k);
            if (k.isNull())
                return true;
        }
    }
    return TFrmFormaProcesos::eventFilter(watched, event);
}

void TFrmNmPlSol::VQDBQbe1SetupParametros()
{
    DtmNmPlSol->QryNmNcmov->ParamByName(QStringLiteral("FECINIC")).SetAsDateTime(StrToDate(EdtFecInic->text()));
    DtmNmPlSol->QryNmNcmov->ParamByName(QStringLiteral("FECFINA")).SetAsDateTime(StrToDate(EdtFecFina->text()));
}

void TFrmNmPlSol::cmbEmpresaChange(QObject *Sender)
{
    // The base call must come first: it stores the selected company in the Tag that the next line
    // reads. In the other order the previous company's set-up would be loaded. An exception from
    // the reload leaves the company unprepared, and CargarEmpresas tries again.
    TFrmFormaProcesos::cmbEmpresaChange(Sender);
    DtmGnLibre->ReConsultar(*DtmNmPlSol->QryNmNcmco, {Variant(static_cast<int32_t>(Application()->Tag()))});
}

void TFrmNmPlSol::BitBtnAceptaClick(QObject *)
{
    // The button's connection has already called CargarEmpresas, but this handler is public and
    // may be called directly; once everything is loaded the call only checks that a company is
    // selected.
    if (Procesando() || !CargarEmpresas())
        return;
    m_resultado = TRunResult();
    TRunResult result;
    try {
        result = m_run->Execute({EdtFecInic->text(), EdtFecFina->text()});
    } catch (...) {
        // Execute returned nothing, so the failure is recorded here before the exception goes on
        // to the Guard around the click.
        m_resultado.outcome = TRunResult::Outcome::Failed;
        throw;
    }
    m_resultado = result;
    gDtHorInic = m_run->gDtHorInic;
    gDtHorFina = m_run->gDtHorFina;
    // m_abandoned is tested after Execute returns because AbandonarProceso can set it while the
    // run works.
    if (result.outcome != TRunResult::Outcome::None && !m_abandoned)
        ShowOutcome(result);
}

void TFrmNmPlSol::ShowOutcome(const TRunResult &result)
{
    ShowMessage(result.fileReplaced ? result.message + QStringLiteral("\n\n") + result.Details() : result.message);
}

TProcessRun *TFrmNmPlSol::Proceso()
{
    return m_run;
}

bool TFrmNmPlSol::Procesando() const
{
    return m_run->Running();
}

void TFrmNmPlSol::AbandonarProceso()
{
    if (!Procesando())
        return;
    // Set before Cancel, so the outcome stays hidden however soon the run ends. It is never set
    // back.
    m_abandoned = true;
    m_run->Cancel();
    hide();
    setParent(nullptr);
}

void TFrmNmPlSol::EnableInputs(bool enabled)
{
    // The casts give the list one element type. Disabling Accept also stops Enter, since the base
    // keyPressEvent checks that the button is enabled; disabling the group covers both edits and
    // their calendar buttons.
    for (QWidget *w : {static_cast<QWidget *>(cmbEmpresa), static_cast<QWidget *>(GrpBFueDato),
                       static_cast<QWidget *>(VQDBQbe1), static_cast<QWidget *>(BitBtnAcepta)})
        w->setEnabled(enabled);
}

void TFrmNmPlSol::closeEvent(QCloseEvent *event)
{
    if (!Procesando()) {
        TFrmFormaProcesos::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the form, and the objects the run works on, in place.
    event->ignore();
    MessageDlg(QStringLiteral("El proceso está en curso: cancélelo en la ventana de progreso o espere a que termine "
                              "antes de cerrar."),
               TMsgDlgType::Warning, TMsgDlgButtons::Ok);
}

void TFrmNmPlSol::BitBtnErroresClick(QObject *)
{
    // Filled again on each press, because the company may have changed since the last report.
    DtmGnLibre->gSmCodigoEmpresa = static_cast<int16_t>(Application()->Tag());
    DtmGnLibre->gStCodProg = gStNombProg;
    DtmGnLibre->gStCodUsua = gStCodiUsua;
    DtmGnLibre->gStTituloRpt = QStringLiteral("Archivo Plano Contable Solmarenta");
    DtmGnLibre->gStRptDefinicion = QStringLiteral("Log de Inconsistencias ");
    DtmGnLibre->GenerarRptError(gInSessionID, QryGnEmpre, false);
}

QString TFrmNmPlSol::CodiUsua() const
{
    return gStCodiUsua;
}

QString TFrmNmPlSol::getNomProg() const
{
    return gStNombProg;
}
