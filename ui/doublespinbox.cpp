#include "ui/doublespinbox.h"

#include <QKeyEvent>

DoubleSpinBox::DoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void DoubleSpinBox::keyPressEvent(QKeyEvent *event)
{
    // The base handler takes the typed text over as the value first.
    QAbstractSpinBox::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit inputFinished();
}

void DoubleSpinBox::stepBy(int steps)
{
    QAbstractSpinBox::stepBy(steps);
    // Also at a limit, where the value stays: every step counts as a commit.
    emit inputFinished();
}
