#include "ui/chartview.h"

#include <QAbstractSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <QWheelEvent>
#include <QXYSeries>

#include <limits>

namespace {

QValueAxis *firstValueAxis(QChart *chart, Qt::Orientation orientation)
{
    const QList<QAbstractAxis *> axes = chart->axes(orientation);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

} // namespace

ChartView::ChartView(QWidget *parent)
    : QChartView(parent)
{}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        dragging = true;
        lastPos = event->pos();
        // Skip QChartView: panning must not start its rubber band.
        QGraphicsView::mousePressEvent(event);
    } else if (event->button() == Qt::LeftButton) {
        pressPos = event->pos();
        // A fit removes the rubber band, so bring it back for every new drag.
        setRubberBand(QChartView::RectangleRubberBand);
        QChartView::mousePressEvent(event);
    } else {
        QChartView::mousePressEvent(event);
    }
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        const QPoint p = event->pos();
        // Signs chosen so that the curves follow the pointer.
        chart()->scroll(qreal(lastPos.x() - p.x()), qreal(p.y() - lastPos.y()));
        lastPos = p;
    }
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    if (event->button() == Qt::RightButton) {
        // QChartView would zoom out on a right release; a right click must never do that.
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->pos();
        if (pressPos.x() > p.x() && pressPos.y() > p.y()) {
            // Without a rubber band the base handler below zooms nothing.
            setRubberBand(QChartView::NoRubberBand);
            fitAxesToData();
        }
    }
    QChartView::mouseReleaseEvent(event);
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    // Taken once, before either axis moves, so the point under the pointer stays put.
    const QPointF value = chart()->mapToValue(event->position());
    const double k = event->angleDelta().y() < 0 ? 2.0 / 3.0 : 1.5;

    const auto zoom = [k](QValueAxis *axis, double v) {
        if (axis)
            axis->setRange(v - (v - axis->min()) * k, v + (axis->max() - v) * k);
    };
    zoom(firstValueAxis(chart(), Qt::Horizontal), value.x());
    zoom(firstValueAxis(chart(), Qt::Vertical), value.y());
    QGraphicsView::wheelEvent(event);
}

void ChartView::fitAxesToData()
{
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();
    bool found = false;

    const QList<QAbstractSeries *> seriesList = chart()->series();
    for (QAbstractSeries *abstractSeries : seriesList) {
        if (!abstractSeries->isVisible())
            continue;
        auto *series = qobject_cast<QXYSeries *>(abstractSeries);
        if (!series)
            continue;
        const QList<QPointF> points = series->points();
        for (const QPointF &point : points) {
            minX = qMin(minX, point.x());
            maxX = qMax(maxX, point.x());
            minY = qMin(minY, point.y());
            maxY = qMax(maxY, point.y());
            found = true;
        }
    }
    if (!found)
        return;

    // A range of no width (a flat trace, a single point) cannot be mapped to pixels: the axis
    // would stay stuck for every later zoom and pan. Open it to the value plus and minus one.
    const auto widen = [](double &min, double &max) {
        if (min == max) {
            min -= 1;
            max += 1;
        }
    };
    widen(minX, maxX);
    widen(minY, maxY);
    if (QValueAxis *axis = firstValueAxis(chart(), Qt::Horizontal))
        axis->setRange(minX, maxX);
    if (QValueAxis *axis = firstValueAxis(chart(), Qt::Vertical))
        axis->setRange(minY, maxY);
}
