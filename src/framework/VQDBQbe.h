#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

class TDataSet;

// The process form's query button: bound to a dataset with SetDataset, a
// click lets the owner fill that dataset's parameters (OnSetupParametros)
// and then opens it again, so the grids that show it follow.
class TVQDBQbe : public QPushButton
{
    Q_OBJECT
public:
    explicit TVQDBQbe(QWidget *parent = nullptr);

    void SetDataset(TDataSet *dataSet) { m_dataSet = dataSet; }
    TDataSet *Dataset() const { return m_dataSet.data(); }

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // While the dataset opens: the wait cursor, and this text in the status
    // label.
    void SetStatusLabel(QLabel *status) { m_status = status; }
    void SetBusyText(const QString &text) { m_busyText = text; }

    // Runs before the dataset opens; the owner sets its parameters here.
    std::function<void()> OnSetupParametros;

    // What a click does: set-up, Close, Open. A failure (no dataset bound,
    // a parameter that cannot be read, the server) is shown by the
    // application object and leaves the button usable.
    void Execute();

private:
    QPointer<TDataSet> m_dataSet;
    QPointer<QLabel> m_status;
    QString m_busyText = QStringLiteral("Consultando...");
    int m_tag = 0;
};
