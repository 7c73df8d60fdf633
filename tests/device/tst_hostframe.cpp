/*
 * Checks writeHostFrame by having it fill a 64-byte buffer from a command, a frame type and
 * parameter values, then comparing the result byte for byte with frames written out in hex. The
 * rows show the layout: six header bytes with the command at byte 4 and the type at byte 5, 56
 * body bytes, then the CRC. Only type 0x01 carries the parameters; the other types leave the body
 * zero.
 */
#include "device/hostframe.h"

#include "deviceframes.h"

#include <QtTest>

// Lets ParamValues be a QTest data column.
Q_DECLARE_METATYPE(ParamValues)

// The host frame written from the window's request state and parameter values.
class tst_HostFrame : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
};

namespace {

ParamValues initialWidgets()
{
    ParamValues v;
    for (int i = 0; i < ParamRowCount; ++i)
        v.scal[i] = 1.0;
    return v;
}

ParamValues editedWidgets()
{
    ParamValues v = initialWidgets();
    v.revs[Roll] = true;
    v.chan[Ptch] = 7;
    v.chan[Head] = -1;
    v.scal[Roll] = 2.3;
    v.scal[Sens] = 10.0;
    v.zero[Roll] = -150.0;
    v.zero[Mode] = 150.0;
    v.prot = 2;
    return v;
}

QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

void tst_HostFrame::frames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<ParamValues>("params");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("live request, no command: the example with CRC 97 53")
        << 0 << 0x21 << editedWidgets()
        << hexBytes("e87a40010021") + QByteArray(56, '\0') + hexBytes("9753");

    // With the initial widgets the body holds ten zero bytes of reverse flags and channels, five
    // scale bytes of 0A for scale 1.0, then zeros for the zero values, protocol and the rest.
    QTest::newRow("upload of the initial widgets: CRC 8C A2")
        << 0 << 0x01 << initialWidgets()
        << hexBytes("e87a40010001") + QByteArray(10, '\0') + QByteArray(5, char(0x0A)) +
               QByteArray(41, '\0') + hexBytes("8ca2");

    // Edited widgets: reverse ROLL, PITCH on CH8, YAW without a channel item, scale 2.3 and
    // 10.0, zero -150 and 150, protocol "PPM Module".
    QByteArray edited = hexBytes("e87a40010001");
    // The body holds five reverse bytes, then five channel bytes with FF for the channel at -1,
    // then the scales times ten: 2.3 gives 0x17 (23) and 10.0 gives 0x64 (100).
    edited += hexBytes("0100000000") + hexBytes("0007ff0000") + hexBytes("170a0a0a64");
    // The zero values are five 16-bit little-endian numbers, -150 as 6A FF and 150 as 96 00. They
    // are followed by the protocol byte 02 and 30 zero bytes.
    edited += hexBytes("6aff000000009600"
                       "0000") +
              hexBytes("02");
    edited += QByteArray(30, '\0');
    QTest::newRow("upload of edited widgets")
        << 0 << 0x01 << editedWidgets() << wire::withCrc(edited);

    ParamValues noItems = initialWidgets();
    // A combo box index of -1, for the protocol or any channel, is written as FF.
    noItems.prot = -1;
    for (int i = 0; i < ParamRowCount; ++i)
        noItems.chan[i] = -1;
    QTest::newRow("combo boxes without an item are sent as FF")
        << 0 << 0x01 << noItems
        << wire::withCrc(hexBytes("e87a40010001") + QByteArray(5, '\0') +
                         QByteArray(5, char(0xFF)) + QByteArray(5, char(0x0A)) +
                         QByteArray(10, '\0') + hexBytes("ff") + QByteArray(30, '\0'));

    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2; 1.25 * 10 is 12.5 and gives 13.
    ParamValues halves = initialWidgets();
    halves.zero[Roll] = 2.5;
    halves.zero[Ptch] = -2.5;
    // -149.6 rounds to -150 and is written 6A FF, as in the edited row.
    halves.zero[Head] = -149.6;
    halves.scal[Roll] = 1.25;
    QTest::newRow("rounding of halves")
        << 0 << 0x01 << halves
        << wire::withCrc(hexBytes("e87a40010001") + QByteArray(10, '\0') + hexBytes("0d0a0a0a0a") +
                         hexBytes("0300feff6aff00000000") + QByteArray(31, '\0'));

    // For type 0x11 the edited values are ignored and the body stays zero.
    QTest::newRow("download request carries no parameters")
        << 0 << 0x11 << editedWidgets()
        << wire::withCrc(hexBytes("e87a40010011") + QByteArray(56, '\0'));
    QTest::newRow("command in a live request")
        << 7 << 0x21 << editedWidgets()
        << wire::withCrc(hexBytes("e87a40010721") + QByteArray(56, '\0'));
    QTest::newRow("command with an upload")
        << 8 << 0x01 << initialWidgets()
        << wire::withCrc(hexBytes("e87a40010801") + QByteArray(10, '\0') +
                         QByteArray(5, char(0x0A)) + QByteArray(41, '\0'));
    QTest::newRow("type None before the first connection")
        << 0 << 0x00 << editedWidgets()
        << wire::withCrc(hexBytes("e87a40010000") + QByteArray(56, '\0'));
}

void tst_HostFrame::frames()
{
    QFETCH(int, command);
    QFETCH(int, type);
    QFETCH(ParamValues, params);
    QFETCH(QByteArray, expected);
    // Guards the rows themselves: each expected frame must be exactly one frame long.
    QCOMPARE(expected.size(), 64);

    // Whatever the buffer held before is overwritten.
    QByteArray frame(64, char(0x5A));
    writeHostFrame(reinterpret_cast<quint8 *>(frame.data()), quint8(command), quint8(type), params);
    // A space between bytes lets a failed comparison point at the differing byte.
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

QTEST_APPLESS_MAIN(tst_HostFrame)
#include "tst_hostframe.moc"
