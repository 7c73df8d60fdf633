// The sensor chart: twelve fixed rings of 256 samples that the newest sample overwrites.

#include "mainwindow.h"

#include "ui/charttheme.h"
#include "ui/chartview.h"
#include "ui_mainwindow.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPalette>
#include <QPen>
#include <QValueAxis>

#include <array>
#include <cmath>

namespace {
constexpr int SeriesCount = 12;
constexpr int PointCount = 256;

const char *const SeriesNames[SeriesCount] = {
    "ANGLX", "ANGLY", "ANGLZ", "ACCEX", "ACCEY", "ACCEZ",
    "GYROX", "GYROY", "GYROZ", "MAGNX", "MAGNY", "MAGNZ",
};

// Write position of each series; one set for the whole program, never reset, so a new
// connection continues the sweep where it stood.
int seriesWriteIndex[SeriesCount] = {};

void setAlpha(QLegendMarker *marker, qreal alpha)
{
    QBrush labelBrush = marker->labelBrush();
    QColor labelColor = labelBrush.color();
    labelColor.setAlphaF(float(alpha));
    labelBrush.setColor(labelColor);
    marker->setLabelBrush(labelBrush);

    QBrush brush = marker->brush();
    QColor brushColor = brush.color();
    brushColor.setAlphaF(float(alpha));
    brush.setColor(brushColor);
    marker->setBrush(brush);

    QPen pen = marker->pen();
    QColor penColor = pen.color();
    penColor.setAlphaF(float(alpha));
    pen.setColor(penColor);
    marker->setPen(pen);
}
} // namespace

void MainWindow::setupChart()
{
    auto *chart = new QChart(nullptr, Qt::WindowFlags());
    chart->setBackgroundRoundness(0);
    chart->setBackgroundVisible(false);

    const QColor background = palette().color(QPalette::Current, backgroundRole());
    const QColor foreground = palette().color(QPalette::Current, foregroundRole());
    chart->setTheme(chartThemeFor(background, foreground));
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    chart->legend()->setVisible(true);
    chart->legend()->setBackgroundVisible(false);
    chart->legend()->setAlignment(Qt::AlignRight);

    // Fixed label formats: the default ones follow the zoom with ever more decimals, which
    // the narrow chart elides. The sample axis counts whole samples.
    auto *axisX = new QValueAxis;
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisX->setMinorTickCount(1);
    axisX->setRange(0, 256);
    axisX->setGridLineVisible(true);
    axisX->setMinorGridLineVisible(false);
    chart->addAxis(axisX, Qt::AlignBottom);

    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.2f"));
    axisY->setTickCount(11);
    axisY->setMinorTickCount(4);
    axisY->setRange(-100, 100);
    axisY->setGridLineVisible(true);
    axisY->setMinorGridLineVisible(false);
    chart->addAxis(axisY, Qt::AlignLeft);

    // Golden-ratio hue steps in single precision keep neighbouring series apart.
    std::array<QColor, SeriesCount> colors;
    float hue = 0.0f;
    for (QColor &color : colors) {
        color = QColor::fromHslF(double(hue), 1.0, 0.4, 1.0);
        hue = std::fmod(hue + 0.618034f, 1.0f);
    }

    for (int i = 0; i < SeriesCount; ++i) {
        auto *series = new QLineSeries;
        series->setVisible(true);
        series->setUseOpenGL(false);
        series->setName(QString::fromLatin1(SeriesNames[i]));
        QPen pen = series->pen();
        pen.setWidth(2);
        pen.setStyle(Qt::SolidLine);
        pen.setColor(colors[size_t(i)]);
        series->setPen(pen);
        for (int j = 0; j < PointCount; ++j)
            series->append(j, 0);
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }

    // The marker toggle below shows these three again and hides the others, so that the
    // markers of hidden series are faded the same way a user's click fades them.
    const QList<QAbstractSeries *> all = chart->series();
    for (int i = 0; i < 3 && i < all.size(); ++i)
        all.at(i)->setVisible(false);

    const QList<QLegendMarker *> markers = chart->legend()->markers();
    for (QLegendMarker *marker : markers) {
        disconnect(marker, &QLegendMarker::clicked, this, &MainWindow::chartMarkerClicked);
        connect(marker, &QLegendMarker::clicked, this, &MainWindow::chartMarkerClicked);
        emit marker->clicked();
    }

    // setChart() hands the view's default chart back to us instead of deleting it.
    QChart *const defaultChart = ui->chartView->chart();
    ui->chartView->setChart(chart);
    delete defaultChart;
    ui->chartView->setRenderHint(QPainter::Antialiasing);
}

void MainWindow::updateChart(const double *values)
{
    const QList<QAbstractSeries *> all = ui->chartView->chart()->series();
    for (int i = 0; i < all.size() && i < SeriesCount; ++i) {
        auto *series = static_cast<QLineSeries *>(all.at(i));
        const int k = seriesWriteIndex[i];
        series->replace(k, k, values[i]);
        seriesWriteIndex[i] = (k + 1) % series->count();
    }
}

void MainWindow::chartMarkerClicked()
{
    auto *marker = qobject_cast<QLegendMarker *>(sender());
    if (!marker || marker->type() != QLegendMarker::LegendMarkerTypeXY)
        return;
    marker->series()->setVisible(!marker->series()->isVisible());
    marker->setVisible(true);
    setAlpha(marker, marker->series()->isVisible() ? 1.0 : 0.25);
}
