#include "framework/VqFecha.h"

#include "platform/Application.h"
#include "platform/DateFormat.h"
#include "platform/FormatSettings.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

TVqFecha::Chooser &CurrentChooser()
{
    static TVqFecha::Chooser chooser;
    return chooser;
}

// A small calendar sheet: a coloured header and a grid of days. The disabled
// state of the two-state glyph is derived from it by the icon.
QIcon CalendarGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(178, 34, 34));
    p.setPen(QColor(90, 90, 90));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}

} // namespace

TVqFecha::TVqFecha(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setIcon(CalendarGlyph());
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QToolButton::clicked, this, [this] { Choose(); });
}

TVqFecha::Chooser TVqFecha::SetChooser(Chooser chooser)
{
    Chooser previous = std::move(CurrentChooser());
    CurrentChooser() = std::move(chooser);
    return previous;
}

QDate TVqFecha::InitialDate() const
{
    TDateTime value = 0;
    if (TryStrToDate(m_textoFecha, value))
        return DateTimeToQDateTime(value).date();
    return QDate::currentDate();
}

void TVqFecha::Choose()
{
    Application()->Guard([this] {
        const QDate initial = InitialDate();
        const std::optional<QDate> chosen = CurrentChooser() ? CurrentChooser()(*this, initial) : ShowCalendar(*this, initial);
        if (chosen && chosen->isValid())
            m_textoFecha = FormatDateTime(FormatSettings().ShortDateFormat, QDateToDateTime(*chosen));
        else
            m_textoFecha = UnknownText();
        if (OnClick)
            OnClick(this);
    });
}

std::optional<QDate> TVqFecha::ShowCalendar(TVqFecha &button, const QDate &initial)
{
    QDialog dialog(button.window());
    dialog.setObjectName(QStringLiteral("VqFechaCalendario"));
    dialog.setWindowTitle(button.toolTip().isEmpty() ? QStringLiteral("Fecha") : button.toolTip());
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setSelectedDate(initial);
    calendar->setGridVisible(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.adjustSize();
    dialog.move(button.mapToGlobal(QPoint(0, button.height())));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return calendar->selectedDate();
}
