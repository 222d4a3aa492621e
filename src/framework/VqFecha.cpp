/*
 * Turns a click into a date text: a starting date is worked out, a chooser is asked, and the
 * answer is stored before the owner's handler runs. The chooser is shared by all the buttons of
 * the process, so replacing it changes every one. The linked edit is only read here; putting the
 * date into it is left to the handler.
 */
#include "framework/VqFecha.h"

#include "framework/CalendarioFecha.h"
#include "platform/Application.h"
#include "platform/DateFormat.h"
#include "platform/FormatSettings.h"

#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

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
    // Dots at x 3, 6, 9, 12 and y 8, 10, 12: three rows of four days.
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
    // Moving leaves the stored function in an unspecified state, so the assignment that follows
    // must come before any call to it.
    Chooser previous = std::move(CurrentChooser());
    CurrentChooser() = std::move(chooser);
    return previous;
}

void TVqFecha::SetCampo(QLineEdit *campo)
{
    m_campo = campo;
}

QDate TVqFecha::InitialDate() const
{
    TDateTime value = 0;
    const QString text = m_campo ? m_campo->text().trimmed() : m_textoFecha;
    // Text that is not a date, such as "Unknown" after a cancel, falls through to today.
    if (TryStrToDate(text, value))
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
        // The text is already replaced on both branches, so the handler never reads the previous
        // choice.
        if (OnClick)
            OnClick(this);
    });
}

std::optional<QDate> TVqFecha::ShowCalendar(TVqFecha &button, const QDate &initial)
{
    TCalendarioFecha dialog(initial, button.window());
    dialog.setWindowTitle(button.toolTip().isEmpty() ? QStringLiteral("Fecha") : button.toolTip());
    dialog.adjustSize();
    dialog.move(button.mapToGlobal(QPoint(0, button.height())));
    dialog.exec();
    return dialog.Eleccion();
}
