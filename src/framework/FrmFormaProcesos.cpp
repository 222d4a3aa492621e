#include "framework/FrmFormaProcesos.h"

#include "framework/Ugnproce.h"
#include "framework/ValtiqLogo.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

constexpr int kClientWidth = 674;
constexpr int kClientHeight = 433;
constexpr int kHeaderHeight = 63;
constexpr int kPanel3Height = 25;
constexpr int kStatusHeight = 28;
// Between Panel2's frame and what it holds.
constexpr int kPanel2Margin = 1;
// The scroll box's client keeps the room the derived form's controls are
// placed in; a smaller form scrolls.
constexpr int kClientAreaWidth = 650;
constexpr int kClientAreaHeight = 310;

// Runs a function once a window is exposed, after the pass of the event
// loop that paints it; then goes.
class AfterExpose : public QObject
{
public:
    AfterExpose(QWindow *window, QObject *owner, std::function<void()> run) : QObject(owner), m_run(std::move(run))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(m_run));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_run;
};

QFrame *MakePanel(QWidget *parent, const char *name, QFrame::Shape shape = QFrame::StyledPanel)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(shape);
    return panel;
}

int ClampSize(int32_t value)
{
    return std::clamp<int32_t>(value, 0, QWIDGETSIZE_MAX);
}

} // namespace

TFrmFormaProcesos::TFrmFormaProcesos(QObject *owner) : QWidget(qobject_cast<QWidget *>(owner))
{
    // A window cannot have a non-widget parent; it follows such an owner
    // (the application object) by being deleted with it.
    if (owner && !parentWidget())
        connect(owner, &QObject::destroyed, this, [this] { delete this; });

    setObjectName(QStringLiteral("FrmFormaProcesos"));
    resize(kClientWidth, kClientHeight);
    BuildComponents();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildHeader();
    BuildBody();
    layout->addWidget(PnlValtiq);
    layout->addWidget(PnlFrmPrncpal, 1);

    connect(cmbEmpresa, &QComboBox::currentIndexChanged, this, [this] { CompanyIndexChanged(); });
    ConnectClick(BitBtnAcepta, [this](QObject *sender) {
        if (CargarEmpresas())
            BitBtnAceptaClick(sender);
    });
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

void TFrmFormaProcesos::BuildComponents()
{
    DtsFrm = new TDataSource(this);
    DtsFrm->setObjectName(QStringLiteral("DtsFrm"));

    DCOMCnction = new SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
    DCOMCnction->ServerName = QString::fromLatin1(ServerProgId);

    QryConsulta = new SClientDataSet(this);
    QryConsulta->setObjectName(QStringLiteral("QryConsulta"));
    QryConsulta->SetProviderName(QStringLiteral("DtsPConsulta"));
    QryConsulta->SetRemoteServer(DCOMCnction);

    QryGnEmpre = new SClientDataSet(this);
    QryGnEmpre->setObjectName(QStringLiteral("QryGnEmpre"));
    QryGnEmpre->SetProviderName(QStringLiteral("DtsPGnEmpre"));
    QryGnEmpre->SetRemoteServer(DCOMCnction);
    QryGnEmpre->SetSQL({QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO"),
                        QStringLiteral("FROM gn_empre"), QStringLiteral("ORDER BY COD_EMPR")});
}

void TFrmFormaProcesos::BuildHeader()
{
    PnlValtiq = MakePanel(this, "PnlValtiq", QFrame::NoFrame);
    PnlValtiq->setFixedHeight(kHeaderHeight);
    PnlValtiq->setAutoFillBackground(true);
    QPalette pal = PnlValtiq->palette();
    pal.setColor(QPalette::Window, QColor(236, 240, 245));
    PnlValtiq->setPalette(pal);

    ImgValtiq = new QLabel(PnlValtiq);
    ImgValtiq->setObjectName(QStringLiteral("ImgValtiq"));
    ImgValtiq->setFixedSize(181, 57);
    ImgValtiq->setPixmap(ValtiqLogo(ImgValtiq->size()));

    NotasValtiq = new TVNotas(PnlValtiq);
    NotasValtiq->setObjectName(QStringLiteral("NotasValtiq"));

    PnlMenu = MakePanel(PnlValtiq, "PnlMenu", QFrame::NoFrame);
    GridPanel1 = MakePanel(PnlMenu, "GridPanel1", QFrame::NoFrame);
    LblEmpresa = new QLabel(QStringLiteral("Em&presa"), GridPanel1);
    LblEmpresa->setObjectName(QStringLiteral("LblEmpresa"));
    cmbEmpresa = new QComboBox(GridPanel1);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    // A fixed room: a long company name is cut in the box (the list shows
    // it whole) instead of taking the header's room from the form's title.
    cmbEmpresa->setFixedWidth(190);
    cmbEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    LblEmpresa->setBuddy(cmbEmpresa);
    auto *grid = new QGridLayout(GridPanel1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(LblEmpresa, 0, 0);
    grid->addWidget(cmbEmpresa, 1, 0);
    auto *menu = new QVBoxLayout(PnlMenu);
    menu->setContentsMargins(0, 0, 0, 0);
    menu->addWidget(GridPanel1);

    auto *row = new QHBoxLayout(PnlValtiq);
    row->setContentsMargins(3, 3, 8, 3);
    row->setSpacing(10);
    row->addWidget(ImgValtiq);
    row->addWidget(NotasValtiq, 1);
    row->addWidget(PnlMenu);
}

void TFrmFormaProcesos::BuildBody()
{
    PnlFrmPrncpal = MakePanel(this, "PnlFrmPrncpal", QFrame::NoFrame);
    Panel2 = MakePanel(PnlFrmPrncpal, "Panel2", QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);

    ScBFrm = new QScrollArea(Panel2);
    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    ScBFrm->setFrameShape(QFrame::NoFrame);
    ScBFrm->setWidgetResizable(true);
    // The box only holds the controls; Tab goes to them, not to it (it
    // scrolls to the control that takes the focus).
    ScBFrm->setFocusPolicy(Qt::NoFocus);
    m_scBFrmClient = new QWidget;
    m_scBFrmClient->setObjectName(QStringLiteral("ScBFrmClient"));
    m_scBFrmClient->setMinimumSize(kClientAreaWidth, kClientAreaHeight);
    ScBFrm->setWidget(m_scBFrmClient);

    PnlOkCancel = MakePanel(m_scBFrmClient, "PnlOkCancel");
    PnlOkCancel->setGeometry(72, 252, 371, 50);
    BitBtnAcepta = new QPushButton(QStringLiteral("&Aceptar"), PnlOkCancel);
    BitBtnAcepta->setObjectName(QStringLiteral("BitBtnAcepta"));
    BitBtnAcepta->setGeometry(28, 10, 100, 32);
    BitBtnAcepta->setDefault(true);
    BitBtnAcepta->setAutoDefault(true);
    VQDBQbe1 = new TVQDBQbe(PnlOkCancel);
    VQDBQbe1->setObjectName(QStringLiteral("VQDBQbe1"));
    VQDBQbe1->SetTag(1);
    VQDBQbe1->setGeometry(138, 10, 100, 32);
    m_okCancelBottomGap = ScBFrmClientDesignHeight() - (PnlOkCancel->y() + PnlOkCancel->height());
    m_scBFrmClient->installEventFilter(this);
    // Enter on a button that has the focus presses that button; anywhere
    // else in the form it presses Aceptar (keyPressEvent).
    VQDBQbe1->setAutoDefault(true);

    Panel3 = MakePanel(Panel2, "Panel3", QFrame::HLine);
    Panel3->setFrameShadow(QFrame::Sunken);
    Panel3->setFixedHeight(kPanel3Height);
    BuildStatus();

    auto *inner = new QVBoxLayout(Panel2);
    inner->setContentsMargins(kPanel2Margin, kPanel2Margin, kPanel2Margin, kPanel2Margin);
    inner->setSpacing(0);
    inner->addWidget(ScBFrm, 1);
    inner->addWidget(Panel3);
    inner->addWidget(PnlStatus);
    auto *outer = new QVBoxLayout(PnlFrmPrncpal);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel2);
}

void TFrmFormaProcesos::BuildStatus()
{
    PnlStatus = MakePanel(Panel2, "PnlStatus", QFrame::Panel);
    PnlStatus->setFrameShadow(QFrame::Sunken);
    PnlStatus->setFixedHeight(kStatusHeight);
    LblStatus = new QLabel(PnlStatus);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setTextFormat(Qt::PlainText);
    // A long line is cut at the window's edge (its tooltip holds it whole)
    // rather than widening the form.
    LblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(PnlStatus);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(LblStatus);
    VQDBQbe1->SetStatusLabel(LblStatus);
}

int TFrmFormaProcesos::ScBFrmClientDesignWidth() const
{
    // The body takes the form's width; ScBFrm has no frame of its own.
    return kClientWidth - 2 * (Panel2->frameWidth() + kPanel2Margin);
}

int TFrmFormaProcesos::ScBFrmClientDesignHeight() const
{
    // Under the header, Panel2 holds the scroll box over Panel3 and the
    // status line; a client smaller than its controls' room scrolls.
    const int box = kClientHeight - kHeaderHeight - kPanel3Height - kStatusHeight - 2 * (Panel2->frameWidth() + kPanel2Margin);
    return std::max(box, kClientAreaHeight);
}

bool TFrmFormaProcesos::eventFilter(QObject *watched, QEvent *event)
{
    // The Accept panel stays at its distance from the bottom of the scroll
    // box's client, so what the derived form puts above it can take the
    // height the window gives.
    if (watched == m_scBFrmClient && event->type() == QEvent::Resize)
        PnlOkCancel->move(PnlOkCancel->x(), m_scBFrmClient->height() - m_okCancelBottomGap - PnlOkCancel->height());
    return QWidget::eventFilter(watched, event);
}

void TFrmFormaProcesos::FormCreate(QObject *)
{
    gStCodiUsua = gStParUsu.trimmed();
    gInSessionID = SessionNumbers::Next();

    // The login is kept by the connection until it connects on first use.
    if (!gStServerName.isEmpty())
        DCOMCnction->ServerName = gStServerName;
    if (DCOMCnction->ServerGUID.isEmpty())
        DCOMCnction->ServerGUID = gStServerGUID;
    DCOMCnction->ComputerName = gStParSrv;
    DCOMCnction->SetLogin(TServerLogin{gStAliasCnx, gStParUsu, gStParPas, gStParSrv});

    // The company in use is the session's until the selector is filled.
    int32_t company = 0;
    if (TryStrToInt(gStParEmp.trimmed(), company))
        Application()->SetTag(company);
    UpdateStatus();
}

void TFrmFormaProcesos::DwAsignarRptPreview(const QList<QObject *> &holders)
{
    m_rptHolders.clear();
    for (QObject *holder : holders)
        m_rptHolders << QPointer<QObject>(holder);
}

QList<QObject *> TFrmFormaProcesos::RptPreviewHolders() const
{
    QList<QObject *> holders;
    for (const auto &holder : m_rptHolders)
        if (holder)
            holders << holder.data();
    return holders;
}

void TFrmFormaProcesos::cmbEmpresaChange(QObject *)
{
    const QVariant code = cmbEmpresa->currentData();
    if (code.isValid())
        Application()->SetTag(code.toLongLong());
    UpdateStatus();
}

void TFrmFormaProcesos::BitBtnAceptaClick(QObject *) {}

bool TFrmFormaProcesos::CargarEmpresas()
{
    if (!m_empresasCargadas) {
        if (!FillCompaniesAskingForThePassword())
            return false;
        m_empresasCargadas = true;
    }
    // The derived form loads the set-up of the session's company now. A run
    // without it would replace the month's file by one made from nothing,
    // so a set-up that failed to load (a lost server) stops here, and the
    // next try loads it again.
    if (!m_empresaPreparada && cmbEmpresa->currentIndex() >= 0 && !PrepararEmpresa())
        return false;
    return Application()->Guard([this] { RequireCompany(); });
}

bool TFrmFormaProcesos::PrepararEmpresa()
{
    m_empresaPreparada = false;
    m_empresaPreparada = Application()->Guard([this] { cmbEmpresaChange(cmbEmpresa); });
    return m_empresaPreparada;
}

bool TFrmFormaProcesos::FillCompaniesAskingForThePassword()
{
    // The first use of the connection logs in. A refused login is shown,
    // then the password asked again for as long as the user types one.
    for (;;) {
        bool refused = false;
        const bool filled = Application()->Guard([&] {
            try {
                FillCompanies();
            } catch (const EDatabaseLoginRefused &) {
                refused = true;
                throw;
            }
        });
        if (filled || !refused)
            return filled;
        const std::optional<QString> password = Dialogs().AskPassword(
            QStringLiteral("Contraseña del usuario %1 para la conexión %2:").arg(gStParUsu.trimmed(), gStAliasCnx),
            Application()->Title());
        if (!password)
            return false;
        gStParPas = *password;
        DCOMCnction->SetLogin(TServerLogin{gStAliasCnx, gStParUsu, gStParPas, gStParSrv});
    }
}

void TFrmFormaProcesos::FillCompanies()
{
    QryGnEmpre->Close();
    QryGnEmpre->Open();

    const QSignalBlocker block(cmbEmpresa);
    cmbEmpresa->clear();
    for (QryGnEmpre->First(); !QryGnEmpre->Eof(); QryGnEmpre->Next()) {
        const int32_t code = QryGnEmpre->FieldByName(QStringLiteral("COD_EMPR")).AsInteger();
        const QString name = QryGnEmpre->FieldByName(QStringLiteral("NOM_EMPR")).AsString().trimmed();
        cmbEmpresa->addItem(QStringLiteral("%1 - %2").arg(code).arg(name), code);
    }

    // The session's company; a session without one starts on the first of
    // the list. A company that is not in the list selects none: no run
    // starts until the user picks one (RequireCompany).
    const QString session = gStParEmp.trimmed();
    int index = -1;
    int32_t wanted = 0;
    if (session.isEmpty())
        index = cmbEmpresa->count() > 0 ? 0 : -1;
    else if (TryStrToInt(session, wanted))
        index = cmbEmpresa->findData(wanted);
    cmbEmpresa->setCurrentIndex(index);
    if (index >= 0)
        Application()->SetTag(cmbEmpresa->itemData(index).toInt());
}

void TFrmFormaProcesos::RequireCompany() const
{
    if (cmbEmpresa->currentIndex() < 0)
        throw Exception(QStringLiteral("La Empresa %1 no Existe en Maestro de Empresas").arg(gStParEmp.trimmed()));
}

void TFrmFormaProcesos::CompanyIndexChanged()
{
    if (!m_empresasCargadas)
        return;
    PrepararEmpresa();
}

void TFrmFormaProcesos::CambiarAltura(int32_t altura)
{
    resize(width(), ClampSize(altura));
}

void TFrmFormaProcesos::CambiarTamano(int32_t ancho, int32_t alto)
{
    resize(ClampSize(ancho), ClampSize(alto));
}

void TFrmFormaProcesos::ConnectClick(QAbstractButton *button, std::function<void(QObject *Sender)> handler)
{
    connect(button, &QAbstractButton::clicked, this,
            [button, handler = std::move(handler)] { Application()->Guard([&] { handler(button); }); });
}

void TFrmFormaProcesos::keyPressEvent(QKeyEvent *event)
{
    // What the controls leave of Enter (an edit, the grid, the company
    // selector) presses the default button, as in a dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && BitBtnAcepta->isEnabled() &&
        BitBtnAcepta->isVisibleTo(this)) {
        BitBtnAcepta->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmFormaProcesos::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Filled once the window is on screen, so a slow or unreachable server
    // does not hold up the first paint. A window just shown is exposed by
    // the window system a moment later (on X11 after a round trip to the
    // server): the companies are read after that paint, not before it.
    if (!m_empresasCargadas && !m_cargaPendiente) {
        m_cargaPendiente = true;
        const auto load = [this] {
            m_cargaPendiente = false;
            CargarEmpresas();
        };
        QWindow *shown = window()->windowHandle();
        if (shown && !shown->isExposed())
            new AfterExpose(shown, this, load);
        else
            QTimer::singleShot(0, this, load);
    }
}

void TFrmFormaProcesos::UpdateStatus()
{
    QStringList parts;
    parts << QStringLiteral("Usuario: %1").arg(gStCodiUsua);
    if (!gStAliasCnx.isEmpty())
        parts << QStringLiteral("Conexión: %1").arg(gStAliasCnx);
    if (!gStParSrv.isEmpty())
        parts << QStringLiteral("Servidor: %1").arg(gStParSrv);
    const QString company = cmbEmpresa->currentIndex() >= 0 ? cmbEmpresa->currentText() : QString::number(Application()->Tag());
    parts << QStringLiteral("Empresa: %1").arg(company);
    if (gInSessionID)
        parts << QStringLiteral("Sesión: %1").arg(gInSessionID);
    // Dates and amounts that follow the machine instead of the suite are
    // told first: they would show only in a file already written.
    const QString &warning = FormatSettingsWarning();
    if (!warning.isEmpty())
        parts.prepend(warning);
    LblStatus->setText(parts.join(QStringLiteral("    ")));
    LblStatus->setToolTip(warning);
}
