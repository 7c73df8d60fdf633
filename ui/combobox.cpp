#include "ui/combobox.h"

#include <QKeyEvent>
#include <QWheelEvent>

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void ComboBox::showPopup()
{
    // Direct connections run to completion here, before the list is built and shown.
    emit dropDwon();
    QComboBox::showPopup();
}

void ComboBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void ComboBox::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}
