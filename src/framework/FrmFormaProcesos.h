#pragma once

#include "framework/DataSource.h"
#include "framework/ProcessRun.h"
#include "framework/RunResult.h"
#include "framework/SClientDataSet.h"
#include "framework/SDCOMConnection.h"
#include "framework/VNotas.h"
#include "framework/VQDBQbe.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

// The base of every process form: header with the suite's logo, the form's
// note and the company selector; a scroll box where the derived form puts its
// own controls; the Accept and query buttons; a status line. It carries the
// connection to the module's application server and the company dataset.
//
// Creation: the constructor builds the components; the derived form's
// constructor runs its own FormCreate, which calls this FormCreate after its
// own settings. Nothing here touches the server at creation: the company
// selector is filled the first time the form is shown, or when Accept is
// first pressed, or when a host calls CargarEmpresas (a batch run), so a host
// can load the module without a database and an unreachable server is
// reported through the dialogs service, not by a failed load.
//
// Every handler runs guarded: a failure is shown by the application object
// and the form stays usable.
class TFrmFormaProcesos : public QWidget
{
    Q_OBJECT
public:
    // `owner` frees the form with itself: a widget becomes its parent; any
    // other object (the application object) deletes it when destroyed.
    explicit TFrmFormaProcesos(QObject *owner = nullptr);
    ~TFrmFormaProcesos() override;

    // The base creation step: user code and session number of the session,
    // the connection's login, the company in use from the session.
    virtual void FormCreate(QObject *Sender);
    // Records the data modules that hold the form's report components, as
    // the suite's forms do; only RptPreviewHolders reads the list back.
    void DwAsignarRptPreview(const QList<QObject *> &holders);
    QList<QObject *> RptPreviewHolders() const;

    // Handler of the company selector: stores the selected company's code in
    // the application object's Tag. A derived handler calls this first.
    virtual void cmbEmpresaChange(QObject *Sender);
    // Handler of BitBtnAcepta; the base form binds the button to it (a
    // derived form overrides it and does not connect the button again). The
    // company selector is filled first when it is not yet.
    virtual void BitBtnAceptaClick(QObject *Sender);

    // Fills the company selector from QryGnEmpre, puts it on the session's
    // company and runs the change handler for it; once filled, it is not
    // read again. A failure is shown; after a login the server refused, the
    // password is asked again (AskPassword of the dialogs service) and the
    // companies read with it. The answer says whether a company is
    // in use: when the session's company is not in the master, none is
    // selected, "La Empresa N no Existe en Maestro de Empresas" is shown
    // and every later call says so again until the user picks one.
    bool CargarEmpresas();
    bool EmpresasCargadas() const { return m_empresasCargadas; }

    // What the last run did; a derived form fills it where its run ends.
    const TRunResult &UltimoResultado() const { return m_resultado; }
    // The form's run, which Accept starts and a host without a window
    // starts itself; none on a form without a process.
    virtual TProcessRun *Proceso() { return nullptr; }

    // Sizes of the embedded form: the height alone, or width and height.
    // Values are kept within what a window can take.
    void CambiarAltura(int32_t altura);
    void CambiarTamano(int32_t ancho, int32_t alto);

    // Connects a button's click to a handler of the form, guarded.
    void ConnectClick(QAbstractButton *button, std::function<void(QObject *Sender)> handler);

    // Where a derived form puts its controls (the client area of ScBFrm).
    QWidget *ScBFrmClient() const { return m_scBFrmClient; }
    // The width of that client when the form has its design size: the
    // width its controls are placed in, from whose right edge a control
    // anchored to the right keeps its distance.
    int ScBFrmClientDesignWidth() const;
    // Its height then: a control anchored to the bottom keeps its distance
    // from the bottom edge.
    int ScBFrmClientDesignHeight() const;

    // Components, by their object names.
    QFrame *PnlFrmPrncpal = nullptr;
    QFrame *Panel2 = nullptr;
    QScrollArea *ScBFrm = nullptr;
    QFrame *Panel3 = nullptr;
    QFrame *PnlStatus = nullptr;
    QFrame *GridPanel1 = nullptr;
    QFrame *PnlMenu = nullptr;
    QFrame *PnlValtiq = nullptr;
    QLabel *ImgValtiq = nullptr;
    TVNotas *NotasValtiq = nullptr;
    QFrame *PnlOkCancel = nullptr;
    QPushButton *BitBtnAcepta = nullptr;
    TVQDBQbe *VQDBQbe1 = nullptr;
    QComboBox *cmbEmpresa = nullptr;
    QLabel *LblEmpresa = nullptr;
    QLabel *LblStatus = nullptr;
    TDataSource *DtsFrm = nullptr;
    SDCOMConnection *DCOMCnction = nullptr;
    SClientDataSet *QryConsulta = nullptr;
    SClientDataSet *QryGnEmpre = nullptr;

    static constexpr const char *ServerProgId = "VNmPlSol.VNmPlSolDmr";

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    TRunResult m_resultado;

private:
    void BuildHeader();
    void BuildBody();
    void BuildStatus();
    void BuildComponents();
    bool FillCompaniesAskingForThePassword();
    void FillCompanies();
    void RequireCompany() const;
    void CompanyIndexChanged();
    // Runs cmbEmpresaChange for the selected company; false, its error
    // shown, when the company's set-up did not load.
    bool PrepararEmpresa();
    void UpdateStatus();

    QWidget *m_scBFrmClient = nullptr;
    QList<QPointer<QObject>> m_rptHolders;
    bool m_empresasCargadas = false;
    // The selected company's set-up loaded (cmbEmpresaChange succeeded).
    bool m_empresaPreparada = false;
    bool m_cargaPendiente = false;
    int m_okCancelBottomGap = 0;
};
