#include "ui/progressbar.h"

#include <QPainter>

ProgressBar::ProgressBar(QWidget *parent)
    : QLabel(parent, Qt::WindowFlags())
{}

void ProgressBar::setValue(int percent)
{
    if (percent == value)
        return;
    value = percent;
    update();
}

void ProgressBar::paintEvent(QPaintEvent *event)
{
    {
        // Ended before QLabel paints, so that its painter starts from a clean state.
        // A painter on a widget starts with a one-pixel pen in the foreground colour.
        QPainter painter(this);
        painter.setBrush(QBrush(painter.pen().color(), Qt::SolidPattern));
        const int w = width() * value / 100;
        // Left edge at -1 and the one-pixel outline: exactly the w leftmost columns show.
        painter.drawRect(QRect(QPoint(-1, 0), QPoint(w - 2, height() - 1)));
    }
    QLabel::paintEvent(event);
}
