#include "framework/CalendarioFecha.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QVBoxLayout>

TCalendarioFecha::TCalendarioFecha(const QDate &initial, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VqFechaCalendario"));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setSelectedDate(initial);
    m_calendar->setGridVisible(true);
    // Qt's editor for a date typed on the sheet starts from today's month
    // and year, not from the month shown, so "20" and Enter on August 2021
    // would write 20 December of this year. A date is typed in the field;
    // the sheet is for picking a day.
    m_calendar->setDateEditEnabled(false);
    // Enter in the year or month box only ends that edit; without this it
    // would reach the window and accept it.
    m_calendar->installEventFilter(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(buttons);
    // Connected after the initial date is set: only the user's moves count.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { m_picked = true; });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this] { m_picked = true; });
    connect(m_calendar, &QCalendarWidget::activated, this, [this] {
        m_picked = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<QDate> TCalendarioFecha::Eleccion() const
{
    if (result() != QDialog::Accepted || !m_picked || !m_calendar->selectedDate().isValid())
        return std::nullopt;
    return m_calendar->selectedDate();
}

bool TCalendarioFecha::eventFilter(QObject *watched, QEvent *event)
{
    // The sheet of days takes its own Enter (it picks the day); an Enter that
    // comes up to the calendar comes from its year or month box.
    if (watched == m_calendar && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
