#include "framework/VNotas.h"

#include <QLabel>
#include <QVBoxLayout>

TVNotas::TVNotas(QWidget *parent) : QWidget(parent)
{
    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("LblTituloForma"));
    m_lblTitulo->setTextFormat(Qt::PlainText);
    QFont bold = m_lblTitulo->font();
    bold.setBold(true);
    bold.setPixelSize(14);
    m_lblTitulo->setFont(bold);
    m_lblForma = new QLabel(this);
    m_lblForma->setObjectName(QStringLiteral("LblForma"));
    m_lblForma->setTextFormat(Qt::PlainText);
    QFont small = m_lblForma->font();
    small.setPixelSize(10);
    m_lblForma->setFont(small);
    m_lblForma->setStyleSheet(QStringLiteral("color: #606060;"));
    // The note takes the room the header leaves it and cuts a long title,
    // so it never makes the form wider than its design.
    for (QLabel *label : {m_lblTitulo, m_lblForma})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addStretch();
    layout->addWidget(m_lblTitulo);
    layout->addWidget(m_lblForma);
    layout->addStretch();
}

void TVNotas::SetTituloForma(const QString &titulo)
{
    m_tituloForma = titulo;
    m_lblTitulo->setText(titulo);
}

void TVNotas::SetForma(const QString &forma)
{
    m_forma = forma;
    m_lblForma->setText(forma);
}
