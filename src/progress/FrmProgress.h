#pragma once

#include "progress/ProgressBar.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class QLabel;
class QPushButton;

// The small modeless window a long process shows while it works: a title
// line, a detail line, a bar with its 'position/maximum ' count, and Cancel.
// The process steps it once per record and reads gBoCancel between records.
//
// Every call keeps the members exact. The labels are written only when the
// window can next be painted (a round of waiting messages, the end of the
// run), and those rounds are rate-limited, so a run of many thousands of
// records is not dominated by labels nobody could see.
class TFrmProgress : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int ProgressBarPosition READ ProgressBarPosition WRITE AsignarProgressBarPosition)
    Q_PROPERTY(int ProgressBarMax READ ProgressBarMax WRITE AsignarProgressBarMax)
    Q_PROPERTY(QString TituloProgreso READ TituloProgreso WRITE AsignarTituloProgreso)
    Q_PROPERTY(QString MensajeProgreso READ MensajeProgreso WRITE AsignarMensajeProgreso)

public:
    // `owner` frees the window with itself: a widget becomes its parent; any
    // other object (the application object) deletes it when destroyed.
    explicit TFrmProgress(QObject *owner = nullptr);
    ~TFrmProgress() override;

    // Components, in declaration order; their object names are these names.
    TProgressBar *ProgressBar1 = nullptr;
    QLabel *lblSubMensaje = nullptr;
    QLabel *lblMensaje = nullptr;
    QPushButton *BtnCancel = nullptr;
    QLabel *LblRelacion = nullptr;
    QLabel *ImgLogo = nullptr;

    // Set when the user confirms cancellation; read by the processing loop.
    bool gBoCancel = false;
    // Whether an animation is active; always false here.
    bool gBoActiveAvi = false;

    qint32 ProgressBarPosition() const { return FProgressBarPosition; }
    qint32 ProgressBarMax() const { return FProgressBarMax; }
    QString TituloProgreso() const { return FTituloProgreso; }
    QString MensajeProgreso() const { return FMensajeProgreso; }

    void AsignarProgressBarPosition(qint32 pInPosicion);
    void AsignarProgressBarMax(qint32 pInMaximo);
    void AsignarTituloProgreso(const QString &pStTitulo);
    void AsignarMensajeProgreso(const QString &pStMensaje);

    // Starts (or restarts in place) a run of `pInMaximo` steps and shows the window.
    void Inicializar(const QString &pStTitulo, qint32 pInMaximo);
    void Inicializar(qint32 pInMaximo);
    void Inicializar(const QString &pStProcNomb, const QString &pStTitulo, qint32 pInMaximo);
    // Shows the window at once with `pStTitulo` and a busy bar, for work
    // whose number of steps is not known yet; Inicializar then starts the
    // count in the same window.
    void Indeterminado(const QString &pStTitulo);
    // Shows the text in the title line as given, blanks included.
    void Titulo(const QString &pStTitulo);
    void Estado(const QString &pStMensage);
    void Estado(const QString &pStMensage, qint32 pSmConteo);
    // `pSmConteo` steps out of `pSmTotal` (a total of 0 keeps the maximum in force).
    void Estado(const QString &pStMensage, qint32 pSmConteo, qint32 pSmTotal);
    // Shows the record now current and advances the bar by one.
    void Siguiente(const QString &pStMensage);
    // Hides the window; the owner frees it.
    void Finalizar();
    void CopiarArchivoAVI();

    // Milliseconds between two rounds of waiting messages during a run.
    static constexpr int kPumpIntervalMs = 30;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape must not hide the window: only Cancel and Finalizar do.
    void reject() override;

private:
    void FormCreate();
    void FormShow();
    void BtnCancelClick();

    void CreateComponents();
    // The message stored and marked for showing, without a round of messages.
    void SetMessage(const QString &pStMensaje);
    void RefreshRatio();
    // The detail line and the ratio no longer show the state: they are
    // written before the window is next painted.
    void MarkViewStale();
    void ShowState();
    void CenterOnScreen();
    void CloseWindow();
    // Lets waiting window messages run, the labels brought up to date first;
    // unless `force`, at most once per kPumpIntervalMs.
    void PumpMessages(bool force = false);
    // Lets the window be exposed and painted, for at most kExposeWaitMs.
    void WaitUntilPainted();
    static constexpr int kExposeWaitMs = 500;

    qint32 FProgressBarPosition = 0;
    qint32 FProgressBarMax = 0;
    // The ratio label's "/maximum " part, "position/maximum " in all,
    // written when the maximum is set rather than at every step.
    QString m_ratioMaximumText = QStringLiteral("/0 ");
    QString FTituloProgreso;
    QString FMensajeProgreso;
    // What the detail line is to show: the message, or nothing after a start.
    QString m_detailText;
    bool m_viewStale = false;
    // Whether a call of ShowState waits among the posted events, for an
    // event loop that runs outside this window's own rounds.
    bool m_showQueued = false;

    QElapsedTimer m_pumpClock;
    // Between Indeterminado and Inicializar: a busy bar, and no ratio.
    bool m_undetermined = false;
    bool m_closeAllowed = false;
};

// The module-wide reference to the window of the run in progress.
extern TFrmProgress *FrmProgress;
