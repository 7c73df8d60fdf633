// The style sheet's rules for the program's own widget classes, on the real classes: the
// type selectors match them by their meta-object class names.

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QStyle>
#include <QtTest>

#include "ui/chartview.h"
#include "ui/progressbar.h"

namespace {

QImage grabbed(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class tst_StyleLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void progressBarColour_data();
    void progressBarColour();
    void chartViewBorder_data();
    void chartViewBorder();
};

void tst_StyleLogic::initTestCase()
{
    QFile file(":/stylesheets/main.qss");
    QVERIFY(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void tst_StyleLogic::progressBarColour_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QColor>("colour");

    const QColor light(7, 192, 41);
    const QColor dark(4, 131, 25);
    QTest::newRow("running") << "labelProg" << true << QVariant() << light;
    QTest::newRow("state 0") << "labelProg" << true << QVariant("0") << light;
    QTest::newRow("finished is dark green, not red")
        << "labelProg" << true << QVariant("1") << dark;
    QTest::newRow("finished while disabled") << "labelProg" << false << QVariant("1") << dark;
    // The green rules are bound to the one object name; any other bar is an ordinary label.
    QTest::newRow("other name alerted is red")
        << "otherProg" << true << QVariant("1") << QColor(255, 0, 0);
    QTest::newRow("other name plain") << "otherProg" << true << QVariant() << QColor(245, 245, 245);
}

void tst_StyleLogic::progressBarColour()
{
    QFETCH(QString, objectName);
    QFETCH(bool, enabled);
    QFETCH(QVariant, state);
    QFETCH(QColor, colour);

    QWidget host;
    ProgressBar *bar = new ProgressBar(&host);
    bar->setObjectName(objectName);
    bar->setGeometry(0, 0, 200, 20);
    bar->setEnabled(enabled);
    bar->setValue(50);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // Changed after the first polish and re-polished, as the status display does.
    bar->setProperty("state", state);
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);

    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    QCOMPARE(bar->palette().color(group, bar->foregroundRole()), colour);
    // The bar is painted in that colour over the left half.
    const QImage image = grabbed(*bar);
    QCOMPARE(image.pixelColor(50, 10), colour);
}

void tst_StyleLogic::chartViewBorder_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<bool>("border");

    QTest::newRow("chartView") << "chartView" << true;
    QTest::newRow("other name") << "otherChart" << false;
}

void tst_StyleLogic::chartViewBorder()
{
    QFETCH(QString, objectName);
    QFETCH(bool, border);

    QWidget host;
    ChartView *view = new ChartView(&host);
    view->setObjectName(objectName);
    view->setGeometry(0, 0, 240, 160);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QImage image = grabbed(*view);
    const QColor lightGray(211, 211, 211);
    const int w = image.width();
    const int h = image.height();
    const QList<QPoint> edge = {{0, h / 2}, {w - 1, h / 2}, {w / 2, 0}, {w / 2, h - 1}};
    for (const QPoint &p : edge) {
        if (border)
            QCOMPARE(image.pixelColor(p), lightGray);
        else
            QVERIFY(image.pixelColor(p) != lightGray);
    }
    // One pixel wide: the next pixel inwards is the view's content.
    if (border)
        QVERIFY(image.pixelColor(1, h / 2) != lightGray);
}

QTEST_MAIN(tst_StyleLogic)
#include "tst_stylelogic.moc"
