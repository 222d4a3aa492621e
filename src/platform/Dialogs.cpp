/*
 * Sends messages and password prompts to one replaceable object that the program shares.
 * ShowMessage and MessageDlg add the application's title and pass the call to the object that
 * Dialogs returns. TQtDialogs shows real boxes, but where nobody can click it writes the text to
 * stderr and takes the default button; TConsoleDialogs prints to stdout and takes the default too;
 * TScriptedDialogs records its calls and answers from prepared lists. SetDialogs swaps the object
 * and hands back the previous one, so a caller can restore it.
 */
#include "platform/Dialogs.h"

#include "platform/Application.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdio>

namespace {

std::shared_ptr<IDialogs> &Current()
{
    // Made on first use. The function returns the slot itself, not a copy, because SetDialogs
    // assigns through it.
    static std::shared_ptr<IDialogs> current = std::make_shared<TQtDialogs>();
    return current;
}

// The default button of a box unless one is named: its first, OK or Yes.
TModalResult FirstButton(TMsgDlgButtons buttons)
{
    return buttons == TMsgDlgButtons::Ok || buttons == TMsgDlgButtons::OkCancel ? TModalResult::Ok : TModalResult::Yes;
}

// One message, one line: a database message that spans lines is joined with
// blanks, so a script reading the output sees every message whole.
void WriteLine(const QString &text, FILE *stream)
{
    QStringList parts = text.split(QLatin1Char('\n'));
    // Trimming also takes the carriage return of a CRLF ending, and lines left empty are dropped
    // next, so two messages with a blank line between them are joined by one blank.
    for (QString &p : parts)
        p = p.trimmed();
    parts.removeAll(QString());
    const QByteArray line = parts.join(QLatin1Char(' ')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream);
    std::fputc('\n', stream);
    // Output to a pipe or file is usually buffered; flushing lets a reader see the line at once.
    std::fflush(stream);
}

// A box shown on these platforms, or without a widget application, would
// wait for a click that never comes.
bool NobodyCanAnswer()
{
    // The cast also yields null when no application object exists.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

TModalResult IDialogs::Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return Message(text, caption, type, buttons, FirstButton(buttons));
}

std::unique_ptr<QMessageBox> TQtDialogs::Box(const QString &text, const QString &caption, TMsgDlgType type,
                                             TMsgDlgButtons buttons, TModalResult defaultButton)
{
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(caption);
    box->setText(text);
    switch (type) {
    case TMsgDlgType::Information: box->setIcon(QMessageBox::Information); break;
    case TMsgDlgType::Warning: box->setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::Error: box->setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::Confirmation: box->setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case TMsgDlgButtons::Ok: box->setStandardButtons(QMessageBox::Ok); break;
    case TMsgDlgButtons::YesNo: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case TMsgDlgButtons::OkCancel: box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TMsgDlgButtons::YesNoCancel: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    }
    // Needs the buttons already in place: Qt looks for the default among those the box holds.
    switch (defaultButton) {
    case TModalResult::Ok: box->setDefaultButton(QMessageBox::Ok); break;
    case TModalResult::Cancel: box->setDefaultButton(QMessageBox::Cancel); break;
    case TModalResult::Yes: box->setDefaultButton(QMessageBox::Yes); break;
    case TModalResult::No: box->setDefaultButton(QMessageBox::No); break;
    }
    return box;
}

TModalResult TQtDialogs::Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                                 TModalResult defaultButton)
{
    // The default button alone decides here, so callers must name one whose effect is acceptable
    // without a user.
    if (NobodyCanAnswer()) {
        WriteLine(text, stderr);
        return defaultButton;
    }
    const std::unique_ptr<QMessageBox> box = Box(text, caption, type, buttons, defaultButton);
    switch (box->exec()) {
    case QMessageBox::Yes: return TModalResult::Yes;
    case QMessageBox::No: return TModalResult::No;
    case QMessageBox::Cancel: return TModalResult::Cancel;
    default: return TModalResult::Ok;
    }
}

std::optional<QString> TQtDialogs::AskPassword(const QString &prompt, const QString &caption)
{
    // No value means cancelled or nobody to ask; an empty string means the user confirmed an empty
    // password.
    if (NobodyCanAnswer())
        return std::nullopt;
    bool ok = false;
    const QString password = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return password;
}

TModalResult TConsoleDialogs::Message(const QString &text, const QString &, TMsgDlgType, TMsgDlgButtons,
                                      TModalResult defaultButton)
{
    WriteLine(text, stdout);
    return defaultButton;
}

TModalResult TScriptedDialogs::Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                                       TModalResult defaultButton)
{
    // Recorded before the answer is chosen, so calls past the end of the list, which get the
    // default button, are kept too. An answer is not checked against the buttons offered.
    m_shown << Shown{text, caption, type, buttons, defaultButton};
    if (m_answers.isEmpty())
        return defaultButton;
    return m_answers.takeFirst();
}

std::optional<QString> TScriptedDialogs::AskPassword(const QString &prompt, const QString &)
{
    m_prompts << prompt;
    // Running out of passwords acts like a cancelled prompt.
    if (m_passwords.isEmpty())
        return std::nullopt;
    return m_passwords.takeFirst();
}

QStringList TScriptedDialogs::Texts() const
{
    QStringList texts;
    for (const auto &s : m_shown)
        texts << s.text;
    return texts;
}

IDialogs &Dialogs()
{
    // Do not keep the reference across SetDialogs: the object may be gone once it is replaced.
    return *Current();
}

std::shared_ptr<IDialogs> SetDialogs(std::shared_ptr<IDialogs> dialogs)
{
    auto previous = Current();
    // A null argument installs a fresh TQtDialogs, so the slot is not left empty.
    Current() = dialogs ? std::move(dialogs) : std::make_shared<TQtDialogs>();
    return previous;
}

void ShowMessage(const QString &text)
{
    Dialogs().Message(text, TApplication::Instance()->Title(), TMsgDlgType::Information, TMsgDlgButtons::Ok);
}

TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                        std::optional<TModalResult> defaultButton)
{
    // Without a named default a YesNo box takes Yes, which is then also the answer of TQtDialogs
    // when nobody can click.
    return Dialogs().Message(text, TApplication::Instance()->Title(), type, buttons,
                             defaultButton.value_or(FirstButton(buttons)));
}
