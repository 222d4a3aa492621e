#pragma once

#include "framework/DBGrid.h"
#include "framework/FrmFormaProcesos.h"
#include "framework/VInfoAyuda.h"
#include "framework/VqFecha.h"
#include "platform/DateTime.h"
#include "platform/FileNameLock.h"

class QGroupBox;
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

    // The steps before and after the processing loop.
    void IniciarVariables();
    void CerrarVariables();

    QString CodiUsua() const;
    QString getNomProg() const;

    bool Procesando() const { return m_running; }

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

private:
    void CreateComponents();
    // Locks the flat file's name and starts writing the run beside it.
    void CrearArchivoPlano(const QString &path);
    // After a failure half-way: the file and the progress window go.
    void AbandonRun() noexcept;

    bool m_running = false;
    TFileNameLock m_flatFileLock;
    int m_gridRightGap = 0;
    int m_gridBottomGap = 0;
};

// The module-wide reference to the instance created at load; cleared when
// that instance is freed.
extern TFrmNmPlSol *FrmNmPlSol;
