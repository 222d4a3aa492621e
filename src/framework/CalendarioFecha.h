#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;

// The calendar a date button opens: a month sheet with Aceptar and
// Cancelar. It answers a date only when the user picked a day on the sheet
// (a click, the arrow keys, Enter or a double click on a day); Aceptar
// without that, or Enter in the year box, picks nothing, so the field the
// date goes to keeps what it had. Digits typed on the sheet do nothing.
class TCalendarioFecha : public QDialog
{
    Q_OBJECT
public:
    // Opens on `initial`, which is selected but not picked.
    explicit TCalendarioFecha(const QDate &initial, QWidget *parent = nullptr);

    // The picked day, once the window was accepted; nothing otherwise.
    std::optional<QDate> Eleccion() const;

    QCalendarWidget *Calendario() const { return m_calendar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCalendarWidget *m_calendar = nullptr;
    bool m_picked = false;
};
