/*
 * Runs the device protocol end to end through one shared MainWindow, a fresh PtyPair and a
 * DeviceEmulator attached to it. Each test sets up the emulator's live fields, parameters,
 * streaming, answering and command outcome, connects the window to the pty's slave path, then
 * checks the window's labels, widgets and chart, and the host frames the emulator recorded. In
 * those frames byte 4 holds the command code and byte 5 the frame type. The window lives across
 * all tests, so its labels keep earlier values, and helpers pick values that differ from what is
 * on screen. cleanup stops the session before the emulator and pty are destroyed.
 */
#include "serial/serialportthread.h"
#include "ui/chartview.h"
#include "ui/combobox.h"
#include "ui/doublespinbox.h"
#include "ui/mainwindow.h"
#include "ui/progressbar.h"

#include "deviceemulator.h"
#include "deviceframes.h"
#include "devicesession.h"
#include "mainwindowprobe.h"
#include "ptypair.h"
#include "temporaryworkingdirectory.h"

#include <QChart>
#include <QCheckBox>
#include <QLineSeries>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QVector3D>
#include <QtTest>

#include <memory>

using namespace session;

// The whole device protocol through the real window, the real transport and an emulated
// device: connect and download, live data, command results and uploads.
class tst_ProtocolSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void labelsAndModelRefreshOnEveryFifthLiveFrame();
    void connectDownloadsParametersWithoutUploadThenAsksForLiveData();
    void liveFramesWaitForTheParameterDump();
    void liveValuesInLabelsIndicatorsAndChart();
    void deviceVariantShowsOrHidesParameterControls();
    void calibrationProgressAndItsEnd();
    void commandResults_data();
    void commandResults();
    void commandButtonsEndOnTheDevicesAnswer_data();
    void commandButtonsEndOnTheDevicesAnswer();
    void resultInAFrameOfAnotherTypeEndsTheCommandOnly();
    void sameResultTwiceShowsItAgain();
    void uploadFramesCarryTheWidgetsAtEveryTick();
    void editsStartUploadsThatTheDeviceAcknowledges_data();
    void editsStartUploadsThatTheDeviceAcknowledges();
    void dumpCarryingAResultCausesNoUpload();

private:
    // Looks a child of the window up by object name; findChild gives null when no child of that
    // type and name exists, and callers dereference the result directly.
    template<class T> T *widget(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // The accelerometer-calibration button stands in for the command buttons, which the tests
    // expect to be enabled or disabled together.
    bool buttonsEnabled() const { return widget<QPushButton>("pushButtonAcceCalib")->isEnabled(); }
    QLineSeries *series(int i) const
    {
        // Series are taken in the chart's insertion order; the static_cast assumes every series in
        // the chart is a QLineSeries.
        return static_cast<QLineSeries *>(widget<ChartView>("chartView")->chart()->series().at(i));
    }
    QVector3D modelRotation() const;
    bool hostFrameOfType(quint8 type) const;
    wire::LiveFields variantB() const;
    // The indicators keep what earlier connections showed: a value to wait for has to differ
    // from the one on screen.
    quint8 calibrationErrorNotShown() const;
    quint8 hardwareErrorsNotShown(quint8 preferred) const;
    bool sendLiveFrameAndWaitForIt(wire::LiveFields f, quint8 result = 0);

    TemporaryWorkingDirectory dir;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<DeviceEmulator> device;
};

// Variant 1 with firmware 23 is shown as "VB:2.3": any nonzero variant reads as B, and the version
// is shown in tenths.
wire::LiveFields tst_ProtocolSession::variantB() const
{
    wire::LiveFields f;
    f.deviceVariant = 1;
    f.firmwareVersion = 23;
    return f;
}

QVector3D tst_ProtocolSession::modelRotation() const
{
    QQuickItem *root = widget<QQuickWidget>("quickWidget")->rootObject();
    // The model is found by the QML context name "model" of the root item; without a root item or
    // such an object there is no rotation to read.
    QObject *model = root ? qmlContext(root)->objectForName(QStringLiteral("model")) : nullptr;
    // The fallback X of 1e9 matches no rotation a frame produces, so a missing model fails the
    // comparisons instead of crashing.
    return model ? model->property("eulerRotation").value<QVector3D>() : QVector3D(1e9, 0, 0);
}

bool tst_ProtocolSession::hostFrameOfType(quint8 type) const
{
    for (const auto &f : device->hostFrames()) {
        // Byte 5 of a host frame is its type, the field compared against wire::ParamUpload and
        // wire::ParamDownload.
        if (quint8(f.bytes.at(5)) == type)
            return true;
    }
    return false;
}

quint8 tst_ProtocolSession::calibrationErrorNotShown() const
{
    const QString shown = labelText(*window, "labelCalErr");
    // The label reads "C:<n>%": mid(2) drops "C:" and chopped(1) drops "%", so "C:37%" gives 37
    // and the result is 38. Text that does not parse gives 0 and so 1; 255 wraps to 0 in quint8.
    return quint8(QStringView(shown).mid(2).chopped(1).toInt() + 1);
}

quint8 tst_ProtocolSession::hardwareErrorsNotShown(quint8 preferred) const
{
    // Only an exact match with the two-digit hex form counts as shown: with "E:0x81" on screen and
    // 0x81 preferred, 0x82 is returned; otherwise 0x81 itself.
    const bool shown = labelText(*window, "labelHwErr") == QString::asprintf("E:0x%02X", preferred);
    return shown ? quint8(preferred + 1) : preferred;
}

// The frame is decoded once its calibration error is shown.
bool tst_ProtocolSession::sendLiveFrameAndWaitForIt(wire::LiveFields f, quint8 result)
{
    // The calibration error is overwritten with a value not on screen, so its appearance below
    // proves this frame was decoded and not an older one.
    f.calibrationError = calibrationErrorNotShown();
    device->setLiveFields(f);
    // Fails at once when the emulator cannot send, without waiting for the timeout.
    if (!device->sendLiveFrame(result))
        return false;
    const QString text = QStringLiteral("C:%1%").arg(f.calibrationError);
    // Polls the event loop until the label shows the new value or RoundTripMs runs out.
    return QTest::qWaitFor([&] { return labelText(*window, "labelCalErr") == text; }, RoundTripMs);
}

void tst_ProtocolSession::initTestCase()
{
    QVERIFY(dir.isValid());
    // One window for the whole test case: labels, indicators, chart points and the live-frame
    // count carry over from test to test.
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_ProtocolSession::init()
{
    // Each test gets its own pty and emulator, so recorded host frames and emulator settings start
    // fresh.
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isValid());
    device = std::make_unique<DeviceEmulator>(*pty);
}

void tst_ProtocolSession::cleanup()
{
    // Stopping first makes the window give up the port before the pty it is connected to goes
    // away.
    clickStopDebug(*window);
    device.reset();
    pty.reset();
}

void tst_ProtocolSession::cleanupTestCase()
{
    // Destroys the window while the application object still exists.
    window.reset();
}

void tst_ProtocolSession::labelsAndModelRefreshOnEveryFifthLiveFrame()
{
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    QLineSeries *chart = series(0);
    QString shownMode = labelText(*window, "labelGbcMode");
    QVector3D shownRotation = modelRotation();
    int chartStart = -1;

    // Frame j carries mode 200 + j and an attitude X of j + 0.5 degrees, which no other frame
    // of this program carries.
    enum Outcome { Kept, Refreshed, Broken };
    // Frame j carries mode 200 + j and angle[0] = j * 100 + 50, read in hundredths of a degree: j
    // = 3 gives mode 203 and 3.5 degrees.
    const auto sendFrame = [&](int j) {
        wire::LiveFields f = variantB();
        f.mode = quint8(200 + j);
        f.angle[0] = qint16(j * 100 + 50);
        const double x = j + 0.5;
        if (!sendLiveFrameAndWaitForIt(f))
            return Broken;
        // The chart takes every frame, one point after the other.
        const int n = chart->count();
        // The first time, the point equal to x is searched and the slot of frame 1 is worked back
        // from it modulo the count: found at i = 2 for j = 3 with n = 100 gives chartStart 0.
        if (chartStart < 0) {
            for (int i = 0; i < n; ++i) {
                if (qAbs(chart->at(i).y() - x) < 1e-9)
                    chartStart = (i - (j - 1) + n) % n;
            }
        }
        // Every later frame must sit right after the previous one, at (chartStart + j - 1) % n.
        if (chartStart < 0 || qAbs(chart->at((chartStart + j - 1) % n).y() - x) > 1e-9) {
            qWarning("frame %d: no chart point %g in its place", j, x);
            return Broken;
        }
        const QString mode = labelText(*window, "labelGbcMode");
        const QVector3D rotation = modelRotation();
        // Neither the mode label nor the model changed: this frame fell between refreshes.
        if (mode == shownMode && rotation == shownRotation)
            return Kept;
        // A refresh must show this frame's mode and turn the model to the negated angle: 3.5
        // degrees gives an X rotation of -3.5.
        if (mode != QStringLiteral("M:%1").arg(200 + j) || qAbs(rotation.x() + x) > 1e-3) {
            qWarning("frame %d: labels at %s, model at %g", j, qPrintable(mode), rotation.x());
            return Broken;
        }
        shownMode = mode;
        shownRotation = rotation;
        return Refreshed;
    };

    // The count runs for the whole program: its phase is learned from the first refresh.
    int j = 0;
    // The refresh phase is unknown because earlier tests already sent live frames; up to five
    // frames are sent until one refreshes.
    Outcome outcome = Kept;
    while (outcome == Kept && j < 5)
        outcome = sendFrame(++j);
    QCOMPARE(outcome, Refreshed);

    // After that refresh, frames k = 5, 10 and 15 refresh and the other twelve keep what is shown.
    for (int k = 1; k <= 15; ++k)
        QVERIFY2(sendFrame(j + k) == (k % 5 ? Kept : Refreshed),
                 qPrintable(QStringLiteral("live frame %1 after a refresh").arg(k)));
}

void tst_ProtocolSession::connectDownloadsParametersWithoutUploadThenAsksForLiveData()
{
    wire::ParamFields p;
    // Scales are tenths (15 shows 1.5, 23 shows 2.3); zeros are shown as they are; a revs value of
    // 2 counts as set; channel 9 has no combo item.
    const quint8 scal[5] = {15, 0, 23, 10, 100};
    const qint16 zero[5] = {-150, 0, 20, 0, 150};
    const quint8 revs[5] = {2, 0, 1, 0, 0};
    const quint8 chan[5] = {9, 1, 2, 3, 7};
    for (int i = 0; i < 5; ++i)
        p.scal[i] = scal[i], p.zero[i] = zero[i], p.revs[i] = revs[i], p.chan[i] = chan[i];
    p.prot = 2;
    device->setParameters(p);
    device->setLiveFields(variantB());
    device->setStreaming(true);

    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    // Command code 0 means no command is pending.
    QCOMPARE(MainWindowProbe::commandCode(*window), quint8(0));
    QVERIFY(!device->hostFrames().isEmpty());
    // The expected first request is the six header bytes and 56 zero bytes, with withCrc adding
    // the CRC.
    const QByteArray downloadRequest = QByteArray::fromHex("e87a40010011") + QByteArray(56, '\0');
    QCOMPARE(device->hostFrames().first().bytes.toHex(), wire::withCrc(downloadRequest).toHex());

    QCOMPARE(widget<DoubleSpinBox>("doubleSpinBoxScalRoll")->value(), 1.5);
    QCOMPARE(widget<DoubleSpinBox>("doubleSpinBoxScalPtch")->value(), 1.0); // 0 ends at minimum
    QCOMPARE(widget<DoubleSpinBox>("doubleSpinBoxScalHead")->value(), 2.3);
    QCOMPARE(widget<DoubleSpinBox>("doubleSpinBoxScalSens")->value(), 10.0);
    QCOMPARE(widget<DoubleSpinBox>("doubleSpinBoxZeroRoll")->value(), -150.0);
    QCOMPARE(widget<DoubleSpinBox>("doubleSpinBoxZeroHead")->value(), 20.0);
    QCOMPARE(widget<DoubleSpinBox>("doubleSpinBoxZeroSens")->value(), 150.0);
    QCOMPARE(widget<QCheckBox>("checkBoxRevsRoll")->checkState(), Qt::Checked); // 2 reads as set
    QCOMPARE(widget<QCheckBox>("checkBoxRevsPtch")->checkState(), Qt::Unchecked);
    QCOMPARE(widget<QCheckBox>("checkBoxRevsHead")->checkState(), Qt::Checked);
    QCOMPARE(widget<ComboBox>("comboBoxChanRoll")->currentIndex(), -1); // channel 9: no item
    QCOMPARE(widget<ComboBox>("comboBoxChanPtch")->currentIndex(), 1);
    QCOMPARE(widget<ComboBox>("comboBoxChanSens")->currentIndex(), 7);
    QCOMPARE(widget<ComboBox>("comboBoxProt")->currentIndex(), 2);
    QVERIFY(buttonsEnabled());

    // Then live data is asked for, with the frame of the example.
    const QByteArray liveRequest =
        QByteArray::fromHex("e87a40010021") + QByteArray(56, '\0') + QByteArray::fromHex("9753");
    QTRY_COMPARE_WITH_TIMEOUT(device->hostFrames().last().bytes.toHex(), liveRequest.toHex(),
                              RoundTripMs);

    // The widgets the dump changed asked for no upload.
    const int seen = device->hostFrames().size();
    // Ten more host frames give the dump's widget changes time to cause an upload if they did.
    QTRY_VERIFY_WITH_TIMEOUT(device->hostFrames().size() >= seen + 10, RoundTripMs);
    QVERIFY(!hostFrameOfType(wire::ParamUpload));
    QCOMPARE(message(*window), QStringLiteral("Parameter Download Successful"));
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(wire::LiveData));
}

void tst_ProtocolSession::liveFramesWaitForTheParameterDump()
{
    wire::LiveFields f = variantB();
    // Values not on screen let the wait at the end tell the first decoded live frame from earlier
    // ones.
    f.hardwareErrors = hardwareErrorsNotShown(0x81);
    f.calibrationError = calibrationErrorNotShown();
    f.angle[0] = 4242;
    device->setLiveFields(f);
    device->setStreaming(true);
    // With answering off the emulator keeps streaming live frames but does not answer the download
    // request.
    device->setAnswering(false);
    const QString hwErr = labelText(*window, "labelHwErr");
    const QString calErr = labelText(*window, "labelCalErr");
    const QList<QPointF> chart = series(0)->points();

    clickStartDebug(*window, pty->slavePath());
    QTRY_VERIFY_WITH_TIMEOUT(device->hostFrames().size() >= 20, RoundTripMs);
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(wire::ParamDownload));
    for (const auto &frame : device->hostFrames())
        QCOMPARE(quint8(frame.bytes.at(5)), wire::ParamDownload); // asked again and again
    QCOMPARE(labelText(*window, "labelHwErr"), hwErr);
    QCOMPARE(labelText(*window, "labelCalErr"), calErr);
    QCOMPARE(series(0)->points(), chart);
    QVERIFY(!buttonsEnabled());

    device->setAnswering(true);
    // Once answered, the live frames are taken and the new hardware-error value shows up.
    QTRY_COMPARE_WITH_TIMEOUT(labelText(*window, "labelHwErr"),
                              QString::asprintf("E:0x%02X", f.hardwareErrors), RoundTripMs);
    QCOMPARE(message(*window), QStringLiteral("Parameter Download Successful"));
}

void tst_ProtocolSession::liveValuesInLabelsIndicatorsAndChart()
{
    wire::LiveFields f = variantB();
    f.hardwareErrors = 0x81;
    f.calibrationError = 37;
    f.mode = 3;
    // 0xF1 as a signed byte is -15, shown as "S:-1.0"; temperature 2500 gives "25.0 C" and voltage
    // 4200 gives "4.20 V".
    f.sens = qint8(0xF1);
    f.imuTemp = 2500;
    f.batVolt = 4200;
    f.acc[0] = 100;
    // Gyroscope (-30, 40) shows -3.0 and +4.0 with a magnitude of +5.0; magnetometer (-3, 4) gives
    // a magnitude of +5.
    f.gyr[0] = -30, f.gyr[1] = 40;
    f.mag[0] = -3, f.mag[1] = 4;
    f.angle[0] = -9000, f.angle[1] = 1234, f.angle[2] = -5;
    device->setLiveFields(f);
    device->setStreaming(true);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));

    const struct
    {
        const char *label, *text;
    } expected[] = {
        {"labelGbcMode", "M:3"},    {"labelGbcSens", "S:-1.0"},  {"labelImuTemp", "25.0 C"},
        {"labelBatVolt", "4.20 V"}, {"labelSenAccX", "+1.00"},   {"labelSenAccY", "+0.00"},
        {"labelSenAccZ", "+0.00"},  {"labelSenGyrX", "-3.0"},    {"labelSenGyrY", "+4.0"},
        {"labelSenGyrZ", "+0.0"},   {"labelSenMagX", "-3"},      {"labelSenMagY", "+4"},
        {"labelSenMagZ", "+0"},     {"labelUsrAnglX", "-90.00"}, {"labelUsrAnglY", "+12.34"},
        {"labelUsrAnglZ", "-0.05"}, {"labelSenAccM", "+1.00"},   {"labelSenGyrM", "+5.0"},
        {"labelSenMagM", "+5"},     {"labelHwErr", "E:0x81"},    {"labelCalErr", "C:37%"},
        {"labelVersion", "VB:2.3"},
    };
    for (const auto &e : expected)
        QTRY_COMPARE_WITH_TIMEOUT(labelText(*window, e.label), QString::fromLatin1(e.text),
                                  RoundTripMs);
    // A nonzero hardware-error value sets the label's "state" property to "1".
    QCOMPARE(widget<QLabel>("labelHwErr")->property("state"), QVariant(QStringLiteral("1")));

    // Every series gets the sample of every frame, in series order, hidden ones too.
    const double samples[12] = {-90.0, 12.34, -0.05, 1.0, 0.0, 0.0, -3.0, 4.0, 0.0, -3.0, 4.0, 0.0};
    for (int i = 0; i < 12; ++i) {
        bool found = false;
        for (int j = 0; j < series(i)->count() && !found; ++j)
            found = qFuzzyCompare(series(i)->at(j).y() + 1000, samples[i] + 1000);
        QVERIFY2(found, qPrintable(series(i)->name()));
    }
}

void tst_ProtocolSession::deviceVariantShowsOrHidesParameterControls()
{
    auto *upload = widget<QPushButton>("pushButtonUploadParam");
    auto *scale = widget<DoubleSpinBox>("doubleSpinBoxScalMode");
    wire::LiveFields f = variantB();
    device->setLiveFields(f);
    device->setStreaming(true);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));

    // 0 hides and any nonzero variant shows the upload button and mode scale; 0, 1, 0, 7 checks
    // both directions and a nonzero value other than 1.
    for (const quint8 variant : {0, 1, 0, 7}) {
        f.deviceVariant = variant;
        device->setLiveFields(f);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(*window, "labelVersion"),
                                  QStringLiteral("V%1:2.3").arg(variant ? 'B' : 'A'), RoundTripMs);
        QTRY_COMPARE_WITH_TIMEOUT(upload->isVisible(), variant != 0, RoundTripMs);
        QCOMPARE(scale->isVisible(), variant != 0);
        QVERIFY(widget<QPushButton>("pushButtonAcceCalib")->isVisible());
    }

    // Closing leaves them as they are.
    clickStopDebug(*window);
    // The last variant was 7, so the upload button stays visible after stopping.
    QVERIFY(upload->isVisible());
}

void tst_ProtocolSession::calibrationProgressAndItsEnd()
{
    auto *bar = widget<ProgressBar>("labelProg");
    // The bar is painted in the text colour over its share of the width.
    const auto filledAt = [bar](double fraction) {
        const QImage image = bar->grab().toImage();
        const QColor fill = bar->palette().color(QPalette::WindowText);
        // Samples the middle row at the given fraction of the width; a pixel in the text colour
        // means the bar has reached that point.
        return image.pixelColor(int(fraction * (image.width() - 1)), image.height() / 2) == fill;
    };
    wire::LiveFields f = variantB();
    device->setLiveFields(f);
    device->setStreaming(true);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));

    const struct
    {
        quint8 state, progress;
        bool quarter, threeQuarters, done;
    } steps[] = {
        {2, 50, true, false, false},  // running
        {1, 100, true, true, true},   // done style at above 99
        {3, 99, true, true, false},   // running again
        {0, 80, false, false, false}, // end: bar back to 0, normal
        {4, 70, false, false, false}, // 4 is no calibration: the bar is left alone
    };
    for (const auto &s : steps) {
        f.calibrationState = s.state;
        f.calibrationProgress = s.progress;
        // A fresh calibration error marks each frame, so the checks run only after that frame was
        // decoded.
        f.calibrationError = calibrationErrorNotShown();
        device->setLiveFields(f);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(*window, "labelCalErr"),
                                  QStringLiteral("C:%1%").arg(f.calibrationError), RoundTripMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("state"),
                                  s.done ? QVariant(QStringLiteral("1")) : QVariant(), RoundTripMs);
        QTRY_COMPARE_WITH_TIMEOUT(filledAt(0.25), s.quarter, RoundTripMs);
        QCOMPARE(filledAt(0.75), s.threeQuarters);
    }
}

void tst_ProtocolSession::commandResults_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("alert");
    // Row i holds the texts for command code i + 1 and its failure code i + 0x81: row 4 gives 0x05
    // and 0x85, "Heading Calibration Failed".
    const char *names[8][2] = {
        {"Save Parameter To Flash Successful", "Save Parameter To Flash Failed"},
        {"Accelerometer Calibration Successful", "Accelerometer Calibration Failed"},
        {"Gyroscope Calibration Successful", "Gyroscope Calibration Failed"},
        {"Magnetometer Calibration Successful", "Magnetometer Calibration Failed"},
        {"Heading Calibration Successful", "Heading Calibration Failed"},
        {"Calibration Resets Successful", "Calibration Resets Failed"},
        {"Ahrs Reset To Zero Successful", "Ahrs Reset To Zero Failed"},
        {"Calibration Quited Successful", "Calibration Quited Failed"},
    };
    for (int i = 0; i < 8; ++i) {
        QTest::addRow("0x%02X", i + 1) << i + 1 << names[i][0] << false;
        // Failure codes set the bit 0x80 and their message is shown as an alert.
        QTest::addRow("0x%02X", i + 0x81) << i + 0x81 << names[i][1] << true;
    }
    // No result: the pending command and its message stay.
    for (const int code : {0x00, 0x09, 0x80, 0x89, 0xFF})
        QTest::addRow("0x%02X is no result", code) << code << QString() << false;
}

void tst_ProtocolSession::commandResults()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, alert);
    device->setLiveFields(variantB());
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    // With answering off, the only result the window sees is the one this test sends.
    device->setAnswering(false);

    QTest::mouseClick(widget<QPushButton>("pushButtonAhrsGzero"), Qt::LeftButton);
    QCOMPARE(message(*window), QStringLiteral("Ahrs Reset To Zero ..."));
    // The reset-to-zero button starts command 7 and disables the command buttons until a result
    // arrives.
    QCOMPARE(MainWindowProbe::commandCode(*window), quint8(7));
    QVERIFY(!buttonsEnabled());
    // Byte 4 of the latest host frame must carry command 7 before the result is sent.
    QTRY_VERIFY_WITH_TIMEOUT(!device->hostFrames().isEmpty() &&
                                 device->hostFrames().last().bytes.at(4) == 7,
                             RoundTripMs);

    QVERIFY(sendLiveFrameAndWaitForIt(variantB(), quint8(code)));

    // Codes that are no result leave the pending message, command and disabled buttons.
    if (text.isEmpty()) {
        QCOMPARE(message(*window), QStringLiteral("Ahrs Reset To Zero ..."));
        QCOMPARE(MainWindowProbe::commandCode(*window), quint8(7));
        QVERIFY(!buttonsEnabled());
        return;
    }
    QCOMPARE(message(*window), text);
    QCOMPARE(messageIsAlert(*window), alert);
    QCOMPARE(MainWindowProbe::commandCode(*window), quint8(0));
    QVERIFY(buttonsEnabled());
    QVERIFY(widget<QPushButton>("pushButtonQuitCalib")->isEnabled());
    // After the result, host frames stop carrying the command and send code 0.
    QTRY_COMPARE_WITH_TIMEOUT(int(device->hostFrames().last().bytes.at(4)), 0, RoundTripMs);
}

void tst_ProtocolSession::commandButtonsEndOnTheDevicesAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("succeed");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QString>("result");
    // Each row names the button, whether a confirmation dialog must be accepted, the command code
    // it sends, whether the emulator reports success, and the pending and final messages.
    QTest::newRow("save flash succeeds")
        << "pushButtonSaveFlash" << false << 1 << true << "Saving Parameter To Flash ..."
        << "Save Parameter To Flash Successful";
    QTest::newRow("confirmed accelerometer calibration fails")
        << "pushButtonAcceCalib" << true << 2 << false << "Calibrating Accelerometer ..."
        << "Accelerometer Calibration Failed";
    QTest::newRow("quit calibration succeeds")
        << "pushButtonQuitCalib" << false << 8 << true << "Quiting Calibration ..."
        << "Calibration Quited Successful";
}

void tst_ProtocolSession::commandButtonsEndOnTheDevicesAnswer()
{
    QFETCH(QString, button);
    QFETCH(bool, confirm);
    QFETCH(int, command);
    QFETCH(bool, succeed);
    QFETCH(QString, pending);
    QFETCH(QString, result);
    device->setLiveFields(variantB());
    device->setStreaming(true);
    // With answering on later, the emulator answers the command with success or failure as set
    // here.
    device->setCommandsSucceed(succeed);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    QTRY_VERIFY_WITH_TIMEOUT(widget<QPushButton>("pushButtonSaveFlash")->isVisible(), RoundTripMs);

    device->setAnswering(false);
    if (confirm)
        answerNextMessageBox(QMessageBox::Yes);
    QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(message(*window), pending, RoundTripMs);
    // Once out, the command goes out in every frame until the device answers.
    QTRY_VERIFY_WITH_TIMEOUT(!device->hostFrames().isEmpty() &&
                                 device->hostFrames().last().bytes.at(4) == command,
                             RoundTripMs);
    // Clearing the recorded frames lets the next five show the command repeated in each of them.
    device->clearHostFrames();
    QTRY_VERIFY_WITH_TIMEOUT(device->hostFrames().size() >= 5, RoundTripMs);
    for (const auto &frame : device->hostFrames())
        QCOMPARE(int(frame.bytes.at(4)), command);
    QVERIFY(!buttonsEnabled());

    device->setAnswering(true);
    QTRY_COMPARE_WITH_TIMEOUT(message(*window), result, RoundTripMs);
    QCOMPARE(messageIsAlert(*window), !succeed);
    QCOMPARE(MainWindowProbe::commandCode(*window), quint8(0));
    QVERIFY(buttonsEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(int(device->hostFrames().last().bytes.at(4)), 0, RoundTripMs);
}

void tst_ProtocolSession::resultInAFrameOfAnotherTypeEndsTheCommandOnly()
{
    device->setLiveFields(variantB());
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    device->setAnswering(false);
    QTest::mouseClick(widget<QPushButton>("pushButtonAhrsGzero"), Qt::LeftButton);
    QCOMPARE(MainWindowProbe::commandCode(*window), quint8(7));

    wire::ParamFields p;
    p.scal[wire::Roll] = 55;
    p.revs[wire::Ptch] = 1;
    // Result 0x85 arrives in a parameter dump that was not requested: it ends command 7 as a
    // failure, but the payload is ignored.
    QVERIFY(device->sendFrame(0x85, wire::ParamDownload, wire::paramPayload(p)));
    QTRY_COMPARE_WITH_TIMEOUT(message(*window), QStringLiteral("Heading Calibration Failed"),
                              RoundTripMs);
    QVERIFY(messageIsAlert(*window));
    QCOMPARE(MainWindowProbe::commandCode(*window), quint8(0));
    QVERIFY(buttonsEnabled());
    // The dump itself was not asked for.
    QCOMPARE(widget<DoubleSpinBox>("doubleSpinBoxScalRoll")->value(), 1.0);
    QCOMPARE(widget<QCheckBox>("checkBoxRevsPtch")->checkState(), Qt::Unchecked);
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(wire::LiveData));
}

void tst_ProtocolSession::sameResultTwiceShowsItAgain()
{
    device->setLiveFields(variantB());
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    device->setAnswering(false);

    // A result with no command pending still shows its message.
    QVERIFY(device->sendLiveFrame(0x01));
    QTRY_COMPARE_WITH_TIMEOUT(message(*window),
                              QStringLiteral("Save Parameter To Flash Successful"), RoundTripMs);
    QTest::mouseClick(widget<QPushButton>("pushButtonAhrsGzero"), Qt::LeftButton);
    QCOMPARE(message(*window), QStringLiteral("Ahrs Reset To Zero ..."));

    // The result is not matched against the command: it ends the one pending.
    QVERIFY(device->sendLiveFrame(0x01));
    QTRY_COMPARE_WITH_TIMEOUT(message(*window),
                              QStringLiteral("Save Parameter To Flash Successful"), RoundTripMs);
    QCOMPARE(MainWindowProbe::commandCode(*window), quint8(0));
    QVERIFY(buttonsEnabled());
}

void tst_ProtocolSession::uploadFramesCarryTheWidgetsAtEveryTick()
{
    device->setLiveFields(variantB());
    device->setStreaming(true);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    QTRY_VERIFY_WITH_TIMEOUT(widget<QPushButton>("pushButtonUploadParam")->isVisible(),
                             RoundTripMs);
    // Answering off holds the upload pending, so the host keeps sending upload frames.
    device->setAnswering(false);

    // The widgets as set up: unchecked, CH1, scale 1.0, zero 0, protocol 0.
    QTest::mouseClick(widget<QPushButton>("pushButtonUploadParam"), Qt::LeftButton);
    QCOMPARE(message(*window), QStringLiteral("Uploading Parameters ..."));
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(wire::ParamUpload));
    // After the six header bytes come five revs bytes, five channel bytes, five scale bytes of
    // 0x0A (1.0 in tenths) and the zeros as 16-bit values; the CRC is written out.
    const QByteArray initial = QByteArray::fromHex("e87a40010001") + QByteArray(10, '\0') +
                               QByteArray(5, char(0x0A)) + QByteArray(41, '\0') +
                               QByteArray::fromHex("8ca2");
    QTRY_COMPARE_WITH_TIMEOUT(device->hostFrames().last().bytes.toHex(), initial.toHex(),
                              RoundTripMs);

    // Values changed while the upload is pending go out in the following frames.
    widget<DoubleSpinBox>("doubleSpinBoxScalRoll")->setValue(2.3);
    widget<DoubleSpinBox>("doubleSpinBoxZeroRoll")->setValue(-150);
    // Index -1 goes out as channel byte 0xFF.
    widget<ComboBox>("comboBoxChanPtch")->setCurrentIndex(-1);
    QByteArray edited = QByteArray::fromHex("e87a40010001") + QByteArray(5, '\0');
    edited += QByteArray::fromHex("00ff000000") + QByteArray::fromHex("170a0a0a0a");
    // 2.3 becomes the scale byte 0x17 (23), and -150 is 0xFF6A, sent low byte first as 6a ff.
    edited += QByteArray::fromHex("6aff") + QByteArray(39, '\0');
    QTRY_COMPARE_WITH_TIMEOUT(device->hostFrames().last().bytes.toHex(),
                              wire::withCrc(edited).toHex(), RoundTripMs);
    QCOMPARE(message(*window), QStringLiteral("Uploading Parameters ..."));

    device->setAnswering(true);
    QTRY_COMPARE_WITH_TIMEOUT(message(*window), QStringLiteral("Parameter Upload Successful"),
                              RoundTripMs);
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(wire::LiveData));
    QVERIFY(buttonsEnabled());
    QCOMPARE(device->parameters().scal[wire::Roll], quint8(23));
    QCOMPARE(device->parameters().zero[wire::Roll], qint16(-150));
    QCOMPARE(device->parameters().chan[wire::Ptch], quint8(0xFF));
    // Once the upload is acknowledged, host frames return to the live-data type.
    QTRY_COMPARE_WITH_TIMEOUT(int(device->hostFrames().last().bytes.at(5)), int(wire::LiveData),
                              RoundTripMs);
}

void tst_ProtocolSession::editsStartUploadsThatTheDeviceAcknowledges_data()
{
    QTest::addColumn<bool>("holdSendCycle");
    QTest::newRow("host sending on") << false;
    // The host's send cycle stands still from the first upload frame until after the second
    // edit: the acknowledgement and the edit are both taken before the host builds another
    // frame, so the device hears the second request right after the first one's repeats.
    QTest::newRow("second edit before the next host frame") << true;
}

void tst_ProtocolSession::editsStartUploadsThatTheDeviceAcknowledges()
{
    QFETCH(bool, holdSendCycle);
    device->setLiveFields(variantB());
    device->setStreaming(true);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    QTRY_VERIFY_WITH_TIMEOUT(widget<QPushButton>("pushButtonUploadParam")->isVisible(),
                             RoundTripMs);

    // 10 ms is the interval restored afterwards; the held interval of an hour keeps the host from
    // sending during the test.
    constexpr int32_t SendIntervalMs = 10;
    constexpr int32_t HeldIntervalMs = 3600 * 1000;
    SerialPortThread *serial = MainWindowProbe::serial(*window);
    bool held = false;
    int firstUpload = -1;
    const QMetaObject::Connection hold =
        connect(device.get(), &DeviceEmulator::hostFrameReceived, this, [&](const QByteArray &f) {
            if (firstUpload >= 0 || quint8(f.at(5)) != wire::ParamUpload)
                return;
            firstUpload = int(device->hostFrames().size()) - 1;
            // Before the device answers: no tick of the host can come between.
            if (holdSendCycle)
                held = emit serial->setInterval(HeldIntervalMs);
        });
    // The guard disconnects and restores the interval even when a check returns early, so later
    // tests are not left with a stalled host.
    const auto release = qScopeGuard([&] {
        disconnect(hold);
        if (held)
            emit serial->setInterval(SendIntervalMs);
    });

    // Clicking a revs checkbox starts an upload at once.
    QTest::mouseClick(widget<QCheckBox>("checkBoxRevsSens"), Qt::LeftButton);
    QCOMPARE(message(*window), QStringLiteral("Uploading Parameters ..."));
    QTRY_COMPARE_WITH_TIMEOUT(message(*window), QStringLiteral("Parameter Upload Successful"),
                              RoundTripMs);
    QCOMPARE(device->parameters().revs[wire::Sens], quint8(1));
    QCOMPARE(held, holdSendCycle);

    // A spin box asks on Return.
    auto *zero = widget<DoubleSpinBox>("doubleSpinBoxZeroHead");
    zero->setFocus();
    zero->selectAll();
    // Typing alone starts nothing: the message still reads the last result until Return is
    // pressed.
    QTest::keyClicks(zero, "-35");
    QCOMPARE(message(*window), QStringLiteral("Parameter Upload Successful"));
    QTest::keyClick(zero, Qt::Key_Return);
    QCOMPARE(message(*window), QStringLiteral("Uploading Parameters ..."));
    // The hold is released only after the second request is queued, so the host's next frame is
    // that request.
    if (held) {
        QVERIFY(emit serial->setInterval(SendIntervalMs));
        held = false;
    }
    QTRY_COMPARE_WITH_TIMEOUT(message(*window), QStringLiteral("Parameter Upload Successful"),
                              RoundTripMs);
    QCOMPARE(device->parameters().zero[wire::Head], qint16(-35));
    // The first edit must survive the second upload, so the whole widget state is sent and not
    // only the changed field.
    QCOMPARE(device->parameters().revs[wire::Sens], quint8(1));

    if (holdSendCycle) {
        // The device heard the first request, then the second, and nothing else between.
        const auto &frames = device->hostFrames();
        // Finds the first frame carrying the second edit's zero of -35, starting from the first
        // upload frame.
        int second = firstUpload;
        while (second < frames.size() &&
               wire::paramFieldsOf(frames.at(second).bytes).zero[wire::Head] != -35)
            ++second;
        QVERIFY(second < frames.size());
        // Every frame from the first request to the second is an upload: no live or download frame
        // came between.
        for (int i = firstUpload; i <= second; ++i)
            QCOMPARE(quint8(frames.at(i).bytes.at(5)), wire::ParamUpload);
    }
}

void tst_ProtocolSession::dumpCarryingAResultCausesNoUpload()
{
    device->setLiveFields(variantB());
    device->setStreaming(true);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    QTRY_VERIFY_WITH_TIMEOUT(widget<QPushButton>("pushButtonUploadParam")->isVisible(),
                             RoundTripMs);
    device->setAnswering(false);

    QTest::mouseClick(widget<QPushButton>("pushButtonDownloadParam"), Qt::LeftButton);
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(wire::ParamDownload));
    // The result enables the buttons before the widgets change: the changes still upload nothing.
    wire::ParamFields p;
    p.revs[wire::Roll] = 1;
    p.chan[wire::Ptch] = 3;
    p.prot = 1;
    // The requested dump carries result 0x01, which ends the download and enables the buttons
    // before the dumped values reach the widgets.
    QVERIFY(device->sendFrame(0x01, wire::ParamDownload, wire::paramPayload(p)));
    QTRY_COMPARE_WITH_TIMEOUT(message(*window), QStringLiteral("Parameter Download Successful"),
                              RoundTripMs);
    QCOMPARE(widget<QCheckBox>("checkBoxRevsRoll")->checkState(), Qt::Checked);
    QCOMPARE(widget<ComboBox>("comboBoxChanPtch")->currentIndex(), 3);
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(wire::LiveData));
    QVERIFY(buttonsEnabled());

    // Only frames sent after the dump are checked: ten of them must hold no upload.
    device->clearHostFrames();
    QTRY_VERIFY_WITH_TIMEOUT(device->hostFrames().size() >= 10, RoundTripMs);
    QVERIFY(!hostFrameOfType(wire::ParamUpload));
}

// QTEST_MAIN builds the application and runs the private slots in the order they are declared.
QTEST_MAIN(tst_ProtocolSession)
#include "tst_protocolsession.moc"
