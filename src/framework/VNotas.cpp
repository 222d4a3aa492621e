#include "framework/VNotas.h"

#include "platform/Application.h"
#include "platform/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

TVNotas::TVNotas(QWidget *parent) : QWidget(parent)
{
    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("LblTituloForma"));
    m_lblTitulo->setTextFormat(Qt::PlainText);
    // Measured in Arial's metrics, like the form's own controls, so the
    // title takes the same room on every machine; a form never drawn (a
    // batch run) needs no font.
    QFont bold = Application()->WindowsDrawn() ? Fonts::Arial(14) : m_lblTitulo->font();
    bold.setPixelSize(14);
    bold.setBold(true);
    m_lblTitulo->setFont(bold);
    // A title longer than the room the header leaves goes on to a second
    // line instead of being cut.
    m_lblTitulo->setWordWrap(true);
    m_lblForma = new QLabel(this);
    m_lblForma->setObjectName(QStringLiteral("LblForma"));
    m_lblForma->setTextFormat(Qt::PlainText);
    QFont small = m_lblForma->font();
    small.setPixelSize(10);
    m_lblForma->setFont(small);
    m_lblForma->setStyleSheet(QStringLiteral("color: #606060;"));
    // The note takes the room the header leaves it, so it never makes the
    // form wider than its design.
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
