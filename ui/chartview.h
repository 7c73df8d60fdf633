#pragma once

#include <QChartView>
#include <QPoint>

// The sensor chart's view. Adds wheel zoom about the pointer, right-button panning,
// left-button rubber-band zoom and a fit-to-data gesture (left drag towards the upper left).
// GUI thread only.
class ChartView : public QChartView
{
    Q_OBJECT

public:
    explicit ChartView(QWidget *parent = nullptr);

    void fitAxesToData();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool dragging = false;
    QPoint lastPos;
    QPoint pressPos;
};
