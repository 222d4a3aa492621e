#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <functional>
#include <optional>

// A flat glyph button that offers a date: a click opens a calendar; when the
// OnClick handler runs, TextoFecha holds the chosen date in the short date
// format of the regional settings, or "Unknown" when the user cancelled or
// picked no day.
class QLineEdit;

class TVqFecha : public QToolButton
{
    Q_OBJECT
public:
    explicit TVqFecha(QWidget *parent = nullptr);

    const QString &TextoFecha() const { return m_textoFecha; }

    // The edit the chosen date goes to: the calendar opens on its date, or
    // on today when it holds none. Without one it opens on the last choice.
    void SetCampo(QLineEdit *campo);

    // Runs after every choice, cancelled or not, with this button as sender.
    // A failure in it is shown by the application object.
    std::function<void(QObject *Sender)> OnClick;

    // What asks the user for a date: answers a date, or nothing when the
    // user cancels. The default shows a calendar in a small modal window;
    // tests and batch runs put their own answer here.
    using Chooser = std::function<std::optional<QDate>(TVqFecha &button, const QDate &initial)>;
    // Returns the chooser in force before; an empty one restores the calendar.
    static Chooser SetChooser(Chooser chooser);

    // What a click does: ask, store the text, run OnClick.
    void Choose();

    static QString UnknownText() { return QStringLiteral("Unknown"); }

private:
    static std::optional<QDate> ShowCalendar(TVqFecha &button, const QDate &initial);
    QDate InitialDate() const;

    QString m_textoFecha = UnknownText();
    QPointer<QLineEdit> m_campo;
};
