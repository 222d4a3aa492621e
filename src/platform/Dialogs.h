#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QMessageBox;

// The message boxes of the runtime behind one interface: shown in a window,
// printed on a console in batch runs, or answered from a script in tests.
enum class TMsgDlgType { Information, Warning, Error, Confirmation };
enum class TMsgDlgButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class TModalResult { Ok, Cancel, Yes, No };

class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // Returns the button pressed; `defaultButton` is the one Enter presses
    // and the answer when nobody can press one.
    virtual TModalResult Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                                 TModalResult defaultButton) = 0;
    // The same with the box's first button, OK or Yes, as its default.
    TModalResult Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons);
    // Asks for a password, typed unseen; nothing when the user cancels or
    // nobody can answer (the default: a batch run asks nobody).
    virtual std::optional<QString> AskPassword(const QString &prompt, const QString &caption)
    {
        (void)prompt;
        (void)caption;
        return std::nullopt;
    }
};

// Message boxes in a window. Where nobody can answer one (the offscreen or
// minimal platform, no widget application) the text goes to standard error
// on one line and the box takes its default answer.
class TQtDialogs : public IDialogs
{
public:
    TModalResult Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                         TModalResult defaultButton) override;
    using IDialogs::Message;
    // The box Message shows, not yet shown.
    static std::unique_ptr<QMessageBox> Box(const QString &text, const QString &caption, TMsgDlgType type,
                                            TMsgDlgButtons buttons, TModalResult defaultButton);
    std::optional<QString> AskPassword(const QString &prompt, const QString &caption) override;
};

// Batch runs: every text on a line of its own on standard output (a text of
// several lines joined with blanks); a question gets its default answer.
class TConsoleDialogs : public IDialogs
{
public:
    TModalResult Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                         TModalResult defaultButton) override;
    using IDialogs::Message;
};

// Tests: answers queued in advance (the default answer when none is queued)
// and every text recorded.
class TScriptedDialogs : public IDialogs
{
public:
    struct Shown
    {
        QString text;
        QString caption;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        TModalResult defaultButton;
    };
    TModalResult Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                         TModalResult defaultButton) override;
    using IDialogs::Message;
    // The next queued password; nothing (cancelled) when none is queued.
    std::optional<QString> AskPassword(const QString &prompt, const QString &caption) override;

    void QueueAnswer(TModalResult answer) { m_answers << answer; }
    void QueuePassword(const QString &password) { m_passwords << password; }
    const QStringList &PasswordPrompts() const { return m_prompts; }
    const QList<Shown> &ShownMessages() const { return m_shown; }
    QStringList Texts() const;
    void Clear()
    {
        m_shown.clear();
        m_answers.clear();
        m_passwords.clear();
        m_prompts.clear();
    }

private:
    QList<TModalResult> m_answers;
    QStringList m_passwords;
    QStringList m_prompts;
    QList<Shown> m_shown;
};

// The dialogs service in force (the Qt one unless replaced).
IDialogs &Dialogs();
// Replaces the service; returns the previous one.
std::shared_ptr<IDialogs> SetDialogs(std::shared_ptr<IDialogs> dialogs);

// The plain message box with an OK button.
void ShowMessage(const QString &text);
// A box whose default button is its first, OK or Yes, unless one is named.
TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                        std::optional<TModalResult> defaultButton = std::nullopt);
