#pragma once

#include "framework/DBGrid.h"
#include "framework/FrmFormaProcesos.h"
#include "framework/VInfoAyuda.h"
#include "framework/VqFecha.h"
#include "platform/DateTime.h"

class QCloseEvent;
class QGroupBox;
class TExportRun;
class QLabel;
class QLineEdit;
class QPushButton;

// The window of the module: the user enters the initial and final processing
// dates, may look at the movements of the range in the grid, and presses
// Accept to write the accounting flat file; Errors prints the run's log.
class TFrmNmPlSol : public TFrmFormaProcesos
{
    Q_OBJECT
public:
    explicit TFrmNmPlSol(QObject *owner = nullptr);
    ~TFrmNmPlSol() override;

    // Handlers.
    void FormCreate(QObject *Sender) override;
    void VqFecha1Click(QObject *Sender);
    void VqFecha2Click(QObject *Sender);
    void VQDBQbe1SetupParametros();
    void BitBtnAceptaClick(QObject *Sender) override;
    void BitBtnErroresClick(QObject *Sender);
    void cmbEmpresaChange(QObject *Sender) override;
    // Lets through digits, the date separator and the editing control codes
    // (copy, bell, backspace, tab, enter, cut); any other key becomes 0.
    void EdtFecInicKeyPress(QObject *Sender, QChar &Key);

    QString CodiUsua() const;
    QString getNomProg() const;

    TProcessRun *Proceso() override;
    bool Procesando() const;
    // The module is going away while a run is in progress: the run is
    // cancelled, its outcome is not shown, and the form leaves the host's
    // window, so that whatever the host does with that window the run ends
    // on objects that still exist.
    void AbandonarProceso();

    TDateTime gDtHorInic = 0;
    TDateTime gDtHorFina = 0;

    TDBGrid *DBGrid1 = nullptr;
    QPushButton *BitBtnErrores = nullptr;
    TVInfoAyuda *VInfoAyuda = nullptr;
    QGroupBox *GrpBFueDato = nullptr;
    QLabel *Label1 = nullptr;
    TVqFecha *VqFecha1 = nullptr;
    QLabel *Label2 = nullptr;
    TVqFecha *VqFecha2 = nullptr;
    QLineEdit *EdtFecInic = nullptr;
    QLineEdit *EdtFecFina = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Refused, with a message, while a run is in progress.
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateComponents();
    // While a run works, what would change it is disabled: the company, the
    // dates, Consultar and Accept (the Errors button goes with the run).
    void EnableInputs(bool enabled);
    void ShowOutcome(const TRunResult &result);

    TExportRun *m_run = nullptr;
    bool m_abandoned = false;
    // Whether the Errors button was enabled when the run started.
    bool m_erroresAntes = false;
    int m_gridRightGap = 0;
    int m_gridBottomGap = 0;
};

// The module-wide reference to the instance created at load; cleared when
// that instance is freed.
extern TFrmNmPlSol *FrmNmPlSol;
