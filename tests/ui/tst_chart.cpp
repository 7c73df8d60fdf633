/*
 * Tests the main window's chart as the window's constructor builds it. A fresh MainWindow is made
 * before each test and destroyed after it, while one TemporaryWorkingDirectory serves as the
 * working directory for the whole run. Each test reaches the chart through the ChartView named
 * "chartView" and takes series by index, assuming that order matches the legend markers. The tests
 * cover how updateChart writes into and wraps each series, which series show at start, the pens,
 * the axes, legend-marker clicks, and the theme picked from the lightness of two palette colours.
 */
#include "ui/charttheme.h"
#include "ui/chartview.h"
#include "ui/mainwindow.h"

#include <QChart>
#include <QDir>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

#include "temporaryworkingdirectory.h"

#include <memory>

// The chart of the main window, built by the window's own set-up.
class tst_Chart : public QObject
{
    Q_OBJECT

private slots:
    // Checks the temporary working directory once; if it is invalid, the run stops before any
    // window is built.
    void initTestCase();
    void init();
    void cleanup();

    // Runs first: the write positions are one set for the whole process.
    void updateWritesRingAndWraps();
    void startStateShowsOnlyAttitude();
    void seriesHues_data();
    void seriesHues();
    void axesAsBuilt();
    void markerClickTogglesSeries();
    void darkPaletteGivesDarkTheme();
    void themeFromLightness_data();
    void themeFromLightness();

private:
    // Looks the view up by object name on every call, so it always reads the current window's
    // chart.
    QChart *chart() const { return window->findChild<ChartView *>("chartView")->chart(); }
    // The static_cast assumes every series is a QLineSeries; the index follows the order the
    // series were added to the chart.
    QLineSeries *series(int i) const { return static_cast<QLineSeries *>(chart()->series().at(i)); }

    // Lives as long as the test object, so every window made by init runs in the same directory.
    TemporaryWorkingDirectory dir;
    std::unique_ptr<MainWindow> window;
};

void tst_Chart::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_Chart::init()
{
    // A new window per test, so each test sees the start state rather than what an earlier test
    // clicked or wrote.
    window = std::make_unique<MainWindow>();
}

void tst_Chart::cleanup()
{
    window.reset();
}

void tst_Chart::updateWritesRingAndWraps()
{
    // One value per series, all twelve handed over in a single updateChart call.
    double values[12];
    // 257 calls is one more than the 256 points each series keeps, so the last call must wrap to
    // the start; call c writes c*100+i into series i, e.g. call 3 gives series 2 the value 302.
    for (int call = 0; call < 257; ++call) {
        for (int i = 0; i < 12; ++i)
            values[i] = call * 100 + i;
        window->updateChart(values);
        // The first call must land on point 0 of every series, with x 0 and the value equal to the
        // series index.
        if (call == 0) {
            for (int i = 0; i < 12; ++i)
                QCOMPARE(series(i)->at(0), QPointF(0, i));
        }
    }
    // Call 256 wrote point 255, call 257 overwrote point 0; hidden series are written too.
    for (int i = 0; i < 12; ++i) {
        QLineSeries *s = series(i);
        // The count stays at 256 after 257 calls, so updates replace points instead of appending.
        QCOMPARE(s->count(), 256);
        QCOMPARE(s->at(255), QPointF(255, 255 * 100 + i));
        QCOMPARE(s->at(0), QPointF(0, 256 * 100 + i));
        // Point 1 still holds the second call's values, so the wrap overwrote only point 0.
        QCOMPARE(s->at(1), QPointF(1, 1 * 100 + i));
    }
}

void tst_Chart::startStateShowsOnlyAttitude()
{
    const QList<QLegendMarker *> markers = chart()->legend()->markers();
    // One marker per series, all twelve kept in the legend even when their series is hidden.
    QCOMPARE(markers.size(), 12);
    const QStringList names = {"ANGLX", "ANGLY", "ANGLZ", "ACCEX", "ACCEY", "ACCEZ",
                               "GYROX", "GYROY", "GYROZ", "MAGNX", "MAGNY", "MAGNZ"};
    for (int i = 0; i < 12; ++i) {
        QLegendMarker *m = markers.at(i);
        // Only the first three series (ANGLX, ANGLY, ANGLZ) start visible; the hidden ones are
        // marked by a faded label, brush and pen at alpha 0.25 instead of 1.0.
        const bool shown = i < 3;
        QCOMPARE(m->series()->name(), names.at(i));
        QCOMPARE(m->series()->isVisible(), shown);
        QVERIFY(m->isVisible());
        const qreal alpha = shown ? 1.0 : 0.25;
        QVERIFY2(qAbs(m->labelBrush().color().alphaF() - alpha) < 0.01, qPrintable(names.at(i)));
        QVERIFY(qAbs(m->brush().color().alphaF() - alpha) < 0.01);
        QVERIFY(qAbs(m->pen().color().alphaF() - alpha) < 0.01);
        // Even before any update, each series already holds 256 points whose x equals their index,
        // e.g. point 17 at x 17.
        QCOMPARE(series(i)->count(), 256);
        QCOMPARE(series(i)->at(17).x(), 17.0);
    }
}

void tst_Chart::seriesHues_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("degrees");
    // Expected hue in degrees for each series, in series order; the rows are named after the
    // series.
    const double table[12] = {0.00,   222.49, 84.98,  307.48, 169.97, 32.46,
                              254.95, 117.45, 339.94, 202.43, 64.92,  287.41};
    const char *names[12] = {"ANGLX", "ANGLY", "ANGLZ", "ACCEX", "ACCEY", "ACCEZ",
                             "GYROX", "GYROY", "GYROZ", "MAGNX", "MAGNY", "MAGNZ"};
    for (int i = 0; i < 12; ++i)
        QTest::newRow(names[i]) << i << table[i];
}

void tst_Chart::seriesHues()
{
    QFETCH(int, index);
    QFETCH(double, degrees);
    const QPen pen = series(index)->pen();
    QCOMPARE(pen.width(), 2);
    QCOMPARE(pen.style(), Qt::SolidLine);
    const QColor c = pen.color();
    // The tolerance is 0.02 degrees, and on failure the message shows the actual hue.
    QVERIFY2(qAbs(c.hslHueF() * 360.0 - degrees) < 0.02,
             qPrintable(QString::number(c.hslHueF() * 360.0)));
    // Every pen has full saturation, lightness 0.4 and full opacity, so only the hue tells the
    // series apart.
    QVERIFY(qAbs(c.hslSaturationF() - 1.0) < 0.01);
    QVERIFY(qAbs(c.lightnessF() - 0.4) < 0.01);
    QCOMPARE(c.alphaF(), 1.0f);
    QVERIFY(!series(index)->useOpenGL());
}

void tst_Chart::axesAsBuilt()
{
    const auto h = chart()->axes(Qt::Horizontal);
    const auto v = chart()->axes(Qt::Vertical);
    QCOMPARE(h.size(), 1);
    QCOMPARE(v.size(), 1);
    auto *x = qobject_cast<QValueAxis *>(h.first());
    auto *y = qobject_cast<QValueAxis *>(v.first());
    QVERIFY(x && y);
    QCOMPARE(x->min(), 0.0);
    QCOMPARE(x->max(), 256.0);
    // With 5 ticks from 0 to 256, major ticks fall every (256-0)/(5-1) = 64 points; on y, 11 ticks
    // from -100 to 100 give a step of 20.
    QCOMPARE(x->tickCount(), 5);
    QCOMPARE(x->minorTickCount(), 1);
    QCOMPARE(y->min(), -100.0);
    QCOMPARE(y->max(), 100.0);
    QCOMPARE(y->tickCount(), 11);
    QCOMPARE(y->minorTickCount(), 4);
    QVERIFY(x->isGridLineVisible() && !x->isMinorGridLineVisible());
    QVERIFY(y->isGridLineVisible() && !y->isMinorGridLineVisible());
    QCOMPARE(x->alignment(), Qt::AlignBottom);
    QCOMPARE(y->alignment(), Qt::AlignLeft);
    // Every series is attached to both the x and the y axis.
    for (QAbstractSeries *s : chart()->series())
        QCOMPARE(s->attachedAxes().size(), 2);
}

void tst_Chart::markerClickTogglesSeries()
{
    const QList<QLegendMarker *> markers = chart()->legend()->markers();
    QLegendMarker *angleX = markers.at(0);
    QLegendMarker *gyroY = markers.at(7);

    // Emitting clicked runs the window's handler directly, without a mouse event.
    emit angleX->clicked();
    QVERIFY(!angleX->series()->isVisible());
    QVERIFY(angleX->isVisible());
    QVERIFY(qAbs(angleX->labelBrush().color().alphaF() - 0.25) < 0.01);

    emit angleX->clicked();
    QVERIFY(angleX->series()->isVisible());
    QVERIFY(qAbs(angleX->pen().color().alphaF() - 1.0) < 0.01);

    // GYROY (marker 7) starts hidden, so a single click shows it at full alpha.
    emit gyroY->clicked();
    QVERIFY(gyroY->series()->isVisible());
    QVERIFY(qAbs(gyroY->brush().color().alphaF() - 1.0) < 0.01);
}

void tst_Chart::darkPaletteGivesDarkTheme()
{
    // The dark style sheet gives light text on a dark window.
    QCOMPARE(chart()->theme(), QChart::ChartThemeDark);
    // The chart draws no background of its own and has square corners.
    QVERIFY(!chart()->isBackgroundVisible());
    QCOMPARE(chart()->backgroundRoundness(), 0.0);
    QCOMPARE(chart()->legend()->alignment(), Qt::AlignRight);
}

void tst_Chart::themeFromLightness_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<int>("theme");
    // The theme is stored as an int and compared as one; a light foreground on a dark background
    // gives the dark theme, and the reverse gives the light one.
    QTest::newRow("dark window, light text")
        << QColor(59, 59, 59) << QColor(245, 245, 245) << int(QChart::ChartThemeDark);
    QTest::newRow("light window, dark text")
        << QColor(240, 240, 240) << QColor(0, 0, 0) << int(QChart::ChartThemeLight);
    // Equal lightness and identical colours both give the light theme, so a tie never picks dark.
    QTest::newRow("equal lightness, other hues")
        << QColor(Qt::red) << QColor(Qt::blue) << int(QChart::ChartThemeLight);
    QTest::newRow("same colour") << QColor(128, 128, 128) << QColor(128, 128, 128)
                                 << int(QChart::ChartThemeLight);
}

void tst_Chart::themeFromLightness()
{
    QFETCH(QColor, background);
    QFETCH(QColor, foreground);
    QFETCH(int, theme);
    // Confirms that red and blue really share one lightness, so this row does test a tie.
    if (QTest::currentDataTag() == QByteArray("equal lightness, other hues"))
        QCOMPARE(background.lightness(), foreground.lightness());
    QCOMPARE(int(chartThemeFor(background, foreground)), theme);
}

QTEST_MAIN(tst_Chart)
#include "tst_chart.moc"
