/*
 * Checks FrameReceiver by feeding it byte streams and recording each frame it passes to the
 * handler as text. An accepted frame becomes "ok" with byte 4 in two hex digits, and any other
 * frame becomes "mismatch" with its length and version. The streams rows cover the sync search,
 * frames of the wrong length or version, length bytes too small for a header, and frames damaged
 * by a flipped, lost or extra byte. The other tests keep one receiver across several feed calls,
 * so its state must carry over between calls and return to WaitSync1 after a frame.
 */
#include "device/framereceiver.h"

#include "deviceframes.h"

#include <QtTest>

// The receive state machine on its own: byte streams in, frame reports out.
class tst_FrameReceiver : public QObject
{
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
    void frameSplitAnywhereIsReportedOnceWhenComplete();
    void frameFedByteByByte();
    void longestFrameStaysInBounds();
};

namespace {

// Payload bytes free of the first sync byte, so that a frame never holds a false start.
QByteArray payload(quint8 seed)
{
    QByteArray p(56, '\0');
    // Modulo 0x80 keeps every byte at 0x7F or below, never 0x8E; seed 3 gives 03, 0A, 11 and so
    // on.
    for (int i = 0; i < p.size(); ++i)
        p[i] = char((seed + i * 7) % 0x80);
    return p;
}

QByteArray frameA()
{
    // Collector reports byte 4, and the rows expect "ok 01", "ok 02" and "ok 03" from these three
    // frames, so each report names its frame; the version-2 row shows they are 64 bytes long.
    return wire::deviceFrame(0x01, wire::LiveData, payload(3));
}
QByteArray frameB()
{
    return wire::deviceFrame(0x02, wire::ParamDownload, payload(5));
}
QByteArray frameC()
{
    return wire::deviceFrame(0x03, wire::ParamUpload, payload(9));
}

// A frame of any length whose checksum holds: 8E A7 length version, filler, CRC.
QByteArray sizedFrame(int length, quint8 version)
{
    // The filler is two bytes short of length because withCrc adds the checksum; length must be at
    // least 6 for the four header writes to fall inside the array.
    QByteArray bytes(length - 2, char(0x11));
    bytes[0] = char(0x8E);
    bytes[1] = char(0xA7);
    bytes[2] = char(length);
    bytes[3] = char(version);
    return wire::withCrc(bytes);
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

struct Collector
{
    QStringList reports;
    // The handler captures this, so the Collector must outlive every feed call it is given to.
    FrameReceiver::Handler handler()
    {
        return [this](const FrameReceiver::Frame &f) {
            if (f.accepted)
                reports << QStringLiteral("ok %1").arg(f.bytes[4], 2, 16, QLatin1Char('0'));
            else
                reports << QStringLiteral("mismatch %1 v%2").arg(f.length).arg(f.version());
        };
    }
};

} // namespace

void tst_FrameReceiver::streams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("expected");

    const QByteArray a = frameA(), b = frameB(), c = frameC();
    QTest::newRow("one intact frame") << a << QStringList{"ok 01"};
    QTest::newRow("two frames in one array") << a + b << QStringList{"ok 01", "ok 02"};
    // 8E followed by 12 instead of A7 sends the search back to its start, and A7 without 8E starts
    // nothing, so only frame A is reported.
    QTest::newRow("stray bytes before a frame")
        << bytes({0x00, 0xA7, 0x40, 0xFF, 0x8E}) + bytes({0x12}) + a << QStringList{"ok 01"};
    QTest::newRow("8E 8E A7: second 8E starts the frame")
        << bytes({0x8E}) + a << QStringList{"ok 01"};
    QTest::newRow("8E then another byte restarts the search")
        << bytes({0x8E, 0x41}) + a << QStringList{"ok 01"};
    QTest::newRow("A7 without 8E is no start") << bytes({0xA7, 0x40}) + a << QStringList{"ok 01"};

    QByteArray v2 = wire::deviceFrame(0x01, wire::LiveData, payload(3), 0x02);
    QTest::newRow("version 2 is a mismatch") << v2 << QStringList{"mismatch 64 v2"};
    QTest::newRow("version 0 is a mismatch")
        << wire::deviceFrame(0, 0x21, payload(1), 0x00) << QStringList{"mismatch 64 v0"};
    // A sized frame's checksum holds, so it is reported as a mismatch rather than dropped, and
    // exactly its 32 bytes are consumed before A is found.
    QTest::newRow("32-byte frame: mismatch, next frame from byte 33")
        << sizedFrame(32, 0x01) + a << QStringList{"mismatch 32 v1", "ok 01"};
    QTest::newRow("65-byte frame with version 1 is a mismatch")
        << sizedFrame(65, 0x01) + b << QStringList{"mismatch 65 v1", "ok 02"};
    QTest::newRow("255-byte frame")
        << sizedFrame(255, 0x01) + a << QStringList{"mismatch 255 v1", "ok 01"};

    for (int length = 0; length <= 4; ++length) {
        // Four bytes are taken whatever the length byte says, and dropped without a report.
        QTest::addRow("length %d takes four bytes", length)
            << bytes({0x8E, 0xA7, length, 0x01}) + a << QStringList{"ok 01"};
        // With only three header bytes ahead of A, A's own 8E becomes the fourth byte taken, so A
        // loses its start and only B is reported.
        QTest::addRow("length %d swallows the next frame's first byte", length)
            << bytes({0x8E, 0xA7, length}) + a + b << QStringList{"ok 02"};
    }

    QByteArray corrupted = a;
    // XOR with 0x40 keeps a payload byte below 0x80, so the damage cannot plant a false 8E; the
    // frame fails its checksum and nothing is reported.
    corrupted[20] = char(corrupted[20] ^ 0x40);
    QTest::newRow("corrupted byte: dropped, next frame decoded")
        << corrupted + b << QStringList{"ok 02"};
    QByteArray badCrc = a;
    badCrc[63] = char(badCrc[63] ^ 0x01);
    QTest::newRow("wrong CRC byte: dropped") << badCrc + b << QStringList{"ok 02"};
    // Without byte 30, A is 63 bytes, so the 64 bytes taken for it end with B's 8E; the checksum
    // fails and B, now starting at A7, is never found.
    QTest::newRow("lost byte: the next frame is absorbed too")
        << a.left(30) + a.mid(31) + b + c << QStringList{"ok 03"};
    // The inserted byte makes A 65 bytes; the receiver takes 64, drops them on the checksum and
    // skips A's last byte while searching, after which B and C decode.
    QTest::newRow("extra byte: the frame's last byte is skipped")
        << a.left(30) + bytes({0x55}) + a.mid(30) + b + c << QStringList{"ok 02", "ok 03"};
    QTest::newRow("no frame at all") << QByteArray(300, char(0x8E)) << QStringList{};
}

void tst_FrameReceiver::streams()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, expected);
    FrameReceiver receiver;
    Collector out;
    receiver.feed(stream.constData(), std::size_t(stream.size()), out.handler());
    QCOMPARE(out.reports, expected);
}

void tst_FrameReceiver::frameSplitAnywhereIsReportedOnceWhenComplete()
{
    const QByteArray a = frameA(), b = frameB();
    FrameReceiver receiver;
    // The state survives between calls, also across frames.
    for (int split = 1; split < 64; ++split) {
        Collector out;
        // The first split bytes of A never complete a frame; the second call finishes A and cuts B
        // at the same point, and the third call completes B.
        receiver.feed(a.constData(), std::size_t(split), out.handler());
        QVERIFY2(out.reports.isEmpty(), qPrintable(QString::number(split)));
        const QByteArray rest = a.mid(split) + b.left(split);
        receiver.feed(rest.constData(), std::size_t(rest.size()), out.handler());
        QCOMPARE(out.reports, QStringList{"ok 01"});
        const QByteArray tail = b.mid(split);
        receiver.feed(tail.constData(), std::size_t(tail.size()), out.handler());
        QCOMPARE(out.reports, (QStringList{"ok 01", "ok 02"}));
    }
}

void tst_FrameReceiver::frameFedByteByByte()
{
    const QByteArray a = frameA();
    FrameReceiver receiver;
    Collector out;
    for (int i = 0; i < a.size(); ++i) {
        // Checked before each call, so a report after any byte but the last fails the test.
        QCOMPARE(out.reports.size(), 0);
        receiver.feed(a.constData() + i, 1, out.handler());
    }
    QCOMPARE(out.reports, QStringList{"ok 01"});
    QCOMPARE(receiver.state(), FrameReceiver::State::WaitSync1);
}

void tst_FrameReceiver::longestFrameStaysInBounds()
{
    // A 255-byte frame whose version byte says 1 is the longest the length byte can ask for; the
    // reported bytes are the frame itself.
    const QByteArray longest = sizedFrame(255, 0x01);
    FrameReceiver receiver;
    QByteArray seen;
    receiver.feed(longest.constData(), std::size_t(longest.size()),
                  [&](const FrameReceiver::Frame &f) {
                      // Copies f.length bytes from f.bytes, so a frame reported with another
                      // length or start would not match the hex of the whole frame.
                      seen = QByteArray(reinterpret_cast<const char *>(f.bytes), f.length);
                  });
    QCOMPARE(seen.toHex(), longest.toHex());
}

QTEST_APPLESS_MAIN(tst_FrameReceiver)
#include "tst_framereceiver.moc"
