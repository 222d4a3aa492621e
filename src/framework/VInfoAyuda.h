#pragma once

#include <QWidget>

// The help-information component of a process form: it sits on the form and
// takes no settings or calls; nothing of it is drawn.
class TVInfoAyuda : public QWidget
{
    Q_OBJECT
public:
    explicit TVInfoAyuda(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(0, 0);
        setFocusPolicy(Qt::NoFocus);
    }
};
