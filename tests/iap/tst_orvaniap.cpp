/*
 * Drives OrvanIap's update thread against a scripted loader on a pseudo-terminal and checks both
 * sides: every frame the host writes, as FakeLoader reads it, and every report the thread emits,
 * as Run collects it. Each case starts a run with startIap(type, id, port, file), plays the loader
 * with ack, answer or drop calls, then waits for run.ended() before it judges the final status,
 * progress and report shape. A zero id with a file runs a firmware upgrade reported in mode 1. A
 * non-zero id runs device-ID mode in mode 0, whose only frames are Connects. All cases share one
 * temporary directory, made current so the thread's Setting.ini lookup finds only what a case
 * writes there.
 */
#include "iap/orvaniap.h"
#include "loaderfake.h"
#include "ptypair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The test thread plays the device's loader on the master side of a pseudo-terminal.

using namespace loaderfake;

namespace {

// Status 0 is Progress and 1 is Started; every status from 2 to 16 ends a run, which is what
// ended() and shapeProblem() test for.
bool isFinal(int status)
{
    return status >= 2 && status <= 16;
}

// The reports of one thread object, collected in the test thread.
struct Run
{
    // The queued connection delivers each message to the sink, which lives in the test thread, so
    // msgs grows only while that thread processes events, as QTRY_VERIFY_WITH_TIMEOUT and
    // QTest::qWait do; a check made without waiting sees no new report.
    Run()
    {
        QObject::connect(
            &iap, &OrvanIap::message, &sink, [this](IapMsg_t m) { msgs.append(m); },
            Qt::QueuedConnection);
    }
    // All three conditions are needed: the thread can finish while its final message is still
    // queued, and a Progress report can be the last one seen while the thread still runs.
    bool ended() const
    {
        return iap.isFinished() && !msgs.isEmpty() && isFinal(msgs.last().status);
    }
    // -1 when nothing has arrived, a value outside the statuses the tests compare with.
    int finalStatus() const { return msgs.isEmpty() ? -1 : msgs.last().status; }
    // Percentages of Progress reports only, in arrival order; a 644-byte file, with its 640-byte
    // image, gives 20, 40, 60, 80, 100.
    QList<int> progress() const
    {
        QList<int> p;
        for (const IapMsg_t &m : msgs)
            if (m.status == 0)
                p.append(m.percent);
        return p;
    }
    // Empty when the run reported one Started first, only Progress in between and one final
    // report last, all in the given mode.
    QString shapeProblem(int mode) const
    {
        // Every report is rendered as (mode,status,percent) so that a failure message shows the
        // whole run, not only the first bad entry.
        QStringList seen;
        for (const IapMsg_t &m : msgs)
            seen.append(QStringLiteral("(%1,%2,%3)").arg(m.mode).arg(m.status).arg(m.percent));
        const QString all = seen.join(QLatin1Char(' '));
        // Fewer than two reports cannot hold both a Started and a final report.
        if (msgs.size() < 2 || msgs.first().status != 1 || !isFinal(msgs.last().status))
            return QStringLiteral("not Started ... final: ") + all;
        for (int i = 0; i < msgs.size(); ++i) {
            const IapMsg_t &m = msgs.at(i);
            if (m.mode != mode)
                return QStringLiteral("wrong mode: ") + all;
            // Only interior entries must be Progress; the first and last were checked above.
            if (i > 0 && i < msgs.size() - 1 && m.status != 0)
                return QStringLiteral("not Progress in between: ") + all;
            // Started and final reports must carry percent 0.
            if (m.status != 0 && m.percent != 0)
                return QStringLiteral("percent outside Progress: ") + all;
        }
        return {};
    }

    // Declared before sink and iap, so it is destroyed last: members go in reverse order, the
    // thread object first, and nothing the connected lambda writes to is gone while iap still
    // exists.
    QList<IapMsg_t> msgs;
    QObject sink;
    OrvanIap iap;
};

// A macro rather than a function so that a failed QVERIFY2 returns from the test function itself.
#define CHECK_SHAPE(run, mode)                                                                     \
    do {                                                                                           \
        const QString why = (run).shapeProblem(mode);                                              \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                  \
    } while (false)

// Empty when the fake loader found nothing wrong in the byte stream it read.
#define CHECK_STREAM(dev) QVERIFY2((dev).problem.isEmpty(), qPrintable((dev).problem))

// Bound for each QTRY wait on a run's end, and for the first frame of the largest accepted image.
constexpr int RunTimeoutMs = 15000;

// The loader's Connect acks are counted as sent; whether the host took one cannot be seen (see
// FakeLoader::ackPromptConnect). A run in which the host keeps sending Connect after the acks
// it should have needed may have lost one to its own late wake-up, and is played again, this
// many times in all.
constexpr int ConnectRuns = 3;

// Takes the 1-based attempt number; the third attempt returns false, so a case that never gets
// past Connect fails after three attempts rather than looping.
bool mayPlayAgain(int run, const char *after)
{
    if (run >= ConnectRuns)
        return false;
    qInfo("run %d still sending Connect after %s: played again", run, after);
    return true;
}

} // namespace

// Cases share the temporary directory; writeFile overwrites a file of the same name left by an
// earlier case.
class tst_OrvanIap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void crcAndFrameLimits();
    void loaderKeyFromSettings_data();
    void loaderKeyFromSettings();
    void loaderKeyReadFromSettingFileAtStart();
    void frameVectorsSentAndAccepted_data();
    void frameVectorsSentAndAccepted();
    void fileLayouts_data();
    void fileLayouts();
    void oversizedFileRefusedBeforeLoader_data();
    void oversizedFileRefusedBeforeLoader();
    void firmwareNeeds51AcknowledgedConnects_data();
    void firmwareNeeds51AcknowledgedConnects();
    void deviceIdModeEndsAfterConnect_data();
    void deviceIdModeEndsAfterConnect();
    void replyShapes_data();
    void replyShapes();
    void failureCodes_data();
    void failureCodes();
    void cancelWhileWaitingForReply_data();
    void cancelWhileWaitingForReply();
    void vanishedPortEndsWithPortFailedAndRestarts();
    void unopenablePortReportsPortFailed_data();
    void unopenablePortReportsPortFailed();

private:
    // Returns an empty string when the file cannot be opened or is written short.
    QString writeFile(const QString &name, const QByteArray &content);
    void playUpgrade(FakeLoader &dev, const QByteArray &file, const QByteArray &key, int id);

    // Removed with its contents when the test object goes, after cleanupTestCase has restored the
    // old current directory.
    QTemporaryDir dir;
    QString startDir;
    // Numbers the settings files so each row gets a name of its own.
    int keyFiles = 0;
};

void tst_OrvanIap::initTestCase()
{
    QVERIFY(dir.isValid());
    // The thread reads ./Setting.ini; a file left elsewhere must not change the keys here.
    startDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
}

void tst_OrvanIap::cleanupTestCase()
{
    QDir::setCurrent(startDir);
}

QString tst_OrvanIap::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return {};
    return path;
}

// Plays an agreeable loader through a whole upgrade of file, checking every frame on the way.
void tst_OrvanIap::playUpgrade(FakeLoader &dev, const QByteArray &file, const QByteArray &key,
                               int id)
{
    // The first 4 bytes of a firmware file travel in every Connect payload after the key, not in
    // the image; the image after them is sent in 128-byte blocks.
    const QByteArray image = file.mid(4);
    const QByteArray connect = char(Connect) + key + file.left(4);
    HostFrame f;
    // ackUntil acknowledges every frame before FirstBlock, the repeated Connects included, and
    // returns FirstBlock in f unanswered; all those Connects are then checked.
    QVERIFY(dev.ackUntil(FirstBlock, f));
    for (const HostFrame &c : dev.seen) {
        if (c.command() == Connect) {
            QCOMPARE(c.payload, connect);
            // id -1 is what callers pass for a variant whose frames carry no id byte.
            QCOMPARE(c.id, id);
        }
    }
    // FirstBlock carries offset 0 and the first 128 bytes, yet the DataBlock loop below starts at
    // offset 0 too, so the first block goes out twice.
    QCOMPARE(f.payload, char(FirstBlock) + le32(0) + image.left(128));
    QCOMPARE(f.id, id);
    QVERIFY(dev.ack(f));

    QVERIFY(dev.next(f));
    // ImageSize counts the image without the header: 640 for a 644-byte file.
    QCOMPARE(f.payload, char(ImageSize) + le32(quint32(image.size())));
    QVERIFY(dev.ack(f));

    // Offsets step by 128 and the last block may be shorter: a 144-byte image gives a 128-byte
    // block at 0 and a 16-byte block at 128.
    for (int offset = 0; offset < image.size(); offset += 128) {
        QVERIFY(dev.next(f));
        QCOMPARE(f.payload, char(DataBlock) + le32(quint32(offset)) + image.mid(offset, 128));
        QVERIFY(dev.ack(f));
    }

    QVERIFY(dev.next(f));
    QCOMPARE(f.payload, bytes({EndOfData}));
    QVERIFY(dev.ack(f));
    QVERIFY(dev.next(f));
    QCOMPARE(f.payload, bytes({Finish}));
    QCOMPARE(f.id, id);
    QVERIFY(dev.ack(f));
    CHECK_STREAM(dev);
}

void tst_OrvanIap::crcAndFrameLimits()
{
    // The nine ASCII digits are a common CRC check input; the expected value fixes the exact
    // CRC-16 that crc16 must compute.
    const QByteArray check("123456789");
    QCOMPARE(OrvanIap::crc16(reinterpret_cast<const quint8 *>(check.constData()), 9),
             quint16(0x31C3));

    // A 256-byte payload is refused with an empty frame, so 255 is the largest; a full frame adds
    // 7 bytes for variant 30 and 6 for variant 14.
    const QByteArray payload(256, '\x04');
    const auto *p = reinterpret_cast<const quint8 *>(payload.constData());
    const IapVariant &v30 = IapVariant::forDeviceType(30);
    QVERIFY(IapHostFrame::build(v30, 0, p, 256).isEmpty());
    QCOMPARE(IapHostFrame::build(v30, 0, p, 255).size(), 255 + 7);
    QCOMPARE(IapHostFrame::build(IapVariant::forDeviceType(14), 0, p, 255).size(), 255 + 6);
}

void tst_OrvanIap::loaderKeyFromSettings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("key");

    // Rows without a settings object expect each tested variant's default key.
    for (const int type : {30, 31, 14, 7})
        QTest::addRow("variant %d without settings: default", type)
            << type << false << QByteArray() << defaultKey(type);
    QTest::newRow("empty settings file: default") << 30 << true << QByteArray() << defaultKey(30);
    QTest::newRow("IAPKEY30 for variant 30")
        << 30 << true << QByteArray("IAPKEY30=0102030405\n") << bytes({1, 2, 3, 4, 5});
    QTest::newRow("IAPKEY31 in lower case for variant 31")
        << 31 << true << QByteArray("IAPKEY31=a1b2c3d4e5\n")
        << bytes({0xA1, 0xB2, 0xC3, 0xD4, 0xE5});
    QTest::newRow("IAPKEY14 under [General] for variant 14")
        << 14 << true << QByteArray("[General]\nIAPKEY14=FFEEDDCC00\n")
        << bytes({0xFF, 0xEE, 0xDD, 0xCC, 0x00});
    QTest::newRow("IAPKEY for variant 7")
        << 7 << true << QByteArray("IAPKEY=0000000001\n") << bytes({0, 0, 0, 0, 1});
    // Variants 7 and 0 read the plain IAPKEY name; 30, 31 and 14 read the name with their number
    // appended, and none reads another variant's name.
    QTest::newRow("IAPKEY for variant 0")
        << 0 << true << QByteArray("IAPKEY=1122334455\n") << bytes({0x11, 0x22, 0x33, 0x44, 0x55});
    QTest::newRow("blanks around the value")
        << 30 << true << QByteArray("IAPKEY30 =  0102030405  \n") << bytes({1, 2, 3, 4, 5});
    QTest::newRow("IAPKEY30 is not read for variant 31")
        << 31 << true << QByteArray("IAPKEY30=0102030405\n") << defaultKey(31);
    QTest::newRow("IAPKEY is not read for variant 14")
        << 14 << true << QByteArray("IAPKEY=0102030405\n") << defaultKey(14);
    // A key must be exactly ten hex digits, five bytes, after trimming; each malformed row below
    // expects the whole default key, never a partly parsed one.
    QTest::newRow("empty value: default")
        << 30 << true << QByteArray("IAPKEY30=\n") << defaultKey(30);
    QTest::newRow("nine digits: default")
        << 30 << true << QByteArray("IAPKEY30=010203040\n") << defaultKey(30);
    QTest::newRow("eleven digits: default")
        << 30 << true << QByteArray("IAPKEY30=01020304050\n") << defaultKey(30);
    QTest::newRow("not hexadecimal: default")
        << 14 << true << QByteArray("IAPKEY14=01020304GG\n") << defaultKey(14);
    QTest::newRow("0x prefix: default")
        << 14 << true << QByteArray("IAPKEY14=0x01020304\n") << defaultKey(14);
    QTest::newRow("sign in a byte: default")
        << 7 << true << QByteArray("IAPKEY=01+2030405\n") << defaultKey(7);
    QTest::newRow("blank inside: default")
        << 7 << true << QByteArray("IAPKEY=01 0203040\n") << defaultKey(7);
    // QSettings splits an unquoted value at a comma into a string list, so this value is not one
    // string of digits.
    QTest::newRow("list value: default")
        << 30 << true << QByteArray("IAPKEY30=01020,30405\n") << defaultKey(30);
}

void tst_OrvanIap::loaderKeyFromSettings()
{
    QFETCH(int, type);
    QFETCH(bool, withSettings);
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, key);

    IapLoaderKey got{};
    if (withSettings) {
        // A file of its own per row: QSettings caches a file by path, size and time stamp.
        const QString path = writeFile(QStringLiteral("keys-%1.ini").arg(++keyFiles), ini);
        QVERIFY(!path.isEmpty());
        const QSettings settings(path, QSettings::IniFormat);
        got = OrvanIap::loaderKeyBytes(type, &settings);
        QFile::remove(path);
    } else {
        got = OrvanIap::loaderKeyBytes(type, nullptr);
    }
    // Compared as raw bytes so that a failure prints both keys.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(got.data()), int(got.size())), key);
}

void tst_OrvanIap::loaderKeyReadFromSettingFileAtStart()
{
    // Device-ID mode is used because its only frames are Connects, and each of them carries the
    // key.
    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeLoader dev(pty, loader14);
    Run run;
    const QString ini = writeFile(QStringLiteral("Setting.ini"),
                                  "[General]\nCOM=ttyS0\nIAPKEY14=0A0B0C0D0E\nLAN=0\n");
    QVERIFY(!ini.isEmpty());
    run.iap.startIap(14, 0x80, pty.slavePath(), QString());
    QVERIFY(QFile::remove(ini)); // read at the start, not while the run lasts

    const auto ended = [&] { return run.ended(); };
    // Each Connect is acknowledged until the run ends; 2 is the status every completed run in
    // these tests ends with.
    QVERIFY(dev.answerConnectsUntil(Connect, ended));
    QCOMPARE(run.finalStatus(), 2);
    QVERIFY(!dev.seen.isEmpty());
    for (const HostFrame &f : dev.seen)
        QCOMPARE(f.payload,
                 char(Connect) + bytes({0x0A, 0x0B, 0x0C, 0x0D, 0x0E}) + QByteArray(4, 0));

    // Without the file the next run is back on the default key.
    dev.dropFor(Connect, 50);
    dev.seen.clear();
    // Both logs are cleared so the second run's checks see only its own frames and reports.
    run.msgs.clear();
    run.iap.startIap(14, 0x80, pty.slavePath(), QString());
    QVERIFY(dev.answerConnectsUntil(Connect, ended));
    QCOMPARE(run.finalStatus(), 2);
    QVERIFY(!dev.seen.isEmpty());
    for (const HostFrame &f : dev.seen)
        QCOMPARE(f.payload, char(Connect) + defaultKey(14) + QByteArray(4, 0));
    CHECK_STREAM(dev);
}

void tst_OrvanIap::frameVectorsSentAndAccepted_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("imageSize");
    QTest::addColumn<QByteArray>("endOfData");
    QTest::addColumn<QByteArray>("finish");
    QTest::addColumn<QByteArray>("endOfDataAck");

    // The frames are fixed byte vectors: the host's frames must match them byte for byte, and the
    // loader's EndOfData acknowledgement, sent as it stands, must be taken.
    QTest::newRow("variant 30, id byte 0")
        << 30 << QByteArray::fromHex("DC580505 0380000000 00 EC30")
        << QByteArray::fromHex("DC580101 05 00 FFF5") << QByteArray::fromHex("DC580101 06 00 AAA6")
        << QByteArray::fromHex("CD850505 05 00000000 00 4301");
    // Variant 14 has no ImageSize or Finish vector, so those comparisons are skipped for it.
    QTest::newRow("variant 14") << 14 << QByteArray() << QByteArray::fromHex("E5730101 05 50A5")
                                << QByteArray() << QByteArray::fromHex("5E370505 05 00000000 2357");
}

void tst_OrvanIap::frameVectorsSentAndAccepted()
{
    QFETCH(int, type);
    QFETCH(QByteArray, imageSize);
    QFETCH(QByteArray, endOfData);
    QFETCH(QByteArray, finish);
    QFETCH(QByteArray, endOfDataAck);

    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeLoader dev(pty, loaderFor(type));
    Run run;
    // 132 bytes: the 4-byte header and exactly one 128-byte block.
    const QString file = writeFile(QStringLiteral("vectors.pjyd"), firmware(132));
    run.iap.startIap(type, 0, pty.slavePath(), file);

    HostFrame f;
    // Waits up to 10 s for EndOfData, acknowledging every frame before it.
    QVERIFY(dev.ackUntil(EndOfData, f, 10000));
    QCOMPARE(f.raw, endOfData);
    if (!imageSize.isEmpty()) {
        const auto sent = std::find_if(dev.seen.cbegin(), dev.seen.cend(),
                                       [](const HostFrame &s) { return s.command() == ImageSize; });
        QVERIFY(sent != dev.seen.cend());
        QCOMPARE(sent->raw, imageSize);
    }
    // Sent in place of ack(f), so acceptance depends on the host parsing exactly these bytes.
    QVERIFY(dev.send(endOfDataAck));
    // Accepted: the next frame is Finish, not EndOfData again.
    QVERIFY(dev.next(f));
    QCOMPARE(f.command(), quint8(Finish));
    if (!finish.isEmpty())
        QCOMPARE(f.raw, finish);
    QVERIFY(dev.ack(f));
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
    CHECK_SHAPE(run, 1);
    QCOMPARE(run.finalStatus(), 2);
    CHECK_STREAM(dev);
}

void tst_OrvanIap::fileLayouts_data()
{
    QTest::addColumn<int>("size"); // -1: no file
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<int>("status");

    // Progress is the end of a block over the image size, truncated: 148 bytes leave a 144-byte
    // image, and 128/144 = 88.9 is reported as 88.
    QTest::newRow("132 bytes: one block, 100") << 132 << QList<int>{100} << 2;
    QTest::newRow("148 bytes: blocks of 128 and 16, 88 then 100")
        << 148 << QList<int>{88, 100} << 2;
    QTest::newRow("644 bytes: five blocks") << 644 << QList<int>{20, 40, 60, 80, 100} << 2;
    // Images under 128 bytes (127 here, or none) expect BadFile, 13; 134 and 136 bytes leave
    // images of 130 and 132 bytes, not multiples of 16, which expect BadImageLength, 12.
    QTest::newRow("131 bytes: BadFile") << 131 << QList<int>{} << 13;
    QTest::newRow("4 bytes: BadFile") << 4 << QList<int>{} << 13;
    QTest::newRow("empty file: BadFile") << 0 << QList<int>{} << 13;
    QTest::newRow("134 bytes: BadImageLength") << 134 << QList<int>{} << 12;
    QTest::newRow("136 bytes: BadImageLength") << 136 << QList<int>{} << 12;
    QTest::newRow("missing file: BadFile") << -1 << QList<int>{} << 13;
}

void tst_OrvanIap::fileLayouts()
{
    QFETCH(int, size);
    QFETCH(QList<int>, progress);
    QFETCH(int, status);

    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeLoader dev(pty, loader14);
    Run run;
    // qMax keeps the missing-file row from asking for a negative size; its content is never
    // written.
    const QByteArray content = firmware(qMax(size, 0));
    const QString file = size < 0 ? dir.filePath(QStringLiteral("missing.pjyd"))
                                  : writeFile(QStringLiteral("layout.pjyd"), content);
    QVERIFY(!file.isEmpty());
    run.iap.startIap(14, 0, pty.slavePath(), file);

    // Only success rows play the loader; every failure row expects the run to end before any
    // frame.
    if (status == 2)
        playUpgrade(dev, content, defaultKey(14), -1);
    // A failed QVERIFY inside playUpgrade returns only from the helper, so the failure is checked
    // here to stop the case.
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
    CHECK_SHAPE(run, 1);
    QCOMPARE(run.finalStatus(), status);
    QCOMPARE(run.progress(), progress);
    // Reading 50 ms after the end catches a frame written late.
    dev.pump(50);
    QVERIFY2(dev.idle(), "sent something after the run");
    if (status != 2)
        QVERIFY2(dev.seen.isEmpty(), "sent a frame before a file failure");
    CHECK_STREAM(dev);
}

void tst_OrvanIap::oversizedFileRefusedBeforeLoader_data()
{
    QTest::addColumn<qint64>("imageLength");
    QTest::addColumn<bool>("refused");

    // The largest image is 42,949,672 bytes.
    QTest::newRow("3 GiB image: BadFile") << Q_INT64_C(3221225472) << true;
    QTest::newRow("one byte over the largest: BadFile") << Q_INT64_C(42949673) << true;
    QTest::newRow("first multiple of 16 over the largest: BadFile") << Q_INT64_C(42949680) << true;
    // 42,949,664 is the largest multiple of 16 not above the limit and 42,949,680 the next one.
    QTest::newRow("largest multiple of 16: Connect sent") << Q_INT64_C(42949664) << false;
}

void tst_OrvanIap::oversizedFileRefusedBeforeLoader()
{
    QFETCH(qint64, imageLength);
    QFETCH(bool, refused);

    // Sparse: only the header is written, the image is a hole.
    const QByteArray header = QByteArray::fromHex("A1B2C3D4");
    const QString path = dir.filePath(QStringLiteral("huge.pjyd"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(header), header.size());
        // resize lengthens the file without writing data, so even 3 GiB takes little disk where
        // the file system keeps holes; the image reads back as zeros.
        QVERIFY(f.resize(4 + imageLength));
    }
    // Removes the file on every way out, failed checks below included.
    const auto removeFile = qScopeGuard([&] { QFile::remove(path); });

    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeLoader dev(pty, loader14);
    Run run;
    run.iap.startIap(14, 0, pty.slavePath(), path);

    if (refused) {
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
        // Exactly Started and the final report: the size is refused before any block or Progress.
        QCOMPARE(run.msgs.size(), 2);
        CHECK_SHAPE(run, 1);
        QCOMPARE(run.finalStatus(), 13);
        dev.pump(50);
        QVERIFY2(dev.seen.isEmpty() && dev.idle(), "the loader was contacted");
    } else {
        HostFrame f;
        // The accepted size gets as far as Connect, which carries the header; the run is then
        // stopped instead of playing 42 MB through the loader.
        QVERIFY(dev.next(f, RunTimeoutMs));
        QCOMPARE(f.payload, char(Connect) + defaultKey(14) + header);
        run.iap.stopIap();
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
        CHECK_SHAPE(run, 1);
        // 10 is the status a stopIap cancellation ends with, as in cancelWhileWaitingForReply.
        QCOMPARE(run.finalStatus(), 10);
    }
    CHECK_STREAM(dev);
}

void tst_OrvanIap::firmwareNeeds51AcknowledgedConnects_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("variant 30") << 30;
    QTest::newRow("variant 31") << 31;
}

void tst_OrvanIap::firmwareNeeds51AcknowledgedConnects()
{
    QFETCH(int, type);
    const QString file = writeFile(QStringLiteral("connects.pjyd"), firmware(132));
    QVERIFY(!file.isEmpty());

    // FirstBlock before the 51st ack sent is a host that needs too few, whatever was lost.
    for (int attempt = 1;; ++attempt) {
        PtyPair pty;
        QVERIFY(pty.isValid());
        FakeLoader dev(pty, loaderFor(type));
        Run run;
        run.iap.startIap(type, 0, pty.slavePath(), file);

        // Every ack has unanswered Connects around it; their time-outs must neither reset nor
        // consume the count.
        for (int acks = 1; acks <= 51; ++acks) {
            // ackPromptConnect answers the next Connect and reports whether there was one; a frame
            // still waiting after it, before the 51st ack, fails the case as a host that left
            // Connect early.
            const bool answered = dev.ackPromptConnect();
            QVERIFY2(!dev.queued(),
                     qPrintable(QStringLiteral("left Connect after %1 acks").arg(acks - 1)));
            QVERIFY2(answered, "no Connect to answer");
            if (acks == 51)
                break;
            // After the 25th and 50th acks the loader stays silent for 200 ms, long enough for at
            // least three resends; other gaps last 30 ms.
            const bool longPause = acks == 25 || acks == 50;
            const int unanswered = dev.dropFor(Connect, longPause ? 200 : 30);
            QVERIFY2(!dev.queued(),
                     qPrintable(QStringLiteral("left Connect after %1 acks").arg(acks)));
            if (longPause)
                QVERIFY2(unanswered >= 3, "no Connect resent during a silent pause");
        }
        // Connects already under way when the last ack arrived go unanswered.
        dev.dropFor(Connect, 1000);
        if (!dev.queued()) {
            QVERIFY2(mayPlayAgain(attempt, "51 acknowledgements"),
                     "still sending Connect after 51 acknowledgements, in every run");
            continue;
        }
        HostFrame f;
        // The first frame after the Connects must be FirstBlock.
        QVERIFY(dev.next(f));
        QCOMPARE(f.command(), quint8(FirstBlock));
        QVERIFY(dev.ack(f));
        // Plays the rest of the upgrade, leaving Finish in f to be acknowledged.
        QVERIFY(dev.ackUntil(Finish, f));
        QVERIFY(dev.ack(f));
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
        CHECK_SHAPE(run, 1);
        QCOMPARE(run.finalStatus(), 2);
        CHECK_STREAM(dev);
        return;
    }
}

void tst_OrvanIap::deviceIdModeEndsAfterConnect_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("id");

    QTest::newRow("variant 30, id 0x85") << 30 << 0x85u;
    QTest::newRow("variant 30, id 0x1A5: low byte in frames") << 30 << 0x1A5u;
    QTest::newRow("variant 31, id 0xFF") << 31 << 0xFFu;
    QTest::newRow("variant 14, id 0x80") << 14 << 0x80u;
    QTest::newRow("variant 7, id 0x81") << 7 << 0x81u;
}

void tst_OrvanIap::deviceIdModeEndsAfterConnect()
{
    QFETCH(int, type);
    QFETCH(uint, id);

    const Loader &variant = loaderFor(type);
    // Same replay scheme as the 51-ack case: the single ack can arrive while the host is between
    // Connects and go unseen.
    for (int attempt = 1;; ++attempt) {
        PtyPair pty;
        QVERIFY(pty.isValid());
        FakeLoader dev(pty, variant);
        Run run;
        // A file name that does not exist: this mode must not touch it.
        run.iap.startIap(type, id, pty.slavePath(), dir.filePath(QStringLiteral("none.pjyd")));

        // One ack only: the first one taken ends the run. Connects resent before it arrived go
        // unanswered.
        QVERIFY(dev.ackPromptConnect());
        // Within one second the run must end; each 20 ms slice drops resent Connects and stops
        // early if a frame of another kind shows up.
        const QDeadlineTimer deadline(1000);
        while (!run.ended() && !dev.queued() && !deadline.hasExpired())
            dev.dropFor(Connect, 20);
        QVERIFY2(!dev.queued(), "sent another command in device-ID mode");
        if (!run.ended()) {
            QVERIFY2(mayPlayAgain(attempt, "the acknowledgement"),
                     "still sending Connect after the acknowledgement, in every run");
            continue;
        }
        for (const HostFrame &f : dev.seen) {
            QCOMPARE(f.payload, char(Connect) + defaultKey(type) + QByteArray(4, 0));
            // Variants with an id byte carry only its low byte, so 0x1A5 goes out as 0xA5; the
            // others report -1.
            QCOMPARE(f.id, variant.idByte ? int(id & 0xFF) : -1);
        }
        CHECK_SHAPE(run, 0);
        QCOMPARE(run.finalStatus(), 2);
        // Device-ID mode sends no Progress.
        QVERIFY(run.progress().isEmpty());
        // Nothing after the run.
        dev.dropFor(Connect, 150);
        QVERIFY(dev.idle());
        CHECK_STREAM(dev);
        return;
    }
}

namespace {
// Ways the loader's reply is altered in replyShapes; the row's step picks the command whose reply
// is altered.
enum Shape { Split, Trailing, Leading, Code22, BadCrc, WrongSync, WrongLength, Incomplete };
}

void tst_OrvanIap::replyShapes_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("accepted");

    // Step numbers name the commands: 2 FirstBlock, 3 ImageSize, 4 DataBlock, 5 EndOfData, 6
    // Finish.
    QTest::newRow("reply to DataBlock in three chunks: accepted") << 4 << int(Split) << true;
    QTest::newRow("reply to FirstBlock in three chunks: accepted") << 2 << int(Split) << true;
    QTest::newRow("reply to ImageSize with stray bytes after: accepted")
        << 3 << int(Trailing) << true;
    QTest::newRow("reply to DataBlock with stray bytes after: accepted")
        << 4 << int(Trailing) << true;
    QTest::newRow("stray byte before EndOfData reply: EndOfData again")
        << 5 << int(Leading) << false;
    QTest::newRow("stray byte before DataBlock reply: the same block again")
        << 4 << int(Leading) << false;
    QTest::newRow("code 22 to FirstBlock: FirstBlock again") << 2 << int(Code22) << false;
    QTest::newRow("code 22 to Finish: Finish again") << 6 << int(Code22) << false;
    QTest::newRow("damaged CRC to DataBlock: the same block again") << 4 << int(BadCrc) << false;
    QTest::newRow("another variant's sync to Finish: Finish again") << 6 << int(WrongSync) << false;
    QTest::newRow("length bytes 6 to ImageSize: ImageSize again") << 3 << int(WrongLength) << false;
    QTest::newRow("incomplete reply to EndOfData: time-out, EndOfData again")
        << 5 << int(Incomplete) << false;
}

void tst_OrvanIap::replyShapes()
{
    QFETCH(int, step);
    QFETCH(int, shape);
    QFETCH(bool, accepted);

    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeLoader dev(pty, loader14);
    Run run;
    const QString file = writeFile(QStringLiteral("shapes.pjyd"), firmware(132));
    run.iap.startIap(14, 0, pty.slavePath(), file);

    HostFrame f;
    // ackUntil leaves the chosen step's frame unanswered in f; reply builds the correct answer to
    // it, which the switch then alters.
    QVERIFY(dev.ackUntil(quint8(step), f));
    QByteArray r = dev.reply(quint8(step));
    switch (Shape(shape)) {
    case Split:
        // Three chunks 15 ms apart, so the host must put one reply together from several reads.
        QVERIFY(dev.send(r.left(3)));
        QTest::qWait(15);
        QVERIFY(dev.send(r.mid(3, 4)));
        QTest::qWait(15);
        QVERIFY(dev.send(r.mid(7)));
        r.clear();
        break;
    case Trailing:
        // Four bytes after a complete reply; the rows expect them to be ignored.
        r += bytes({0x5E, 0x37, 0x05, 0x00});
        break;
    case Leading:
        // The rows expect the host to resend the same frame rather than skip the stray byte.
        r.prepend(char(0x00));
        break;
    case Code22:
        r = dev.reply(22);
        break;
    case BadCrc:
        // Flipping the lowest bit of the last byte breaks the CRC and leaves everything else
        // intact.
        r[r.size() - 1] = char(r[r.size() - 1] ^ 0x01);
        break;
    case WrongSync:
        // These are the first two bytes of variant 30's acknowledgement vector above, a sync that
        // belongs to another variant.
        r[0] = char(0xCD);
        r[1] = char(0x85);
        break;
    case WrongLength:
        r[2] = r[3] = char(6);
        break;
    case Incomplete:
        // One byte short, so the host can only notice by timing out.
        r.chop(1);
        break;
    }
    // Split has already sent its chunks and cleared r.
    if (!r.isEmpty())
        QVERIFY(dev.send(r));

    HostFrame g;
    QVERIFY(dev.next(g));
    if (accepted) {
        // Accepted means the next command; rejected means the identical frame sent again.
        QCOMPARE(g.command(), quint8(step == 4 ? EndOfData : step + 1));
    } else {
        QCOMPARE(g.raw, f.raw);
    }
    // A resent Finish is answered right below; any other frame is answered and the run played up
    // to Finish.
    if (g.command() != Finish) {
        QVERIFY(dev.ack(g));
        QVERIFY(dev.ackUntil(Finish, g));
    }
    QVERIFY(dev.ack(g));
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
    CHECK_SHAPE(run, 1);
    QCOMPARE(run.finalStatus(), 2);
    // A DataBlock sent twice still reports 100 only once.
    QCOMPARE(run.progress(), QList<int>{100});
    CHECK_STREAM(dev);
}

void tst_OrvanIap::failureCodes_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");

    // The same code can end in different statuses by step: 28 gives 6 after Connect but 9 at
    // Connect, and 21 gives 7 at Connect and DataBlock but 9 at FirstBlock.
    const struct
    {
        const char *name;
        int step;
        QList<QPair<int, int>> codes; // reply code, status
    } steps[] = {
        {"Connect", 1, {{21, 7}, {2, 9}, {28, 9}, {0, 9}}},
        {"FirstBlock", 2, {{18, 8}, {20, 16}, {25, 15}, {28, 6}, {21, 9}}},
        {"ImageSize", 3, {{17, 4}, {19, 14}, {20, 16}, {28, 6}, {2, 9}}},
        {"DataBlock", 4, {{20, 16}, {21, 7}, {25, 15}, {28, 6}, {18, 9}}},
        {"EndOfData", 5, {{24, 11}, {28, 6}, {6, 9}}},
        {"Finish", 6, {{27, 5}, {28, 6}, {24, 9}, {255, 9}}},
    };
    // Rows are named after step, code and status, for example "Finish answered 27: 5".
    for (const auto &s : steps)
        for (const auto &c : s.codes)
            QTest::addRow("%s answered %d: %d", s.name, c.first, c.second)
                << s.step << c.first << c.second;
}

void tst_OrvanIap::failureCodes()
{
    QFETCH(int, step);
    QFETCH(int, code);
    QFETCH(int, status);

    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeLoader dev(pty, loader14);
    Run run;
    const QString file = writeFile(QStringLiteral("codes.pjyd"), firmware(132));
    run.iap.startIap(14, 0, pty.slavePath(), file);

    if (step == Connect) {
        // At Connect every Connect, resends included, gets the code until the run ends.
        QVERIFY(dev.answerConnectsUntil(quint8(code), [&] { return run.ended(); }));
    } else {
        HostFrame f;
        QVERIFY(dev.ackUntil(quint8(step), f));
        // Replies with the given code to the frame held in f.
        QVERIFY(dev.answer(quint8(code)));
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
    }
    CHECK_SHAPE(run, 1);
    QCOMPARE(run.finalStatus(), status);
    // 100 is reported once the only DataBlock is accepted, so steps after DataBlock have it and
    // earlier steps have no Progress.
    QCOMPARE(run.progress(), step > DataBlock ? QList<int>{100} : QList<int>{});
    // The step's failure ends the run: nothing further is sent (Connects resent while this
    // side was slow to answer aside).
    if (step == Connect)
        dev.dropFor(Connect, 50);
    dev.pump(50);
    QVERIFY2(dev.idle(), "sent after a failure reply");
    CHECK_STREAM(dev);
}

void tst_OrvanIap::cancelWhileWaitingForReply_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("silent device during Connect") << 1;
    QTest::newRow("waiting for the ImageSize reply") << 3;
    QTest::newRow("waiting for a DataBlock reply") << 4;
}

void tst_OrvanIap::cancelWhileWaitingForReply()
{
    QFETCH(int, step);

    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeLoader dev(pty, loader14);
    Run run;
    const QString file = writeFile(QStringLiteral("cancel.pjyd"), firmware(132));
    run.iap.startIap(14, 0, pty.slavePath(), file);

    HostFrame f;
    if (step == Connect) {
        // A silent loader is asked again and again.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(dev.next(f));
            QCOMPARE(f.command(), quint8(Connect));
        }
    } else {
        QVERIFY(dev.ackUntil(quint8(step), f));
    }
    run.iap.stopIap();
    // Checked right after stopIap, so stopIap must not return before the thread has finished.
    QVERIFY(run.iap.isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
    CHECK_SHAPE(run, 1);
    QCOMPARE(run.finalStatus(), 10);
    // The frame being answered was the last one sent.
    if (step == Connect)
        dev.dropFor(Connect, 50);
    dev.pump(50);
    QVERIFY2(dev.idle(), "sent after the cancellation");

    // The interruption belongs to the cancelled run only.
    run.msgs.clear();
    // The same object and pty run again in device-ID mode and must end with 2, so the stop request
    // does not carry over into the new run.
    run.iap.startIap(14, 0x80, pty.slavePath(), QString());
    QVERIFY(dev.answerConnectsUntil(Connect, [&] { return run.ended(); }));
    CHECK_SHAPE(run, 0);
    QCOMPARE(run.finalStatus(), 2);
    CHECK_STREAM(dev);
}

void tst_OrvanIap::vanishedPortEndsWithPortFailedAndRestarts()
{
    // 644 bytes give five 128-byte blocks, so cutting after two leaves progress 20 and 40.
    const QByteArray content = firmware(644);
    const QString file = writeFile(QStringLiteral("vanish.pjyd"), content);
    Run run;
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        FakeLoader dev(pty, loader14);
        run.iap.startIap(14, 0, pty.slavePath(), file);
        HostFrame f;
        // The DataBlocks at offsets 0 and 128 are acknowledged; the frame for offset 256 is read
        // but never answered.
        QVERIFY(dev.ackUntil(DataBlock, f));
        QVERIFY(dev.ack(f));
        QVERIFY(dev.next(f));
        QVERIFY(dev.ack(f));
        QVERIFY(dev.next(f));
        QCOMPARE(f.payload.mid(1, 4), le32(256));
        // Closing the master side makes the port fail under the thread; 3 is the status both
        // port-failure cases expect.
        pty.closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
        CHECK_SHAPE(run, 1);
        QCOMPARE(run.finalStatus(), 3);
        QCOMPARE(run.progress(), (QList<int>{20, 40}));
        CHECK_STREAM(dev);
    }

    // A new pty with the same thread object: a run after a port failure must still complete.
    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeLoader dev(pty, loader14);
    run.msgs.clear();
    run.iap.startIap(14, 0, pty.slavePath(), file);
    playUpgrade(dev, content, defaultKey(14), -1);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
    CHECK_SHAPE(run, 1);
    QCOMPARE(run.finalStatus(), 2);
    QCOMPARE(run.progress(), (QList<int>{20, 40, 60, 80, 100}));
}

void tst_OrvanIap::unopenablePortReportsPortFailed_data()
{
    QTest::addColumn<QString>("port");
    // Neither a missing device node nor an empty name can be opened; both must give exactly
    // Started and a final 3.
    QTest::newRow("no such device") << QStringLiteral("/dev/no-such-tty-for-upgrade");
    QTest::newRow("empty port name") << QString();
}

void tst_OrvanIap::unopenablePortReportsPortFailed()
{
    QFETCH(QString, port);
    Run run;
    const QString file = writeFile(QStringLiteral("port.pjyd"), firmware(132));
    // No loader exists here, so only the reports can be checked.
    run.iap.startIap(30, 0, port, file);
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), RunTimeoutMs);
    QCOMPARE(run.msgs.size(), 2);
    CHECK_SHAPE(run, 1);
    QCOMPARE(run.finalStatus(), 3);
}

QTEST_GUILESS_MAIN(tst_OrvanIap)
#include "tst_orvaniap.moc"
