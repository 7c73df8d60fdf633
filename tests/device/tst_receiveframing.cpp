/*
 * Drives the main window's receive path with exact device bytes over a pseudo-terminal pair and
 * checks which frames it decodes and what message it shows. One window lives for the whole run,
 * while each test function gets a fresh pty, device emulator and spy on the serial thread's
 * dataReceived signal. deliver() sends bytes through the emulator and waits until the spy has
 * counted them all. decodedAngles() then reads the ANGLX chart ring to list the angles decoded
 * between two marker frames. Because the window persists, each framing row uses markers unique to
 * it.
 */
#include "serial/serialportthread.h"
#include "ui/chartview.h"
#include "ui/doublespinbox.h"
#include "ui/mainwindow.h"

#include "deviceemulator.h"
#include "deviceframes.h"
#include "devicesession.h"
#include "mainwindowprobe.h"
#include "ptypair.h"
#include "temporaryworkingdirectory.h"

#include <QChart>
#include <QLineSeries>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace session;

using Chunks = QList<QByteArray>;

// Device bytes as the serial port delivers them, through the window's receive path: framing,
// checks, the mismatch message and what reaches the decoder.
class tst_ReceiveFraming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void framing_data();
    void framing();
    void bytesWhileClosedAreDroppedAndAPartialFrameContinuesAfterReopen();
    void farEndVanishingMidStreamClosesOnceThenAFreshConnectionWorks();

private:
    // Sends bytes and waits until the window has had them.
    bool deliver(const QByteArray &bytes);
    // Finds the last sample equal to from, then walks forward around the ring collecting values
    // until it meets to. It returns {-1} if from is absent and {-2} if to does not follow within n
    // - 1 steps. Example: ring [5, -100.1, 1, 2, 100.1] with from -100.1 and to 100.1 gives {1,
    // 2}.
    QVector<double> decodedAngles(double from, double to) const;

    TemporaryWorkingDirectory dir;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<DeviceEmulator> device;
    // Counts bytes the window's serial thread reports, so deliver() knows when a send has fully
    // arrived.
    std::unique_ptr<QSignalSpy> received;
    // Keeps the markers of each framing row distinct from samples that earlier rows left in the
    // shared chart ring.
    int rowNumber = 0;
};

namespace {

// A live frame told apart by its attitude angle X (in 0.01 degree).
QByteArray live(int angle, quint8 result = 0, quint8 version = 0x01)
{
    wire::LiveFields f;
    f.deviceVariant = 1;
    f.angle[0] = qint16(angle);
    return wire::deviceFrame(result, wire::LiveData, wire::livePayload(f), version);
}

// Each value is truncated to one byte, so a test can write header and length bytes as plain ints.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray sizedFrame(int length)
{
    // Only length - 2 bytes are filled before withCrc. The four header bytes written next need
    // length of at least 6.
    QByteArray b(length - 2, char(0x11));
    b[0] = char(0x8E), b[1] = char(0xA7), b[2] = char(length), b[3] = 0x01;
    return wire::withCrc(b);
}

} // namespace

bool tst_ReceiveFraming::deliver(const QByteArray &data)
{
    // The spy accumulates across calls, so arrival is measured relative to the total seen before
    // this send.
    qsizetype before = 0;
    for (const auto &args : *received)
        before += args.at(0).toByteArray().size();
    if (!device->send(data))
        return false;
    // Gives false after 5 s if fewer bytes than were sent have reached the window.
    return QTest::qWaitFor(
        [&] {
            qsizetype now = 0;
            for (const auto &args : *received)
                now += args.at(0).toByteArray().size();
            return now >= before + data.size();
        },
        5000);
}

QVector<double> tst_ReceiveFraming::decodedAngles(double from, double to) const
{
    // The ANGLX series is a ring that every decoded live frame writes one sample into.
    auto *series = static_cast<QLineSeries *>(
        window->findChild<ChartView *>("chartView")->chart()->series().at(0));
    const int n = series->count();
    int start = -1;
    // The loop has no break, so the latest occurrence of from wins when an older row left the same
    // value.
    for (int i = 0; i < n; ++i) {
        if (qFuzzyCompare(series->at(i).y(), from))
            start = i;
    }
    QVector<double> out;
    if (start < 0)
        return {-1};
    for (int k = 1; k < n; ++k) {
        const double y = series->at((start + k) % n).y();
        if (qFuzzyCompare(y, to))
            return out;
        out << y;
    }
    return {-2};
}

void tst_ReceiveFraming::initTestCase()
{
    QVERIFY(dir.isValid());
    // Created once so the connection and chart history carry over between rows and test functions.
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_ReceiveFraming::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isValid());
    device = std::make_unique<DeviceEmulator>(*pty);
    // The spy is recreated with each pty, so its byte count starts at zero for every test
    // function.
    received = std::make_unique<QSignalSpy>(MainWindowProbe::serial(*window),
                                            &SerialPortThread::dataReceived);
}

void tst_ReceiveFraming::cleanup()
{
    // The port is closed before the pty it uses goes away. The emulator, built on *pty, is
    // destroyed before the pty.
    clickStopDebug(*window);
    received.reset();
    device.reset();
    pty.reset();
}

void tst_ReceiveFraming::cleanupTestCase()
{
    window.reset();
}

void tst_ReceiveFraming::framing_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QVector<double>>("decoded");
    QTest::addColumn<QString>("mismatch");

    // live(100) and live(200) decode as angles 1 and 2, the values the decoded column expects.
    const QByteArray one = live(100), two = live(200);
    QTest::newRow("intact frame") << Chunks{one} << QVector<double>{1} << QString();
    for (const int at : {1, 2, 3, 6, 33, 62, 63})
        QTest::addRow("split after byte %d", at)
            << Chunks{one.left(at), one.mid(at)} << QVector<double>{1} << QString();
    QTest::newRow("two frames in one read")
        << Chunks{one + two} << QVector<double>{1, 2} << QString();
    QTest::newRow("two frames over three reads")
        << Chunks{one.left(10), one.mid(10) + two.left(40), two.mid(40)} << QVector<double>{1, 2}
        << QString();
    // A7 8E in reverse order sits among the strays, and none of these bytes may be taken as a
    // frame start.
    QTest::newRow("stray bytes first")
        << Chunks{bytes({0x00, 0xFF, 0xA7, 0x8E, 0x12}) + one} << QVector<double>{1} << QString();
    QTest::newRow("8E 8E A7") << Chunks{bytes({0x8E}) + one} << QVector<double>{1} << QString();
    // A frame with version byte 0x02 is not decoded, and the window reports the mismatch as an
    // alert.
    QTest::newRow("version 2") << Chunks{live(300, 0, 0x02), two} << QVector<double>{2}
                               << "Communication Protocol Mismatch [01][02]";
    // A 32-byte frame with version 0x01 still yields the mismatch message. The frame after it,
    // starting at byte 33, decodes.
    QTest::newRow("32-byte frame, next frame from byte 33")
        << Chunks{sizedFrame(32) + two} << QVector<double>{2}
        << "Communication Protocol Mismatch [01][01]";
    // A header whose length byte is 0 to 4 costs exactly its four bytes, and the receiver
    // resynchronises on the next frame.
    for (int length = 0; length <= 4; ++length)
        QTest::addRow("length byte %d: four bytes dropped", length)
            << Chunks{bytes({0x8E, 0xA7, length, 0x00}) + one} << QVector<double>{1} << QString();
    QByteArray corrupted = live(300);
    // Flipping one bit inside the frame makes its check fail, so it is dropped whether or not the
    // next frame shares its read.
    corrupted[40] = char(corrupted[40] ^ 0x10);
    QTest::newRow("corrupted frame, then an intact one")
        << Chunks{corrupted + two} << QVector<double>{2} << QString();
    QTest::newRow("corrupted frame in one read, intact one in the next")
        << Chunks{corrupted, one} << QVector<double>{1} << QString();
}

void tst_ReceiveFraming::framing()
{
    QFETCH(Chunks, chunks);
    QFETCH(QVector<double>, decoded);
    QFETCH(QString, mismatch);
    // The port stays open from row to row and is only opened when a previous test closed it.
    if (!MainWindowProbe::serial(*window)->isOpen())
        QVERIFY(connectAndDownload(*window, pty->slavePath()));
    device->setAnswering(false);

    // Markers around the row, unique to it; the first one's result sets a normal message.
    ++rowNumber;
    // Row 3 gives marker 10030, so the opening frame decodes as -100.3 and the closing one as
    // 100.3.
    const int marker = 10000 + 10 * rowNumber;
    QVERIFY(deliver(live(-marker, 0x07)));
    QTRY_COMPARE(message(*window), QStringLiteral("Ahrs Reset To Zero Successful"));
    for (const QByteArray &chunk : chunks)
        QVERIFY(deliver(chunk));
    // Whatever a row leaves unfinished, 256 bytes of 0 complete and drop it.
    QVERIFY(deliver(QByteArray(256, '\0')));
    QVERIFY(deliver(live(marker)));
    // Waits until the closing marker follows the opening one in the ring. A row that decodes
    // nothing yields an empty list, whose value(0) is 0, so it also ends the wait.
    QTRY_VERIFY(decodedAngles(-marker / 100.0, marker / 100.0).value(0) != -2);

    QCOMPARE(decodedAngles(-marker / 100.0, marker / 100.0), decoded);
    if (mismatch.isEmpty()) {
        QCOMPARE(message(*window), QStringLiteral("Ahrs Reset To Zero Successful"));
    } else {
        QCOMPARE(message(*window), mismatch);
        QVERIFY(messageIsAlert(*window));
    }
}

void tst_ReceiveFraming::bytesWhileClosedAreDroppedAndAPartialFrameContinuesAfterReopen()
{
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    device->setAnswering(false);
    auto *scale = window->findChild<DoubleSpinBox *>("doubleSpinBoxScalRoll");
    QCOMPARE(scale->value(), 1.0);

    wire::ParamFields p;
    // A raw scale of 33 shows as 3.3 in the spin box once the frame is decoded.
    p.scal[wire::Roll] = 33;
    const QByteArray dump = wire::deviceFrame(0, wire::ParamDownload, wire::paramPayload(p));
    QVERIFY(deliver(dump.left(20)));
    clickStopDebug(*window);
    QCOMPARE(debugButton(*window)->text(), QStringLiteral("Start Debug"));

    // Bytes still queued for the window when the port closed: the rest of the frame and a
    // result. Neither may reach the receiver.
    MainWindowProbe::receive(*window, dump.mid(20) + live(0, 0x01));
    QCOMPARE(scale->value(), 1.0);
    QCOMPARE(message(*window), QString());

    // After the reopen the first bytes finish the frame cut by the close.
    clickStartDebug(*window, pty->slavePath());
    // The receiver kept the partial ParamDownload frame across the close and reopen instead of
    // discarding it.
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(wire::ParamDownload));
    QVERIFY(deliver(dump.mid(20)));
    QTRY_COMPARE(scale->value(), 3.3);
    QCOMPARE(message(*window), QStringLiteral("Parameter Download Successful"));
}

void tst_ReceiveFraming::farEndVanishingMidStreamClosesOnceThenAFreshConnectionWorks()
{
    wire::LiveFields f;
    f.deviceVariant = 1;
    f.calibrationError = 61;
    device->setLiveFields(f);
    device->setStreaming(true);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    QTRY_COMPARE(labelText(*window, "labelCalErr"), QStringLiteral("C:61%"));
    // Attached only after the connection is up, so it counts just the errors caused by the
    // vanished far end.
    QSignalSpy errors(MainWindowProbe::serial(*window), &SerialPortThread::errorOccurred);

    device->stop();
    pty->closeMaster();
    QTRY_COMPARE(message(*window), QStringLiteral("Serial Port Transmit Error"));
    QVERIFY(messageIsAlert(*window));
    QCOMPARE(debugButton(*window)->text(), QStringLiteral("Start Debug"));

    // A second of a dead line: no further error, and no thread left spinning on it.
    const double cpuBefore = processCpuSeconds();
    QTest::qWait(1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    QVERIFY2(cpu < 0.5, qPrintable(QStringLiteral("%1 s of CPU in 1 s").arg(cpu)));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(message(*window), QStringLiteral("Serial Port Transmit Error"));

    // The old spy and emulator go before the old pty is replaced, since the emulator was built on
    // it.
    received.reset();
    device.reset();
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isValid());
    device = std::make_unique<DeviceEmulator>(*pty);
    received = std::make_unique<QSignalSpy>(MainWindowProbe::serial(*window),
                                            &SerialPortThread::dataReceived);
    // A new calibration value proves the label is updated by the fresh connection rather than left
    // from the old one.
    f.calibrationError = 62;
    device->setLiveFields(f);
    device->setStreaming(true);
    QVERIFY(connectAndDownload(*window, pty->slavePath()));
    QTRY_COMPARE(labelText(*window, "labelCalErr"), QStringLiteral("C:62%"));
}

QTEST_MAIN(tst_ReceiveFraming)
#include "tst_receiveframing.moc"
