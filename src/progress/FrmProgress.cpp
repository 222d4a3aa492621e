#include "progress/FrmProgress.h"

#include "platform/Trim.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "progress/ProgressBar.h"
#include "progress/ProgressLogo.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QThread>
#include <QWindow>

#include <limits>

TFrmProgress *FrmProgress = nullptr;

namespace {

constexpr int kClientWidth = 585;
constexpr int kClientHeight = 98;
constexpr int kFontPixels = 11;
constexpr int kLabelHeight = 13;
constexpr int kRatioRightEdge = 576;
constexpr int kRatioWidth = 160;

QLabel *MakeLabel(QWidget *parent, const char *name, const QRect &geometry, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Record texts are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setGeometry(geometry);
    return label;
}

} // namespace

TFrmProgress::TFrmProgress(QObject *owner)
    : QDialog(qobject_cast<QWidget *>(owner), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // A window cannot have a non-widget parent; it follows such an owner
    // (the application object) by being deleted with it.
    if (owner && !parentWidget())
        connect(owner, &QObject::destroyed, this, [this] { delete this; });

    setObjectName(QStringLiteral("FrmProgress"));
    setModal(false);
    setWindowTitle(QStringLiteral("Estado de proceso: "));
    setSizeGripEnabled(false);
    setFixedSize(kClientWidth, kClientHeight);

    QFont f = font();
    f.setPixelSize(kFontPixels);
    setFont(f);
    // Face colour of buttons as the background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    CreateComponents();
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmProgress::BtnCancelClick);

    FormCreate();
}

TFrmProgress::~TFrmProgress()
{
    if (FrmProgress == this)
        FrmProgress = nullptr;
}

void TFrmProgress::CreateComponents()
{
    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(160, 40, 417, 14);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);

    lblSubMensaje = MakeLabel(this, "lblSubMensaje", QRect(160, 24, 417, kLabelHeight), Qt::AlignLeft);
    lblMensaje = MakeLabel(this, "lblMensaje", QRect(160, 8, 417, kLabelHeight), Qt::AlignLeft);

    BtnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(328, 64, 89, 28);
    // The standard icon carries its own disabled state.
    BtnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton, nullptr, BtnCancel));

    LblRelacion =
        MakeLabel(this, "LblRelacion", QRect(kRatioRightEdge - kRatioWidth, 8, kRatioWidth, kLabelHeight), Qt::AlignRight);

    ImgLogo = new QLabel(this);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    const QPixmap logo = SuiteLogoPixmap();
    ImgLogo->setPixmap(logo);
    ImgLogo->setGeometry(8, 24, logo.width(), logo.height());

    setTabOrder(ProgressBar1, BtnCancel);
}

// ---------------------------------------------------------------- writers

void TFrmProgress::AsignarProgressBarPosition(qint32 pInPosicion)
{
    FProgressBarPosition = pInPosicion;
    // The bar keeps its position between 0 and its maximum.
    ProgressBar1->setValue(qBound(0, pInPosicion, ProgressBar1->maximum()));
    MarkViewStale();
}

void TFrmProgress::AsignarProgressBarMax(qint32 pInMaximo)
{
    FProgressBarMax = pInMaximo;
    // The bar's range always starts at 0; a position beyond a lowered
    // maximum moves down to it rather than being lost.
    const int maximum = qMax(0, pInMaximo);
    const int position = qBound(0, ProgressBar1->value(), maximum);
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(position);
    m_ratioMaximumText = u'/' + QString::number(maximum) + u' ';
    MarkViewStale();
}

void TFrmProgress::AsignarTituloProgreso(const QString &pStTitulo)
{
    FTituloProgreso = Trim(pStTitulo);
    setWindowTitle(FTituloProgreso);
}

void TFrmProgress::AsignarMensajeProgreso(const QString &pStMensaje)
{
    SetMessage(pStMensaje);
    PumpMessages();
}

void TFrmProgress::SetMessage(const QString &pStMensaje)
{
    FMensajeProgreso = Trim(pStMensaje);
    m_detailText = FMensajeProgreso;
    MarkViewStale();
}

void TFrmProgress::RefreshRatio()
{
    if (m_undetermined) {
        LblRelacion->clear();
        return;
    }
    LblRelacion->setText(QString::number(qMin(ProgressBar1->value(), ProgressBar1->maximum())) + m_ratioMaximumText);
}

void TFrmProgress::MarkViewStale()
{
    m_viewStale = true;
    if (m_showQueued)
        return;
    // Any event loop (a message box, the host's, the caller's own round)
    // paints the labels as they stand, so it writes them first.
    m_showQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_showQueued = false;
            ShowState();
        },
        Qt::QueuedConnection);
}

void TFrmProgress::ShowState()
{
    if (!m_viewStale)
        return;
    m_viewStale = false;
    lblSubMensaje->setText(m_detailText);
    RefreshRatio();
}

// ---------------------------------------------------------------- operations

void TFrmProgress::Inicializar(const QString &pStTitulo, qint32 pInMaximo)
{
    Titulo(pStTitulo);
    lblMensaje->setText(Trim(pStTitulo));
    m_detailText.clear();
    m_undetermined = false;
    AsignarProgressBarMax(pInMaximo < 0 ? 0 : pInMaximo);
    AsignarProgressBarPosition(0);
    PumpMessages(true);
    gBoCancel = false;
    if (!isVisible())
        show();
    // The first step of the count paints the window at once, also when it
    // was on screen before the count began.
    m_pumpClock.invalidate();
}

void TFrmProgress::Inicializar(qint32 pInMaximo)
{
    Inicializar(QStringLiteral("Procesando Información ..."), pInMaximo);
}

void TFrmProgress::Inicializar(const QString &pStProcNomb, const QString &pStTitulo, qint32 pInMaximo)
{
    AsignarTituloProgreso(pStProcNomb);
    Inicializar(pStTitulo, pInMaximo);
}

void TFrmProgress::Indeterminado(const QString &pStTitulo)
{
    Titulo(Trim(pStTitulo));
    m_detailText.clear();
    // A maximum of 0 draws the bar busy; there is no count to show yet.
    m_undetermined = true;
    AsignarProgressBarMax(0);
    AsignarProgressBarPosition(0);
    gBoCancel = false;
    if (!isVisible())
        show();
    WaitUntilPainted();
}

void TFrmProgress::WaitUntilPainted()
{
    // A window system exposes a window shown a round trip later, and only
    // then is it painted; the work that follows holds the thread, so it is
    // given that moment rather than leave a blank window on screen.
    QElapsedTimer waited;
    waited.start();
    PumpMessages(true);
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs) {
        QThread::msleep(2);
        PumpMessages(true);
    }
}

void TFrmProgress::Titulo(const QString &pStTitulo)
{
    lblMensaje->setText(pStTitulo);
}

void TFrmProgress::Estado(const QString &pStMensage)
{
    AsignarMensajeProgreso(pStMensage);
}

void TFrmProgress::Estado(const QString &pStMensage, qint32 pSmConteo)
{
    AsignarMensajeProgreso(pStMensage);
    AsignarProgressBarPosition(pSmConteo);
}

void TFrmProgress::Estado(const QString &pStMensage, qint32 pSmConteo, qint32 pSmTotal)
{
    AsignarMensajeProgreso(pStMensage);
    if (pSmTotal != 0)
        AsignarProgressBarMax(pSmTotal);
    // Count out of the total, so the bar and the ratio label tell the same.
    if (ProgressBar1->maximum() > 0)
        AsignarProgressBarPosition(pSmConteo);
}

void TFrmProgress::Siguiente(const QString &pStMensage)
{
    // The step's two changes share one round of waiting messages.
    SetMessage(pStMensage);
    // One past the bar's own position; the bar stays full once it is.
    const qint64 next = qint64(ProgressBar1->value()) + 1;
    AsignarProgressBarPosition(static_cast<qint32>(qMin<qint64>(next, std::numeric_limits<qint32>::max())));
    PumpMessages();
}

void TFrmProgress::Finalizar()
{
    CloseWindow();
    PumpMessages(true);
}

void TFrmProgress::CopiarArchivoAVI()
{
    gBoActiveAvi = false;
}

// ---------------------------------------------------------------- handlers

void TFrmProgress::FormCreate()
{
    gBoCancel = false;
    gBoActiveAvi = false;
    CopiarArchivoAVI();
}

void TFrmProgress::FormShow()
{
    gBoCancel = false;
    setWindowTitle(Trim(FTituloProgreso).isEmpty() ? Application()->Title() : FTituloProgreso);
}

void TFrmProgress::BtnCancelClick()
{
    // The question is asked over the record the run is at.
    ShowState();
    Application()->Guard([this] {
        // No is the default: a stray Enter must not end the run.
        if (MessageDlg(QStringLiteral("Esta seguro de cancelar el proceso?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo,
                       TModalResult::No) ==
            TModalResult::Yes) {
            gBoCancel = true;
            CloseWindow();
        }
    });
}

// ---------------------------------------------------------------- window

void TFrmProgress::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        CenterOnScreen();
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFrmProgress::closeEvent(QCloseEvent *event)
{
    // The window has no close box; the window manager's close (Alt+F4) is
    // refused as well, so a run is stopped only through Cancel.
    if (m_closeAllowed)
        event->accept();
    else
        event->ignore();
}

void TFrmProgress::reject() {}

void TFrmProgress::CloseWindow()
{
    m_closeAllowed = true;
    close();
    m_closeAllowed = false;
}

void TFrmProgress::CenterOnScreen()
{
    const QScreen *target = parentWidget() ? parentWidget()->screen() : screen();
    if (!target)
        return;
    const QRect area = target->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TFrmProgress::PumpMessages(bool force)
{
    if (!force && m_pumpClock.isValid() && m_pumpClock.elapsed() < kPumpIntervalMs)
        return;
    // What the round paints, and what a Cancel click in it leaves on screen
    // behind its question, is the record in hand.
    ShowState();
    Application()->ProcessMessages();
    m_pumpClock.start();
}
