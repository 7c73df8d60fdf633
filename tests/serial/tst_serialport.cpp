#include "serial/serialportthread.h"

#include "ptypair.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int32_t Baud = 115200;
constexpr int32_t TickMs = 10;
constexpr int Generous = 10000;

// Bytes that a terminal left in cooked mode or with software flow control would translate or
// swallow.
const QByteArray payload("\x00\x11\x13\r\n\x7f\xff\x03\x1a\x04"
                         "abc",
                         13);

// One link as the GUI thread sees it: the transport on the slave side of a pseudo-terminal,
// the test on the master side.
struct Link
{
    PtyPair pty;
    SerialPortThread port;
    QSignalSpy requests{&port, &SerialPortThread::requestUpdateSendData};
    QSignalSpy errors{&port, &SerialPortThread::errorOccurred};
    QSignalSpy received{&port, &SerialPortThread::dataReceived};

    bool open(int32_t msec = TickMs) { return port.open(pty.slavePath(), Baud, msec); }

    // Waits until n more ticks have been announced in this thread.
    bool waitTicks(int n)
    {
        const int target = requests.count() + n;
        return QTest::qWaitFor([&] { return requests.count() >= target; }, Generous);
    }
};

enum class Setup { HandedInBeforeOpen, EmptyHandedInWhileOpen, ClosedAndReopened, OpenedAgain };
enum class FailedOpen { MissingPath, NotATerminal, HeldByAnotherLink };

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(FailedOpen)

class tst_SerialPort : public QObject
{
    Q_OBJECT

private slots:
    void closedPortRefusesRequestsButCloses();
    void answeredTicksWriteHandedInDataUntilClose();
    void ticksWriteNothingWithoutFreshData_data();
    void ticksWriteNothingWithoutFreshData();
    void farEndBatchesArriveWholeAndInOrder();
    void farEndVanishingRaisesOneErrorPerOpening();
    void failedOpenRaisesNoErrorAndNoTicks_data();
    void failedOpenRaisesNoErrorAndNoTicks();
    void modemLinesOnPtyRefusedWithoutError();
    void setIntervalRetimesRunningTicks();
    void destroyedWhileOpenReleasesPort();
};

void tst_SerialPort::closedPortRefusesRequestsButCloses()
{
    Link link;
    QVERIFY(link.pty.isValid());

    QVERIFY(!link.port.isOpen());
    QVERIFY(!link.port.updateSendData(payload));
    QVERIFY(!link.port.setInterval(20));
    QVERIFY(!link.port.setDTR(true));
    QVERIFY(!link.port.setRTS(true));
    QVERIFY(link.port.close());
    QVERIFY(link.port.close());
    QVERIFY(!link.port.isOpen());

    // Bounded on purpose: nothing may arrive at all.
    QTest::qWait(200);
    QCOMPARE(link.requests.count(), 0);
    QCOMPARE(link.errors.count(), 0);
}

void tst_SerialPort::answeredTicksWriteHandedInDataUntilClose()
{
    Link link;
    QVERIFY(link.pty.isValid());

    // The GUI side answers every request with the same buffer, as the device protocol does.
    QThread *const guiThread = QThread::currentThread();
    bool answeredInGuiThread = true;
    QObject answerer;
    connect(&link.port, &SerialPortThread::requestUpdateSendData, &answerer, [&] {
        answeredInGuiThread = answeredInGuiThread && QThread::currentThread() == guiThread;
        link.port.updateSendData(payload);
    });

    QVERIFY(link.open());
    QByteArray stream = link.pty.readExactly(10 * payload.size(), Generous);
    QCOMPARE(stream, payload.repeated(10));

    QVERIFY(link.port.close());
    QVERIFY(!link.port.isOpen());
    stream += link.pty.readFor(300);
    // Every tick before the close has posted its request by now.
    QCoreApplication::processEvents();
    const int ticks = link.requests.count();

    const int writes = int(stream.size() / payload.size());
    QCOMPARE(stream, payload.repeated(writes));
    // The first tick after open has nothing to send yet.
    QVERIFY2(writes <= ticks - 1,
             qPrintable(QStringLiteral("%1 writes in %2 ticks").arg(writes).arg(ticks)));
    QVERIFY(answeredInGuiThread);

    // Bounded on purpose: no tick may follow the close.
    QTest::qWait(300);
    QCOMPARE(link.requests.count(), ticks);
    QCOMPARE(link.pty.readFor(50), QByteArray());
    QCOMPARE(link.errors.count(), 0);
}

void tst_SerialPort::ticksWriteNothingWithoutFreshData_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::newRow("data handed in before open") << Setup::HandedInBeforeOpen;
    QTest::newRow("empty data handed in while open") << Setup::EmptyHandedInWhileOpen;
    QTest::newRow("closed and reopened after sending") << Setup::ClosedAndReopened;
    QTest::newRow("second open on the open port") << Setup::OpenedAgain;
}

void tst_SerialPort::ticksWriteNothingWithoutFreshData()
{
    QFETCH(Setup, setup);
    Link link;
    QVERIFY(link.pty.isValid());

    const auto startSending = [&] {
        QVERIFY(link.open());
        QVERIFY(link.port.updateSendData(payload));
        QCOMPARE(link.pty.readExactly(2 * payload.size(), Generous), payload.repeated(2));
    };

    // Bytes of ticks before the change may still be on their way through the port's write
    // buffer and the terminal; they are let through before watching.
    bool letInFlightThrough = false;
    switch (setup) {
    case Setup::HandedInBeforeOpen:
        QVERIFY(!link.port.updateSendData(payload));
        QVERIFY(link.open());
        break;
    case Setup::EmptyHandedInWhileOpen:
        startSending();
        QVERIFY(link.port.updateSendData(QByteArray()));
        letInFlightThrough = true;
        break;
    case Setup::ClosedAndReopened:
        startSending();
        QVERIFY(link.port.close());
        link.pty.readFor(300);
        QVERIFY(link.open());
        break;
    case Setup::OpenedAgain:
        startSending();
        QVERIFY(!link.open());
        QVERIFY(link.port.isOpen());
        letInFlightThrough = true;
        break;
    }
    if (QTest::currentTestFailed())
        return;

    if (letInFlightThrough) {
        QVERIFY(link.waitTicks(3));
        link.pty.readFor(100);
    }
    // The ticks go on requesting but have nothing to write.
    QVERIFY(link.waitTicks(5));
    QCOMPARE(link.pty.readFor(50), QByteArray());
    QVERIFY(link.port.isOpen());
    QCOMPARE(link.errors.count(), 0);
}

void tst_SerialPort::farEndBatchesArriveWholeAndInOrder()
{
    Link link;
    QVERIFY(link.pty.isValid());
    QVERIFY(link.open());

    const QList<QByteArray> batches = {QByteArray(1, '\x7e'), payload, QByteArray(64, '\xa5'),
                                       QByteArray(2, '\0')};
    for (const QByteArray &batch : batches) {
        const int before = link.received.count();
        QVERIFY(link.pty.write(batch));
        QTRY_COMPARE_WITH_TIMEOUT(link.received.count(), before + 1, Generous);
        QCOMPARE(link.received.last().at(0).toByteArray(), batch);
    }
    QCOMPARE(link.received.count(), batches.size());
    QCOMPARE(link.errors.count(), 0);
}

void tst_SerialPort::farEndVanishingRaisesOneErrorPerOpening()
{
    Link link;
    QVERIFY(link.pty.isValid());
    QVERIFY(link.open());
    // Ticks that keep writing into the dead port must not add to the count either.
    QVERIFY(link.port.updateSendData(payload));
    QVERIFY(!link.pty.readExactly(payload.size(), Generous).isEmpty());

    link.pty.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(link.errors.count(), 1, Generous);
    // Bounded on purpose: the failing port keeps reporting, none of it may come through.
    QTest::qWait(500);
    QCOMPARE(link.errors.count(), 1);
    // What to do about it is the GUI side's decision.
    QVERIFY(link.port.isOpen());

    // After a close the next opening is heard of again.
    PtyPair other;
    QVERIFY(other.isValid());
    QVERIFY(link.port.close());
    QVERIFY(link.port.open(other.slavePath(), Baud, TickMs));
    QVERIFY(link.port.updateSendData(payload));
    other.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(link.errors.count(), 2, Generous);
    QTest::qWait(500);
    QCOMPARE(link.errors.count(), 2);
    QVERIFY(link.port.close());
}

void tst_SerialPort::failedOpenRaisesNoErrorAndNoTicks_data()
{
    QTest::addColumn<FailedOpen>("failure");
    QTest::newRow("missing path") << FailedOpen::MissingPath;
    QTest::newRow("regular file, not a terminal") << FailedOpen::NotATerminal;
    QTest::newRow("terminal held by another link") << FailedOpen::HeldByAnotherLink;
}

void tst_SerialPort::failedOpenRaisesNoErrorAndNoTicks()
{
    QFETCH(FailedOpen, failure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Link holder;
    QVERIFY(holder.pty.isValid());

    QString path;
    switch (failure) {
    case FailedOpen::MissingPath:
        path = dir.filePath(QStringLiteral("missing"));
        break;
    case FailedOpen::NotATerminal: {
        path = dir.filePath(QStringLiteral("plain"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case FailedOpen::HeldByAnotherLink:
        QVERIFY(holder.open());
        path = holder.pty.slavePath();
        break;
    }

    SerialPortThread port;
    QSignalSpy errors(&port, &SerialPortThread::errorOccurred);
    QSignalSpy requests(&port, &SerialPortThread::requestUpdateSendData);
    QVERIFY(!port.open(path, Baud, TickMs));
    QVERIFY(!port.isOpen());
    // Bounded on purpose: neither an error nor a tick may arrive.
    QTest::qWait(200);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(requests.count(), 0);
    QCOMPARE(holder.errors.count(), 0);
}

void tst_SerialPort::modemLinesOnPtyRefusedWithoutError()
{
    Link link;
    QVERIFY(link.pty.isValid());
    QVERIFY(link.open());

    // A pseudo-terminal has no modem lines; the port's complaint is not a link failure.
    QVERIFY(!link.port.setDTR(true));
    QVERIFY(!link.port.setDTR(false));
    QVERIFY(!link.port.setRTS(true));
    QVERIFY(!link.port.setRTS(false));

    QVERIFY(link.port.isOpen());
    QVERIFY(link.waitTicks(3));
    QCOMPARE(link.errors.count(), 0);
}

void tst_SerialPort::setIntervalRetimesRunningTicks()
{
    Link link;
    QVERIFY(link.pty.isValid());
    QVERIFY(link.open());
    QVERIFY(link.waitTicks(3));

    QVERIFY(link.port.setInterval(2000));
    QCoreApplication::processEvents();
    const int ticks = link.requests.count();
    // Bounded on purpose: the restarted timer is not due yet.
    QTest::qWait(300);
    QCOMPARE(link.requests.count(), ticks);

    QVERIFY(link.port.setInterval(TickMs));
    QVERIFY(link.waitTicks(5));
}

void tst_SerialPort::destroyedWhileOpenReleasesPort()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    auto port = std::make_unique<SerialPortThread>();
    QObject answerer;
    connect(port.get(), &SerialPortThread::requestUpdateSendData, &answerer,
            [&] { port->updateSendData(payload); });
    QVERIFY(port->open(pty.slavePath(), Baud, TickMs));
    QCOMPARE(pty.readExactly(3 * payload.size(), Generous), payload.repeated(3));

    port.reset();
    pty.readFor(300);
    QCOMPARE(pty.readFor(200), QByteArray());

    // The port was closed with its worker, so the terminal is free for a new link.
    SerialPortThread again;
    QVERIFY(again.open(pty.slavePath(), Baud, TickMs));
    QVERIFY(again.close());
}

QTEST_GUILESS_MAIN(tst_SerialPort)
#include "tst_serialport.moc"
