// The status row as the window shows it: message line, progress bar and the three
// indicators, with the style sheet's alert colours and the rule that only a change of the
// "state" property repolishes a widget.

#include "ui/mainwindow.h"
#include "ui/progressbar.h"

#include <QApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QtTest>

#include "temporaryworkingdirectory.h"

#include <memory>

namespace {

// Red is the text colour expected while a widget's "state" is "1"; Text is the colour expected
// when the property is absent.
const QColor Red(255, 0, 0);
const QColor Text(245, 245, 245);
// BarGreen is expected for both the bar's fill and its text while a run is going, and BarDone once
// the done flag is 1; the bar is checked against these by text colour and by sampled pixels.
const QColor BarGreen(7, 192, 41);
const QColor BarDone(4, 131, 25);

// Counts how often a widget is polished: each repolish polishes it once more.
class PolishCounter : public QProxyStyle
{
public:
    // Builds on Fusion, so a widget with this style is still drawn and polished as usual while its
    // polishes are counted.
    PolishCounter()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {}
    // setStyle installs this on one target widget only, so each call here is a polish of that
    // widget and no other widget's repolish is counted.
    void polish(QWidget *widget) override
    {
        ++count;
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    // Only differences of this count are read, so the polish that setStyle itself causes does not
    // matter.
    int count = 0;
};

// The style sheet's text colour reaches the widget's palette only when it is polished, so a state
// change without a repolish leaves the old colour here.
QColor textColour(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

// The bar's one-pixel sunken frame is painted over its edges: look just inside it.
QColor pixelAt(QWidget *w, int x)
{
    // Callers pass x = 2 or width - 3, the first columns inside the frame, and sample the middle
    // row of the image as rendered now.
    const QImage image = w->grab().toImage();
    return image.pixelColor(x, image.height() / 2);
}

} // namespace

// Most rows share one window that initTestCase creates, so each row first drives a widget to the
// opposite state; the shared window never carries a leftover value that happens to match.
class tst_StatusDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rowAfterConstructionIsEmptyAndNormal();
    void messageStyle_data();
    void messageStyle();
    void repolishOnlyOnChange_data();
    void repolishOnlyOnChange();
    void progressBar_data();
    void progressBar();
    void hardwareError_data();
    void hardwareError();
    void calibrationError_data();
    void calibrationError();
    void version_data();
    void version();

private:
    // findChild gives null when no child has that object name and type; the default type covers
    // the three indicator labels and the message line.
    template<typename T = QLabel> T *widget(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }

    // Checked in initTestCase before the window is built, since a failed directory stops the test
    // case there.
    TemporaryWorkingDirectory dir;
    std::unique_ptr<MainWindow> window;
};

void tst_StatusDisplay::initTestCase()
{
    QVERIFY(dir.isValid());
    window = std::make_unique<MainWindow>();
    window->show();
    // Pixel checks grab the widgets, so they need a window that has been shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_StatusDisplay::cleanupTestCase()
{
    window.reset();
}

void tst_StatusDisplay::rowAfterConstructionIsEmptyAndNormal()
{
    // Uses its own window, so the initial state it checks does not depend on which rows ran first
    // on the shared one.
    MainWindow fresh;
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));

    auto *msg = fresh.findChild<QLabel *>("labelMsg");
    auto *prog = fresh.findChild<ProgressBar *>("labelProg");
    auto *hw = fresh.findChild<QLabel *>("labelHwErr");
    auto *cal = fresh.findChild<QLabel *>("labelCalErr");
    auto *ver = fresh.findChild<QLabel *>("labelVersion");
    QCOMPARE(msg->text(), QString());
    QCOMPARE(hw->text(), QStringLiteral("E:0x00"));
    QCOMPARE(hw->toolTip(), QString());
    QCOMPARE(cal->text(), QStringLiteral("C:0%"));
    QCOMPARE(ver->text(), QStringLiteral("VA:0.0"));
    // Normal means the "state" property is absent, not set to an empty string or "0"; this holds
    // for every widget in the row before any update.
    for (QWidget *w :
         {static_cast<QWidget *>(msg), static_cast<QWidget *>(prog), static_cast<QWidget *>(hw),
          static_cast<QWidget *>(cal), static_cast<QWidget *>(ver)})
        QVERIFY2(!w->property("state").isValid(), qPrintable(w->objectName()));
    QCOMPARE(textColour(msg), Text);
    QCOMPARE(textColour(hw), Text);
    // Column 2 shows neither fill colour, so a new bar is drawn empty.
    QVERIFY(pixelAt(prog, 2) != BarGreen);
    QVERIFY(pixelAt(prog, 2) != BarDone);
}

void tst_StatusDisplay::messageStyle_data()
{
    // error is showMessage's second argument. Only 1 alerts, so 0, 2 and -1 all keep the normal
    // colour.
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("alert");
    QTest::newRow("0 is normal") << 0 << false;
    QTest::newRow("1 is alert") << 1 << true;
    QTest::newRow("2 is normal") << 2 << false;
    QTest::newRow("-1 is normal") << -1 << false;
}

void tst_StatusDisplay::messageStyle()
{
    QFETCH(int, error);
    QFETCH(bool, alert);
    auto *msg = widget("labelMsg");
    // From the opposite style, so that a missing repolish would leave the old colour.
    window->showMessage(QStringLiteral("before"), alert ? 0 : 1);
    window->showMessage(QStringLiteral("Serial Port Open Failed"), error);
    QCOMPARE(msg->text(), QStringLiteral("Serial Port Open Failed"));
    // An alert stores the string "1", and going back to normal removes the property, so an invalid
    // QVariant is expected rather than "0".
    QCOMPARE(msg->property("state"), alert ? QVariant(QStringLiteral("1")) : QVariant());
    QCOMPARE(textColour(msg), alert ? Red : Text);
}

void tst_StatusDisplay::repolishOnlyOnChange_data()
{
    // first and second are applied in that order. repolishes is the number of polishes caused by
    // second alone.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("repolishes");
    // The argument is the error / done flag, or the hardware-error byte.
    QTest::newRow("message: normal after failure") << "labelMsg" << 1 << 0 << 1;
    QTest::newRow("message: second normal") << "labelMsg" << 0 << 0 << 0;
    QTest::newRow("message: failure after normal") << "labelMsg" << 0 << 1 << 1;
    QTest::newRow("message: second failure") << "labelMsg" << 1 << 1 << 0;
    // 2 counts as normal just as 0 does, so moving from one to the other changes no state and
    // causes no repolish.
    QTest::newRow("message: 2 after normal") << "labelMsg" << 0 << 2 << 0;
    QTest::newRow("progress: done after running") << "labelProg" << 0 << 1 << 1;
    QTest::newRow("progress: running again") << "labelProg" << 0 << 0 << 0;
    QTest::newRow("progress: done again") << "labelProg" << 1 << 1 << 0;
    QTest::newRow("progress: running after done") << "labelProg" << 1 << 0 << 1;
    // 0x01 and 0x80 are both nonzero and both alert. A new byte value alone gives no repolish;
    // only a change between zero and nonzero does.
    QTest::newRow("hardware: other flags still alert") << "labelHwErr" << 0x01 << 0x80 << 0;
    QTest::newRow("hardware: cleared") << "labelHwErr" << 0x01 << 0x00 << 1;
    QTest::newRow("hardware: raised") << "labelHwErr" << 0x00 << 0x10 << 1;
    QTest::newRow("hardware: still clear") << "labelHwErr" << 0x00 << 0x00 << 0;
}

void tst_StatusDisplay::repolishOnlyOnChange()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, repolishes);

    QWidget *target = window->findChild<QWidget *>(name);
    QVERIFY(target);
    // Maps one int onto each widget's setter: the message's error flag, the bar's done flag at a
    // fixed 50 percent, or the hardware byte.
    auto apply = [&](int value) {
        if (name == "labelMsg")
            window->showMessage(QStringLiteral("text"), value);
        else if (name == "labelProg")
            window->setProgress(50, value);
        else
            window->showHardwareError(uchar(value));
    };

    PolishCounter counter;
    target->setStyle(&counter);
    apply(first);
    // Taken after the first apply, so the polish from setStyle and any from first are left out of
    // the count.
    const int before = counter.count;
    apply(second);
    const int seen = counter.count - before;
    // Comes before QCOMPARE, which returns early on failure; the widget must not keep a style that
    // is destroyed when counter goes out of scope.
    target->setStyle(nullptr);
    QCOMPARE(seen, repolishes);
}

void tst_StatusDisplay::progressBar_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("done");
    QTest::addColumn<bool>("finished");
    // leftFilled and rightFilled say whether the first and last columns inside the frame show the
    // expected bar colour.
    QTest::addColumn<bool>("leftFilled");
    QTest::addColumn<bool>("rightFilled");
    QTest::newRow("100 done is a full dark bar") << 100 << 1 << true << true << true;
    QTest::newRow("0 running is empty") << 0 << 0 << false << false << false;
    QTest::newRow("50 running is half") << 50 << 0 << false << true << false;
    // 150 percent fills the bar to its right edge, the same as 100.
    QTest::newRow("150 fills the whole bar") << 150 << 0 << false << true << true;
    // Only a done flag of 1 counts as done, so 2 keeps the running green.
    QTest::newRow("done 2 is not done") << 100 << 2 << false << true << true;
    QTest::newRow("0 done is empty") << 0 << 1 << true << false << false;
}

void tst_StatusDisplay::progressBar()
{
    QFETCH(int, percent);
    QFETCH(int, done);
    QFETCH(bool, finished);
    QFETCH(bool, leftFilled);
    QFETCH(bool, rightFilled);

    auto *prog = widget<ProgressBar>("labelProg");
    // From the opposite style and another value, so that neither can be left over.
    window->setProgress(percent == 50 ? 0 : 50, finished ? 0 : 1);
    window->setProgress(percent, done);
    QCOMPARE(prog->property("state"), finished ? QVariant(QStringLiteral("1")) : QVariant());

    const QColor bar = finished ? BarDone : BarGreen;
    // The bar's text colour follows the fill colour in both states, even at 0 percent where
    // nothing is filled.
    QCOMPARE(textColour(prog), bar);
    QCOMPARE(pixelAt(prog, 2) == bar, leftFilled);
    QCOMPARE(pixelAt(prog, prog->width() - 3) == bar, rightFilled);
}

void tst_StatusDisplay::hardwareError_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    // The text is "E:0x" followed by two upper-case hex digits. The tooltip has one name per set
    // bit, lowest bit first, joined with newlines; 0x1A has bits 1, 3 and 4, which gives three
    // lines.
    QTest::newRow("none") << 0x00 << "E:0x00"
                          << "";
    QTest::newRow("bit 0") << 0x01 << "E:0x01"
                           << "CRYS[LED1]";
    QTest::newRow("bits 0 and 7") << 0x81 << "E:0x81"
                                  << "CRYS[LED1]\nXXXX[LED8]";
    QTest::newRow("bit 4, upper-case hex") << 0x1A << "E:0x1A"
                                           << "PARA[LED2]\nSMAG[LED4]\nBATV[LED5]";
    QTest::newRow("all") << 0xFF << "E:0xFF"
                         << "CRYS[LED1]\nPARA[LED2]\nSIMU[LED3]\nSMAG[LED4]\nBATV[LED5]\n"
                            "XXXX[LED6]\nXXXX[LED7]\nXXXX[LED8]";
}

void tst_StatusDisplay::hardwareError()
{
    QFETCH(int, flags);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    auto *hw = widget("labelHwErr");
    // A nonzero row starts from 0x00 and a zero row from 0xFF, so each row's state always follows
    // the opposite one.
    window->showHardwareError(flags ? 0x00 : 0xFF);
    window->showHardwareError(uchar(flags));
    QCOMPARE(hw->text(), text);
    QCOMPARE(hw->toolTip(), toolTip);
    QCOMPARE(hw->property("state"), flags ? QVariant(QStringLiteral("1")) : QVariant());
    QCOMPARE(textColour(hw), flags ? Red : Text);
}

void tst_StatusDisplay::calibrationError_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    // The text is "C:", the byte in decimal, then "%". The 255 row checks that the byte is printed
    // unsigned.
    QTest::newRow("0") << 0 << "C:0%";
    QTest::newRow("37") << 37 << "C:37%";
    QTest::newRow("255 unsigned") << 255 << "C:255%";
}

void tst_StatusDisplay::calibrationError()
{
    QFETCH(int, percent);
    QFETCH(QString, text);
    window->showCalibrationError(uchar(percent));
    QCOMPARE(widget("labelCalErr")->text(), text);
    // Whatever its value, the calibration indicator never gets a "state", so it never takes the
    // alert colour.
    QVERIFY(!widget("labelCalErr")->property("state").isValid());
}

void tst_StatusDisplay::version_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    // Variant 0 gives "VA" and any nonzero variant (1, 7 or 255) gives "VB". The version byte is
    // printed as tens and tenths: 123 gives "12.3", 10 gives "1.0" and 9 gives "0.9".
    QTest::newRow("variant 0, version 0") << 0 << 0 << "VA:0.0";
    QTest::newRow("variant 7, version 123") << 7 << 123 << "VB:12.3";
    QTest::newRow("variant 1, version 255 unsigned") << 1 << 255 << "VB:25.5";
    QTest::newRow("variant 255, version 10") << 255 << 10 << "VB:1.0";
    QTest::newRow("variant 0, version 9") << 0 << 9 << "VA:0.9";
}

void tst_StatusDisplay::version()
{
    QFETCH(int, variant);
    QFETCH(int, version);
    QFETCH(QString, text);
    window->showVersion(uchar(variant), uchar(version));
    QCOMPARE(widget("labelVersion")->text(), text);
    QVERIFY(!widget("labelVersion")->property("state").isValid());
}

QTEST_MAIN(tst_StatusDisplay)

#include "tst_statusdisplay.moc"
