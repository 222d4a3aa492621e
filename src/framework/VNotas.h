#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The note of a process form in its header: the form's title in bold and,
// below it, the name of the form (which support staff ask for).
class TVNotas : public QWidget
{
    Q_OBJECT
public:
    explicit TVNotas(QWidget *parent = nullptr);

    const QString &TituloForma() const { return m_tituloForma; }
    void SetTituloForma(const QString &titulo);
    const QString &Forma() const { return m_forma; }
    void SetForma(const QString &forma);

private:
    QString m_tituloForma;
    QString m_forma;
    QLabel *m_lblTitulo;
    QLabel *m_lblForma;
};
