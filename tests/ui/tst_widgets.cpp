/*
 * Tests ChartView, DoubleSpinBox, ComboBox and ProgressBar by driving real shown widgets with
 * synthetic mouse, key and wheel events. Each test then checks axis ranges, emitted signals or
 * grabbed pixels. Chart tests build a ChartFixture, which puts in a chart with two line series on
 * x 0..256 and y -100..100, and wait for ready() before any gesture so that pixel-to-value mapping
 * holds. EventSink records what a child passes up to its parent, and PaintCounter counts paints.
 * Each test builds its own widgets, so no state carries from one test to the next.
 */
#include "ui/chartview.h"
#include "ui/combobox.h"
#include "ui/doublespinbox.h"
#include "ui/progressbar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChart>
#include <QImage>
#include <QKeyEvent>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include <memory>

using PointList = QList<QPointF>;

namespace {

// The tolerance is relative for expected magnitudes above one and absolute below. For 352 the
// default allows ±0.000352, and for 0.5 it allows ±1e-6.
bool near(double actual, double expected, double tolerance = 1e-6)
{
    return qAbs(actual - expected) <= tolerance * qMax(1.0, qAbs(expected));
}

// A shown chart view with one value axis per orientation and two line series on them,
// laid out as the sensor chart is: x 0..256, y -100..100. The plot area is fixed unless the
// chart is to lay itself out, as in the window.
enum class PlotArea { Fixed, Laid };

class ChartFixture
{
public:
    explicit ChartFixture(PlotArea plotArea = PlotArea::Fixed)
        : fixedPlotArea(plotArea == PlotArea::Fixed)
    {
        // Axes and series added to the chart become the chart's children. The chart itself passes
        // to the view at setChart, so the fixture frees nothing but the replaced default chart.
        auto *chart = new QChart;
        chart->legend()->hide();
        axisX = new QValueAxis;
        axisY = new QValueAxis;
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        first = new QLineSeries;
        second = new QLineSeries;
        // Each series is attached to both axes, so every range change the view makes also moves
        // the plotted curves.
        for (QLineSeries *series : {first, second}) {
            chart->addSeries(series);
            series->attachAxis(axisX);
            series->attachAxis(axisY);
        }
        axisX->setRange(0, 256);
        axisY->setRange(-100, 100);
        // A fixed plot area keeps pixels and values in step while the axis labels change.
        if (fixedPlotArea)
            chart->setPlotArea(QRectF(60, 20, 540, 400));
        // setChart releases the chart it replaces without deleting it, so the default chart is
        // deleted here once it has been swapped out.
        QChart *const defaultChart = view.chart();
        view.setChart(chart);
        delete defaultChart;
        // 640 x 480 is large enough to hold the fixed plot area, which spans x 60..600 and y
        // 20..420.
        view.resize(640, 480);
        view.show();
    }

    // Returns false instead of waiting when the fixed plot area has not taken hold, so a test
    // stops before it maps pixels on the wrong geometry. A laid-out chart only needs to be
    // exposed.
    bool ready()
    {
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        return !fixedPlotArea || view.chart()->plotArea() == QRectF(60, 20, 540, 400);
    }

    // Maps through the current axis ranges. With the fixed area at start, value (128, 0) maps to
    // (60 + 540 * 0.5, 20 + 400 * 0.5) = (330, 220).
    QPointF positionOf(qreal x, qreal y) const
    {
        return view.chart()->mapToPosition(QPointF(x, y));
    }
    QPoint pixelOf(qreal x, qreal y) const { return positionOf(x, y).toPoint(); }
    QPointF valueAt(QPointF position) const { return view.chart()->mapToValue(position); }

    // The fit gesture: a left drag inside the plot area towards its upper left.
    void dragUpLeft()
    {
        // The area is read at call time, so the drag also suits a laid-out chart. With the fixed
        // area the press lands at (465, 320) and the release at (195, 120).
        const QRectF area = view.chart()->plotArea();
        const QPoint press =
            (area.topLeft() + QPointF(0.75 * area.width(), 0.75 * area.height())).toPoint();
        const QPoint release =
            (area.topLeft() + QPointF(0.25 * area.width(), 0.25 * area.height())).toPoint();
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, press);
        QTest::mouseMove(view.viewport(), release);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, release);
    }

    // A unit lying still, or no data yet: the fit must leave a range every later gesture can
    // use, here -1..1.
    bool fitFlatTrace()
    {
        // All y values are zero across x 0..255, so the fit sees an extent of no height and x
        // becomes 0..255.
        first->replace(PointList{{0, 0}, {128, 0}, {255, 0}});
        // Hidden, so that only the first series counts towards the fit.
        second->setVisible(false);
        dragUpLeft();
        // Compared exactly: the fit must produce exactly -1 and 1, not values near them.
        return axisY->min() == -1.0 && axisY->max() == 1.0;
    }

    void sendWheel(QPointF position, QPoint angleDelta)
    {
        // Delivered with sendEvent, so the event is not marked spontaneous. The chart view handles
        // it itself; the combo box test below needs a spontaneous event instead.
        QWheelEvent event(position, view.viewport()->mapToGlobal(position), QPoint(), angleDelta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }

    const bool fixedPlotArea;
    // Held by value; the axis and series pointers below belong to the chart that this view owns.
    ChartView view;
    QValueAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
    QLineSeries *first = nullptr;
    QLineSeries *second = nullptr;
};

// Records the key and wheel events that reach it from its children.
class EventSink : public QWidget
{
public:
    // Key codes in arrival order, including modifier keys pressed on their own, so tests count a
    // key rather than compare the whole list.
    QList<int> keyPresses;
    int wheels = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keyPresses.append(event->key());
        // Accepting the event keeps it from travelling further up past this widget.
        event->accept();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

// Counts paint events on every object it is installed on. eventFilter returns false, so each paint
// still takes place.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class tst_Widgets : public QObject
{
    Q_OBJECT

private slots:
    void metaObjectClassNames();

    void wheelZoomsAboutPointerValue_data();
    void wheelZoomsAboutPointerValue();
    void rightDragPansWithPointer();
    void anyReleaseEndsPanning_data();
    void anyReleaseEndsPanning();
    void rightClickNeverZoomsOut();
    void upLeftDragFitsVisibleSeries_data();
    void upLeftDragFitsVisibleSeries();
    void flatFitThenRubberBandZoomsIn();
    void flatFitThenPanningMovesVertically();
    void flatFitThenResizeRedrawsAtNewSize();
    void otherLeftReleaseIsNoFit_data();
    void otherLeftReleaseIsNoFit();

    void spinBoxReturnOrEnterFinishesAfterValueTaken_data();
    void spinBoxReturnOrEnterFinishesAfterValueTaken();
    void spinBoxEveryStepFinishes_data();
    void spinBoxEveryStepFinishes();
    void spinBoxSetValueAndTypingStaySilent();

    void comboBoxWheelAndKeysChangeNothingAndReachParent_data();
    void comboBoxWheelAndKeysChangeNothingAndReachParent();
    void comboBoxReceiverRefillsBeforeListOpens_data();
    void comboBoxReceiverRefillsBeforeListOpens();

    void progressBarPaintsLeftmostColumns_data();
    void progressBarPaintsLeftmostColumns();
    void progressBarUnchangedValueSchedulesNoRepaint();
};

void tst_Widgets::metaObjectClassNames()
{
    ChartView chart;
    DoubleSpinBox spin;
    ComboBox combo;
    ProgressBar bar;
    QCOMPARE(chart.metaObject()->className(), "ChartView");
    QCOMPARE(spin.metaObject()->className(), "DoubleSpinBox");
    QCOMPARE(combo.metaObject()->className(), "ComboBox");
    QCOMPARE(bar.metaObject()->className(), "ProgressBar");
    QVERIFY(chart.qt_metacast("ChartView"));
    QVERIFY(bar.inherits("QLabel"));

    // The signals are the classes' only own meta-methods.
    QCOMPARE(spin.metaObject()->methodCount() - spin.metaObject()->methodOffset(), 1);
    QCOMPARE(spin.metaObject()->method(spin.metaObject()->methodOffset()).methodSignature(),
             QByteArray("inputFinished()"));
    QCOMPARE(combo.metaObject()->methodCount() - combo.metaObject()->methodOffset(), 1);
    QCOMPARE(combo.metaObject()->method(combo.metaObject()->methodOffset()).methodSignature(),
             QByteArray("dropDwon()"));

    QCOMPARE(spin.focusPolicy(), Qt::ClickFocus);
    QCOMPARE(combo.focusPolicy(), Qt::ClickFocus);
    // Compared with a fresh QChartView rather than a fixed value, so ChartView must keep whatever
    // the base class uses.
    QCOMPARE(chart.focusPolicy(), QChartView().focusPolicy());
    // The rubber band is off at start; a left press turns it on, as later tests show.
    QCOMPARE(chart.rubberBand(), QChartView::NoRubberBand);
}

void tst_Widgets::wheelZoomsAboutPointerValue_data()
{
    QTest::addColumn<bool>("flatFitFirst");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");

    // Pointer at value (64, 20) on 0..256 x -100..100.
    QTest::newRow("away from user widens by 1.5")
        << false << QPointF(64, 20) << QPoint(0, 120) << -32.0 << 352.0 << -160.0 << 140.0;
    // Narrowing keeps 64 fixed: 64 - 64 * 2/3 ≈ 21.33 to 64 + 192 * 2/3 = 192, and likewise for y
    // about 20.
    QTest::newRow("towards user narrows to 2/3")
        << false << QPointF(64, 20) << QPoint(0, -120) << 64.0 - 64.0 * 2 / 3
        << 64.0 + 192.0 * 2 / 3 << 20.0 - 120.0 * 2 / 3 << 20.0 + 80.0 * 2 / 3;
    // A horizontal delta of +120 acts like the vertical one and widens the ranges by 1.5.
    QTest::newRow("purely horizontal zooms out")
        << false << QPointF(64, 20) << QPoint(120, 0) << -32.0 << 352.0 << -160.0 << 140.0;
    // Once stuck at 0..0, the vertical axis ignored the wheel.
    QTest::newRow("after a flat fit: -1..1 widens about 0.5")
        << true << QPointF(64, 0.5) << QPoint(0, 120) << -32.0 << 64 + 191 * 1.5 << 0.5 - 1.5 * 1.5
        << 0.5 + 0.5 * 1.5;
}

void tst_Widgets::wheelZoomsAboutPointerValue()
{
    QFETCH(bool, flatFitFirst);
    QFETCH(QPointF, pointer);
    QFETCH(QPoint, angleDelta);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, yMin);
    QFETCH(double, yMax);

    ChartFixture f;
    QVERIFY(f.ready());
    // After the flat fit the ranges are 0..255 and -1..1. The last row's pointer (64, 0.5) then
    // gives x -32..350.5 and y 0.5 - 1.5 * 1.5 = -1.75 to 0.5 + 0.5 * 1.5 = 1.25.
    if (flatFitFirst)
        QVERIFY(f.fitFlatTrace());
    const QPointF position = f.positionOf(pointer.x(), pointer.y());
    // Keeps a row from passing with a pointer that lies outside the plotted area.
    QVERIFY(f.view.chart()->plotArea().contains(position));

    f.sendWheel(position, angleDelta);

    // Printing with 17 significant digits shows the full value when a comparison fails.
    QVERIFY2(near(f.axisX->min(), xMin), qPrintable(QString::number(f.axisX->min(), 'g', 17)));
    QVERIFY2(near(f.axisX->max(), xMax), qPrintable(QString::number(f.axisX->max(), 'g', 17)));
    QVERIFY2(near(f.axisY->min(), yMin), qPrintable(QString::number(f.axisY->min(), 'g', 17)));
    QVERIFY2(near(f.axisY->max(), yMax), qPrintable(QString::number(f.axisY->max(), 'g', 17)));

    // The value under the pointer stays where it was.
    const QPointF after = f.valueAt(position);
    QVERIFY2(near(after.x(), pointer.x()) && near(after.y(), pointer.y()),
             qPrintable(QStringLiteral("%1, %2").arg(after.x()).arg(after.y())));
}

void tst_Widgets::rightDragPansWithPointer()
{
    ChartFixture f;
    QVERIFY(f.ready());
    QWidget *viewport = f.view.viewport();
    const QPoint start = f.pixelOf(128, 0);

    QTest::mousePress(viewport, Qt::RightButton, {}, start);
    // 40 pixels of 540 across 256 units is about 18.96 units, so x becomes roughly -18.96..237.04.
    // The bounds allow for pixel rounding.
    QTest::mouseMove(viewport, start + QPoint(40, 0));
    // Pointer moved right: the curves follow it, so smaller x values come into view.
    QVERIFY(f.axisX->min() < -1);
    QVERIFY(f.axisX->max() < 255);
    // The width stays 256: panning shifts the range and never scales it.
    QVERIFY(near(f.axisX->max() - f.axisX->min(), 256, 1e-3));
    QVERIFY(near(f.axisY->min(), -100, 1e-6));

    const double xMinAfterRight = f.axisX->min();
    // 30 pixels of 400 across 200 units is 15 units, so y becomes roughly -85..115.
    QTest::mouseMove(viewport, start + QPoint(40, 30));
    // Pointer moved down: larger y values come into view; x stays.
    QVERIFY(f.axisY->min() > -99);
    QVERIFY(f.axisY->max() > 101);
    QVERIFY(near(f.axisY->max() - f.axisY->min(), 200, 1e-3));
    QVERIFY(near(f.axisX->min(), xMinAfterRight, 1e-9));

    // Panning goes by pixel movement: moving back restores the ranges.
    QTest::mouseMove(viewport, start);
    // Back at the start pixel, the ranges match the originals to within rounding.
    QVERIFY(near(f.axisX->min(), 0, 1e-3));
    QVERIFY(near(f.axisY->min(), -100, 1e-3));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, start);
}

void tst_Widgets::anyReleaseEndsPanning_data()
{
    // Any released button must end a right-button pan, not only the right one.
    QTest::addColumn<Qt::MouseButton>("releasedButton");
    QTest::newRow("right release") << Qt::RightButton;
    QTest::newRow("left release") << Qt::LeftButton;
    QTest::newRow("middle release") << Qt::MiddleButton;
}

void tst_Widgets::anyReleaseEndsPanning()
{
    QFETCH(Qt::MouseButton, releasedButton);

    ChartFixture f;
    QVERIFY(f.ready());
    QWidget *viewport = f.view.viewport();
    const QPoint start = f.pixelOf(128, 0);

    QTest::mousePress(viewport, Qt::RightButton, {}, start);
    QTest::mouseRelease(viewport, releasedButton, {}, start);
    // Keep a button down so that the test sends real move events.
    QTest::mousePress(viewport, Qt::MiddleButton, {}, start);
    // The ranges are unchanged after this move, so the pan has ended, and a middle-button drag
    // does not pan.
    QTest::mouseMove(viewport, start + QPoint(50, 50));
    QCOMPARE(f.axisX->min(), 0.0);
    QCOMPARE(f.axisX->max(), 256.0);
    QCOMPARE(f.axisY->min(), -100.0);
    QCOMPARE(f.axisY->max(), 100.0);
    QTest::mouseRelease(viewport, Qt::MiddleButton, {}, start + QPoint(50, 50));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, start + QPoint(50, 50));
}

void tst_Widgets::rightClickNeverZoomsOut()
{
    ChartFixture f;
    QVERIFY(f.ready());
    QWidget *viewport = f.view.viewport();
    const QPoint at = f.pixelOf(128, 0);

    // A left click turns the rubber band on, with which QChartView zooms out on a right release.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QCOMPARE(f.view.rubberBand(), QChartView::RectangleRubberBand);
    QCOMPARE(f.axisX->min(), 0.0);
    QCOMPARE(f.axisX->max(), 256.0);

    // QChartView would zoom out here; ChartView must keep all four ranges.
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QCOMPARE(f.axisX->min(), 0.0);
    QCOMPARE(f.axisX->max(), 256.0);
    QCOMPARE(f.axisY->min(), -100.0);
    QCOMPARE(f.axisY->max(), 100.0);
}

void tst_Widgets::upLeftDragFitsVisibleSeries_data()
{
    QTest::addColumn<PointList>("firstPoints");
    QTest::addColumn<bool>("firstVisible");
    QTest::addColumn<PointList>("secondPoints");
    QTest::addColumn<bool>("secondVisible");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");

    const PointList a{{10, -5}, {100, 40}, {200, 7}};
    const PointList b{{50, -20}, {240, 90}};
    // With both visible: x from min(10, 50) to max(200, 240), and y from min(-5, -20) to max(40,
    // 90).
    QTest::newRow("both visible: extent of all points")
        << a << true << b << true << 10.0 << 240.0 << -20.0 << 90.0;
    QTest::newRow("hidden series left out")
        << a << true << b << false << 10.0 << 200.0 << -5.0 << 40.0;
    // An empty first series adds no points, so only b's extent is used.
    QTest::newRow("empty visible series adds nothing")
        << PointList() << true << b << true << 50.0 << 240.0 << -20.0 << 90.0;
    // With nothing visible there is no extent, and the fit leaves the ranges as they were.
    QTest::newRow("all hidden: ranges kept")
        << a << false << b << false << 0.0 << 256.0 << -100.0 << 100.0;
    // An extent of no width becomes the value plus and minus one.
    QTest::newRow("flat trace: value +-1 vertically")
        << PointList{{0, 5}, {255, 5}} << true << b << false << 0.0 << 255.0 << 4.0 << 6.0;
    QTest::newRow("no data yet: all zero gives -1..1")
        << PointList{{0, 0}, {128, 0}, {255, 0}} << true << b << false << 0.0 << 255.0 << -1.0
        << 1.0;
    // The points share x = 50, so x becomes 49..51 while y keeps the -3..7 extent.
    QTest::newRow("vertical trace: value +-1 horizontally")
        << PointList{{50, -3}, {50, 7}} << true << b << false << 49.0 << 51.0 << -3.0 << 7.0;
    // A single point at (100, -5) has no extent either way and becomes 99..101 by -6..-4.
    QTest::newRow("one point: value +-1 both ways")
        << PointList{{100, -5}} << true << b << false << 99.0 << 101.0 << -6.0 << -4.0;
    // Each series is flat, but together they span -5..5, which has height, so no ±1 is added.
    QTest::newRow("two flat series at different heights are no flat extent")
        << PointList{{0, 5}, {255, 5}} << true << PointList{{0, -5}, {255, -5}} << true << 0.0
        << 255.0 << -5.0 << 5.0;
}

void tst_Widgets::upLeftDragFitsVisibleSeries()
{
    QFETCH(PointList, firstPoints);
    QFETCH(bool, firstVisible);
    QFETCH(PointList, secondPoints);
    QFETCH(bool, secondVisible);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, yMin);
    QFETCH(double, yMax);

    ChartFixture f;
    // Data and visibility are set before ready(), so the fit sees them from the first gesture.
    f.first->replace(firstPoints);
    f.first->setVisible(firstVisible);
    f.second->replace(secondPoints);
    f.second->setVisible(secondVisible);
    QVERIFY(f.ready());
    f.dragUpLeft();

    // Exactly the data extent: the rubber band zoomed nothing on top of the fit.
    QCOMPARE(f.axisX->min(), xMin);
    QCOMPARE(f.axisX->max(), xMax);
    QCOMPARE(f.axisY->min(), yMin);
    QCOMPARE(f.axisY->max(), yMax);
    // The fit switches the rubber band off, which keeps the release from zooming on top of it.
    QCOMPARE(f.view.rubberBand(), QChartView::NoRubberBand);

    // The next left press brings the rubber band back.
    const QPoint press = f.view.chart()->plotArea().center().toPoint();
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, press);
    QCOMPARE(f.view.rubberBand(), QChartView::RectangleRubberBand);
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, press);
}

void tst_Widgets::flatFitThenRubberBandZoomsIn()
{
    ChartFixture f;
    QVERIFY(f.ready());
    QVERIFY(f.fitFlatTrace());
    QWidget *viewport = f.view.viewport();
    // The band runs from (50, 0.5) to (150, -0.5) on the flat-fit ranges 0..255 and -1..1.
    const QPoint press = f.pixelOf(50, 0.5);
    const QPoint release = f.pixelOf(150, -0.5);
    // With the fixed 400-pixel height, one pixel is 2 / 400 = 0.005 units, so y must land within
    // 0.01 of ±0.5.
    const double yPerPixel = 2.0 / f.view.chart()->plotArea().height();

    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QTest::mouseMove(viewport, release);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, release);
    QVERIFY2(qAbs(f.axisY->min() + 0.5) <= 2 * yPerPixel &&
                 qAbs(f.axisY->max() - 0.5) <= 2 * yPerPixel,
             qPrintable(QStringLiteral("%1..%2").arg(f.axisY->min()).arg(f.axisY->max())));
    // At 255 / 540 ≈ 0.47 units per pixel, an x tolerance of 2 units is about four pixels.
    QVERIFY2(qAbs(f.axisX->min() - 50) < 2 && qAbs(f.axisX->max() - 150) < 2,
             qPrintable(QStringLiteral("%1..%2").arg(f.axisX->min()).arg(f.axisX->max())));
}

void tst_Widgets::flatFitThenPanningMovesVertically()
{
    ChartFixture f;
    QVERIFY(f.ready());
    QVERIFY(f.fitFlatTrace());
    QWidget *viewport = f.view.viewport();
    const QPoint start = f.pixelOf(128, 0);
    const double yPerPixel = 2.0 / f.view.chart()->plotArea().height();

    QTest::mousePress(viewport, Qt::RightButton, {}, start);
    QTest::mouseMove(viewport, start + QPoint(0, 40));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, start + QPoint(0, 40));
    // Pointer moved down 40 pixels: the range moved up by as many pixels' worth.
    QVERIFY2(near(f.axisY->min(), -1 + 40 * yPerPixel, 1e-3) &&
                 near(f.axisY->max(), 1 + 40 * yPerPixel, 1e-3),
             qPrintable(QStringLiteral("%1..%2").arg(f.axisY->min()).arg(f.axisY->max())));
}

// Whether a pixel of the curve's colour lies in a short column around a point.
static bool curveDrawnAt(const QImage &image, QPoint at, const QColor &color)
{
    // Scans nine pixels centred on the point, so a 3-pixel pen that is off by rounding is still
    // found. A pixel matches when the summed RGB difference is below 60.
    for (int dy = -4; dy <= 4; ++dy) {
        const QColor c = image.pixelColor(at + QPoint(0, dy));
        if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) +
                qAbs(c.blue() - color.blue()) <
            60)
            return true;
    }
    return false;
}

void tst_Widgets::flatFitThenResizeRedrawsAtNewSize()
{
    // Laid out by the chart itself, so that resizing the view grows the plot area.
    ChartFixture f(PlotArea::Laid);
    QVERIFY(f.ready());
    const QColor red(255, 0, 0);
    f.first->setPen(QPen(red, 3));
    QVERIFY(f.fitFlatTrace());
    // Retried, because the curve shows only once a paint has run after the fit.
    QTRY_VERIFY(curveDrawnAt(f.view.grab().toImage(), f.pixelOf(128, 0), red));
    const QRectF before = f.view.chart()->plotArea();

    f.view.resize(900, 640);
    // The window grows by 260 x 160 pixels, so the plot area must gain more than 200 x 100.
    QTRY_VERIFY(f.view.chart()->plotArea().width() > before.width() + 200);
    QTRY_VERIFY(f.view.chart()->plotArea().height() > before.height() + 100);
    const QRectF after = f.view.chart()->plotArea();
    // The trace still runs through the middle of the grown plot area, out to its right end.
    const QPoint middleRight(int(after.right()) - 10, int(after.center().y()));
    QVERIFY2(after.right() - 10 > before.right(), "the plot area did not grow to the right");
    const QImage image = f.view.grab().toImage();
    QVERIFY(curveDrawnAt(image, middleRight, red));
    QVERIFY(curveDrawnAt(image, QPoint(int(after.center().x()), middleRight.y()), red));
    // Zero is the middle of -1..1, so the trace's right end must sit on the plot area's vertical
    // centre.
    QVERIFY(qAbs(f.positionOf(255, 0).y() - after.center().y()) < 2);
}

void tst_Widgets::otherLeftReleaseIsNoFit_data()
{
    // Only a drag up and to the left fits. Each row here is another shape of release, which falls
    // to the base class rubber band.
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("release at press point") << QPoint(0, 0);
    QTest::newRow("left but down") << QPoint(-80, 60);
    QTest::newRow("up but right") << QPoint(80, -60);
    QTest::newRow("left, same height") << QPoint(-80, 0);
    QTest::newRow("down and right") << QPoint(80, 60);
}

void tst_Widgets::otherLeftReleaseIsNoFit()
{
    QFETCH(QPoint, offset);

    ChartFixture f;
    // Data whose fit would be unmistakable.
    f.first->replace(PointList{{10, -5}, {240, 90}});
    QVERIFY(f.ready());
    QWidget *viewport = f.view.viewport();
    const QPoint press = f.pixelOf(128, 0);
    const QPoint release = press + offset;
    // Normalised so that its top left holds the smaller x and the larger y, whatever the drag's
    // direction.
    const QRect band = QRect(press, release).normalized();
    const QPointF topLeft = f.valueAt(band.topLeft());
    const QPointF bottomRight = f.valueAt(band.bottomRight());
    // About 256 / 540 ≈ 0.47 units per pixel across and 200 / 400 = 0.5 down, for a two-pixel
    // tolerance.
    const double xPerPixel = 256.0 / f.view.chart()->plotArea().width();
    const double yPerPixel = 200.0 / f.view.chart()->plotArea().height();

    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QTest::mouseMove(viewport, release);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, release);

    // No fit ran, so the rubber band the press turned on is still on.
    QCOMPARE(f.view.rubberBand(), QChartView::RectangleRubberBand);
    // These are the rows "release at press point" and "left, same height", whose band has no
    // height.
    if (offset.x() == 0 || offset.y() == 0) {
        // A band without area zooms nothing.
        QCOMPARE(f.axisX->min(), 0.0);
        QCOMPARE(f.axisX->max(), 256.0);
        QCOMPARE(f.axisY->min(), -100.0);
        QCOMPARE(f.axisY->max(), 100.0);
        return;
    }
    // The base class zoomed into the band.
    QVERIFY2(qAbs(f.axisX->min() - topLeft.x()) <= 2 * xPerPixel,
             qPrintable(QString::number(f.axisX->min())));
    QVERIFY2(qAbs(f.axisX->max() - bottomRight.x()) <= 2 * xPerPixel,
             qPrintable(QString::number(f.axisX->max())));
    QVERIFY2(qAbs(f.axisY->min() - bottomRight.y()) <= 2 * yPerPixel,
             qPrintable(QString::number(f.axisY->min())));
    QVERIFY2(qAbs(f.axisY->max() - topLeft.y()) <= 2 * yPerPixel,
             qPrintable(QString::number(f.axisY->max())));
}

void tst_Widgets::spinBoxReturnOrEnterFinishesAfterValueTaken_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    // Shift+Return must also count as Return.
    QTest::newRow("Shift+Return") << int(Qt::Key_Return)
                                  << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void tst_Widgets::spinBoxReturnOrEnterFinishesAfterValueTaken()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    DoubleSpinBox spin;
    spin.setRange(-100, 100);
    spin.setDecimals(2);
    spin.setValue(1);
    // Without tracking the typed text only becomes the value on Return or Enter.
    spin.setKeyboardTracking(false);
    spin.show();
    spin.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&spin));
    spin.setFocus();
    spin.selectAll();

    QList<double> valuesAtSignal;
    connect(&spin, &DoubleSpinBox::inputFinished, &spin,
            [&] { valuesAtSignal.append(spin.value()); });
    QTest::keyClicks(&spin, QStringLiteral("12.5"));
    // Typing alone emits nothing and, without tracking, leaves the value at 1.
    QVERIFY(valuesAtSignal.isEmpty());
    QCOMPARE(spin.value(), 1.0);

    QTest::keyClick(&spin, Qt::Key(key), modifiers);
    QCOMPARE(valuesAtSignal, QList<double>{12.5});
}

void tst_Widgets::spinBoxEveryStepFinishes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("expected");

    QTest::newRow("stepBy(1)") << "stepBy" << 5.0 << 6.0;
    QTest::newRow("stepUp slot") << "stepUp" << 5.0 << 6.0;
    QTest::newRow("stepDown slot") << "stepDown" << 5.0 << 4.0;
    QTest::newRow("Up key") << "Up" << 5.0 << 6.0;
    QTest::newRow("Down key") << "Down" << 5.0 << 4.0;
    // PageUp steps ten single steps: 5 + 10 = 15, clamped to the maximum 10.
    QTest::newRow("PageUp key") << "PageUp" << 5.0 << 10.0;
    QTest::newRow("wheel away from user") << "wheel" << 5.0 << 6.0;
    // At the maximum the value cannot change, yet the step must still emit once.
    QTest::newRow("stepBy at maximum keeps value") << "stepBy" << 10.0 << 10.0;
    QTest::newRow("stepUp at maximum keeps value") << "stepUp" << 10.0 << 10.0;
}

void tst_Widgets::spinBoxEveryStepFinishes()
{
    QFETCH(QString, action);
    QFETCH(double, start);
    QFETCH(double, expected);

    DoubleSpinBox spin;
    spin.setRange(0, 10);
    spin.setSingleStep(1);
    spin.setValue(start);
    spin.show();
    spin.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&spin));
    spin.setFocus();
    QSignalSpy finished(&spin, &DoubleSpinBox::inputFinished);

    // The action name picks the call or the synthetic input for the step.
    if (action == "stepBy") {
        spin.stepBy(1);
    } else if (action == "stepUp") {
        spin.stepUp();
    } else if (action == "stepDown") {
        spin.stepDown();
    } else if (action == "Up") {
        QTest::keyClick(&spin, Qt::Key_Up);
    } else if (action == "Down") {
        QTest::keyClick(&spin, Qt::Key_Down);
    } else if (action == "PageUp") {
        QTest::keyClick(&spin, Qt::Key_PageUp);
    } else if (action == "wheel") {
        const QPointF at = spin.rect().center();
        // One notch of +120, away from the user, is one step up.
        QWheelEvent event(at, spin.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&spin, &event);
    }

    QCOMPARE(spin.value(), expected);
    // Exactly once per step, including when the step is clamped.
    QCOMPARE(finished.count(), 1);
}

void tst_Widgets::spinBoxSetValueAndTypingStaySilent()
{
    DoubleSpinBox spin;
    spin.setRange(0, 10);
    spin.show();
    spin.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&spin));
    spin.setFocus();
    QSignalSpy finished(&spin, &DoubleSpinBox::inputFinished);
    QSignalSpy changed(&spin, &QDoubleSpinBox::valueChanged);

    spin.setValue(3);
    spin.setValue(42); // clamped to the maximum
    // Both calls change the value, 0 to 3 and 3 to 10, so valueChanged fires twice while
    // inputFinished stays silent.
    QCOMPARE(changed.count(), 2);
    spin.selectAll();
    QTest::keyClicks(&spin, QStringLiteral("7"));
    // Tab moves focus away, which commits the typed 7 but must not count as finishing input.
    QTest::keyClick(&spin, Qt::Key_Tab);
    QCOMPARE(spin.value(), 7.0);
    QCOMPARE(finished.count(), 0);
}

void tst_Widgets::comboBoxWheelAndKeysChangeNothingAndReachParent_data()
{
    QTest::addColumn<int>("key"); // 0: a wheel event
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("wheelDelta");

    QTest::newRow("wheel towards user") << 0 << Qt::KeyboardModifiers() << -120;
    QTest::newRow("wheel away from user") << 0 << Qt::KeyboardModifiers() << 120;
    QTest::newRow("Down key") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << 0;
    QTest::newRow("Up key") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << 0;
    QTest::newRow("End key") << int(Qt::Key_End) << Qt::KeyboardModifiers() << 0;
    QTest::newRow("letter of an item") << int(Qt::Key_C) << Qt::KeyboardModifiers() << 0;
    // These rows name keys that normally open the list, and the combo box must not open it.
    QTest::newRow("Space would open the list")
        << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 0;
    QTest::newRow("F4 would open the list") << int(Qt::Key_F4) << Qt::KeyboardModifiers() << 0;
    QTest::newRow("Alt+Down would open the list")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
}

void tst_Widgets::comboBoxWheelAndKeysChangeNothingAndReachParent()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, wheelDelta);

    // An EventSink parent, so events passed up from the combo box are counted.
    EventSink parent;
    auto *layout = new QVBoxLayout(&parent);
    auto *combo = new ComboBox(&parent);
    layout->addWidget(combo);
    combo->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    combo->setCurrentIndex(1);
    parent.show();
    parent.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&parent));
    combo->setFocus();
    QSignalSpy indexChanged(combo, &QComboBox::currentIndexChanged);
    QSignalSpy dropDwon(combo, &ComboBox::dropDwon);

    if (key == 0) {
        const QPointF at = combo->rect().center();
        QWheelEvent event(at, combo->mapToGlobal(at), QPoint(), QPoint(0, wheelDelta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered as from the window system (sendEvent would clear the flag): only such
        // wheel events travel on to the parent.
        QSpontaneKeyEvent::setSpontaneous(&event);
        // notify delivers the event directly and keeps the spontaneous flag that was set above.
        qApp->notify(combo, &event);
        QCOMPARE(parent.wheels, 1);
    } else {
        QTest::keyClick(combo, Qt::Key(key), modifiers);
        // Modifier keys arrive as presses of their own.
        QCOMPARE(parent.keyPresses.count(key), 1);
    }

    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(indexChanged.count(), 0);
    QCOMPARE(dropDwon.count(), 0);
    // The list stays closed and the selection stays on the middle item "B".
    QVERIFY(!combo->view()->isVisible());
}

void tst_Widgets::comboBoxReceiverRefillsBeforeListOpens_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("showPopup from code") << false;
    QTest::newRow("mouse click") << true;
}

void tst_Widgets::comboBoxReceiverRefillsBeforeListOpens()
{
    QFETCH(bool, byMouse);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new ComboBox(&window);
    layout->addWidget(combo);
    combo->addItem(QStringLiteral("stale"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    int refills = 0;
    bool listWasVisible = false;
    // Each emission replaces the items with refills + 1 entries. On round 2 these are "port 2.0"
    // to "port 2.2", three rows.
    connect(combo, &ComboBox::dropDwon, combo, [&] {
        ++refills;
        // Read during emission, so the test can require that the signal comes before the list is
        // shown.
        listWasVisible = combo->view()->isVisible();
        combo->clear();
        for (int i = 0; i < refills + 1; ++i)
            combo->addItem(QStringLiteral("port %1.%2").arg(refills).arg(i));
    });

    for (int round = 1; round <= 2; ++round) {
        if (byMouse)
            QTest::mouseClick(combo, Qt::LeftButton);
        else
            combo->showPopup();
        QCOMPARE(refills, round);
        QVERIFY(!listWasVisible);
        // Retried, because the popup may become visible only after the event loop runs.
        QTRY_VERIFY(combo->view()->isVisible());
        // The open list shows what the receiver put in.
        QAbstractItemModel *model = combo->view()->model();
        QCOMPARE(model->rowCount(), round + 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("port %1.0").arg(round));
        combo->hidePopup();
        // Waits until the list is closed, so that round 2 opens it afresh and emits again.
        QTRY_VERIFY(!combo->view()->isVisible());
    }
}

void tst_Widgets::progressBarPaintsLeftmostColumns_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");

    // The rows agree with width * percent / 100 rounded down: 301 * 50 / 100 = 150.5 gives 150,
    // and 301 * 1 / 100 = 3.01 gives 3.
    QTest::newRow("0 shows no bar") << 0 << 301 << 0;
    QTest::newRow("50 of 301 fills 150") << 50 << 301 << 150;
    QTest::newRow("100 fills the whole width") << 100 << 301 << 301;
    QTest::newRow("1 of 301 fills 3") << 1 << 301 << 3;
    QTest::newRow("99 of 200 fills 198") << 99 << 200 << 198;
}

void tst_Widgets::progressBarPaintsLeftmostColumns()
{
    QFETCH(int, percent);
    QFETCH(int, width);
    QFETCH(int, columns);

    const QColor bar(0, 200, 0);
    const QColor ground(Qt::black);
    ProgressBar progress;
    QPalette palette = progress.palette();
    // The bar is drawn in the WindowText colour on the Window colour. Distinct colours let every
    // pixel be classified.
    palette.setColor(QPalette::WindowText, bar);
    palette.setColor(QPalette::Window, ground);
    progress.setPalette(palette);
    progress.resize(width, 6);
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    progress.setValue(percent);

    const QImage image = progress.grab().toImage();
    QCOMPARE(image.width(), width);
    // Every pixel is checked, so the bar must have a sharp edge with no blended column and fill
    // the full height.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor expected = x < columns ? bar : ground;
            if (image.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixelColor(x, y).name(), expected.name())));
        }
    }
}

void tst_Widgets::progressBarUnchangedValueSchedulesNoRepaint()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *progress = new ProgressBar(&window);
    auto *sentinel = new QLabel(QStringLiteral("sentinel"), &window);
    layout->addWidget(progress);
    layout->addWidget(sentinel);
    window.resize(300, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    PaintCounter progressPaints;
    PaintCounter sentinelPaints;
    // Installed after exposure, so the first paints of the window are not counted.
    progress->installEventFilter(&progressPaints);
    sentinel->installEventFilter(&sentinelPaints);

    progress->setValue(40);
    // A real change of value must reach a paint.
    QTRY_VERIFY(progressPaints.paints > 0);

    // A repaint of the sentinel flushes every pending update of the window: had the bar
    // scheduled one, it would be painted in the same pass.
    progressPaints.paints = 0;
    sentinelPaints.paints = 0;
    // The same value a second time; the paint that follows the sentinel's update must not include
    // the bar.
    progress->setValue(40);
    sentinel->update();
    QTRY_VERIFY(sentinelPaints.paints > 0);
    QCOMPARE(progressPaints.paints, 0);
}

QTEST_MAIN(tst_Widgets)
#include "tst_widgets.moc"
