/*
 * Tests the frame layer of the device protocol: the CRC-16/XMODEM routine and its nibble table,
 * the CRC that storeFrameCrc puts into a 64-byte frame, the byte offsets of the HostFrame and
 * DeviceFrame fields, and the decoding of live bytes into values and label texts. Most tests zero
 * a frame with memset, write raw bytes at fixed offsets, then read them back through struct fields
 * or through liveValuesOf and liveLabelTextsOf. Each *_data slot supplies the rows that QFETCH
 * reads in the slot of the same name.
 */
#include "device/frame.h"
#include "device/livevalues.h"

#include <QByteArray>
#include <QtTest>

#include <cstring>

class tst_Frame : public QObject
{
    Q_OBJECT

private slots:
    void crcCheckValue();
    void nibbleTableIsCarrylessProduct();
    void crcOverIntactFrameIsZero_data();
    void crcOverIntactFrameIsZero();
    void liveDataRequestFrameMatchesExample();
    void zeroOffsetIsLittleEndianAtOddOffset();
    void paramBytesSitAtTheirOffsets();
    void liveBytesSitAtTheirOffsets();
    void liveBytesBecomeValuesAndTexts_data();
    void liveBytesBecomeValuesAndTexts();
    void commandResultCodes_data();
    void commandResultCodes();
};

// Copies n raw bytes from p, so a struct's memory can be compared as hex.
static QByteArray bytesOf(const void *p, int n)
{
    return QByteArray(static_cast<const char *>(p), n);
}

void tst_Frame::crcCheckValue()
{
    const char *check = "123456789";
    // 0x31C3 is the standard check value of CRC-16/XMODEM over "123456789". Empty input returns
    // the initial value, which must be zero.
    QCOMPARE(crc16Xmodem(reinterpret_cast<const quint8 *>(check), 9), quint16(0x31C3));
    QCOMPARE(crc16Xmodem(nullptr, 0), quint16(0));
}

void tst_Frame::nibbleTableIsCarrylessProduct()
{
    // Entry i is the CRC of the nibble i alone: shifted through the polynomial bit by bit.
    for (int i = 0; i < 16; ++i) {
        // The nibble goes into the top four bits, then is shifted four times. For i = 1: 0x1000 →
        // 0x2000 → 0x4000 → 0x8000, and the last shift drops the top bit and XORs 0x1021, so entry
        // 1 is 0x1021.
        quint16 crc = quint16(i << 12);
        for (int bit = 0; bit < 4; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        QCOMPARE(crcNibbleTable[i], crc);
    }
}

void tst_Frame::crcOverIntactFrameIsZero_data()
{
    QTest::addColumn<QByteArray>("frame");
    QByteArray host(64, 0);
    // Sync, length 0x40 (64), version 1, command 0 at byte 4, frame type 0x21 at byte 5, as the
    // expected bytes in liveDataRequestFrameMatchesExample show.
    host[0] = char(0xE8), host[1] = char(0x7A), host[2] = 0x40, host[3] = 0x01, host[5] = 0x21;
    QTest::newRow("host live request") << host;
    QByteArray device(64, 0);
    device[0] = char(0x8E), device[1] = char(0xA7), device[2] = 0x40, device[3] = 0x01;
    device[4] = char(0x83), device[5] = 0x21;
    // i * 37 is truncated to a byte, so the payload bits vary. Bytes 62 and 63 are left for the
    // CRC.
    for (int i = 6; i < 62; ++i)
        device[i] = char(i * 37);
    QTest::newRow("device live data") << device;
}

void tst_Frame::crcOverIntactFrameIsZero()
{
    QFETCH(QByteArray, frame);
    storeFrameCrc(reinterpret_cast<quint8 *>(frame.data()));
    // With a zero initial value and no final XOR, a frame that ends in its own CRC leaves a
    // residue of zero. This holds only if storeFrameCrc writes the CRC into the last two bytes,
    // high byte first.
    QCOMPARE(crc16Xmodem(reinterpret_cast<const quint8 *>(frame.constData()), 64), quint16(0));
    // A single flipped bit in the payload must give a nonzero residue.
    frame[10] = char(frame[10] ^ 0x01);
    QVERIFY(crc16Xmodem(reinterpret_cast<const quint8 *>(frame.constData()), 64) != 0);
}

void tst_Frame::liveDataRequestFrameMatchesExample()
{
    HostFrame f;
    std::memset(&f, 0, sizeof f);
    f.sync[0] = HostSync1;
    f.sync[1] = HostSync2;
    f.length = FrameLength;
    f.version = FrameVersion;
    f.command = quint8(DeviceCommand::None);
    f.frameType = quint8(FrameType::LiveData);
    storeFrameCrc(reinterpret_cast<quint8 *>(&f));

    // The six header bytes, 56 zero bytes, then CRC 0x9753 high byte first at bytes 62 and 63.
    QByteArray expected = QByteArray::fromHex("e87a40010021");
    expected.append(QByteArray(56, 0));
    expected.append(QByteArray::fromHex("9753"));
    QCOMPARE(bytesOf(&f, 64).toHex(), expected.toHex());
}

void tst_Frame::zeroOffsetIsLittleEndianAtOddOffset()
{
    HostFrame f;
    std::memset(&f, 0, sizeof f);
    // The five zero offsets are 16-bit values packed from byte 21 to byte 30. Reading them at odd
    // offsets passes only if the struct has no padding.
    const int offsets[ParamRowCount] = {21, 23, 25, 27, 29};
    for (int row = 0; row < ParamRowCount; ++row) {
        f.param.zero[row] = qint16(-150 + row);
        const auto *raw = reinterpret_cast<const quint8 *>(&f);
        // -150 + row is 0xFF6A + row in two's complement. For example, row 2 is -148 = 0xFF6C,
        // stored low byte first as 6C FF.
        QCOMPARE(raw[offsets[row]], quint8(0x6A + row));
        QCOMPARE(raw[offsets[row] + 1], quint8(0xFF));
    }
    // Sens is the row at offset 29. 150 is 0x0096, so 96 00.
    f.param.zero[Sens] = qint16(150);
    QCOMPARE(reinterpret_cast<const quint8 *>(&f)[29], quint8(0x96));
    QCOMPARE(reinterpret_cast<const quint8 *>(&f)[30], quint8(0x00));
}

void tst_Frame::paramBytesSitAtTheirOffsets()
{
    // Only the layout: the window applies the scale, and the session tests check it there.
    DeviceFrame f;
    // These writes imply the layout: revs at 6–10, chan at 11–15, scal at 16–20, and prot at 31,
    // with Roll first and Sens fifth in each array.
    std::memset(&f, 0, sizeof f);
    auto *raw = reinterpret_cast<quint8 *>(&f);
    raw[6] = 0x02;  // reverse flag of row Roll, as a device may send it
    raw[15] = 0x07; // channel of row Sens
    raw[16] = 0x64; // scale 10.0 of row Roll
    raw[20] = 0x0A; // scale 1.0 of row Sens
    raw[31] = 0x02; // protocol
    QCOMPARE(f.param.revs[Roll], quint8(2));
    QCOMPARE(f.param.chan[Sens], quint8(7));
    QCOMPARE(f.param.scal[Roll], quint8(100));
    QCOMPARE(f.param.scal[Sens], quint8(10));
    QCOMPARE(f.param.prot, quint8(2));
}

// The bytes the decoder hands on as they are, without a conversion.
void tst_Frame::liveBytesSitAtTheirOffsets()
{
    DeviceFrame f;
    std::memset(&f, 0, sizeof f);
    auto *raw = reinterpret_cast<quint8 *>(&f);
    raw[6] = 23;
    raw[7] = 1;
    // 0x81 checks that the high bit reaches hardwareErrors unchanged.
    raw[8] = 0x81;
    raw[11] = 2;
    raw[12] = 100;
    raw[13] = 37;
    QCOMPARE(int(f.live.firmwareVersion), 23);
    QCOMPARE(int(f.live.deviceVariant), 1);
    QCOMPARE(int(f.live.hardwareErrors), 0x81);
    QCOMPARE(int(f.live.calibrationState), 2);
    QCOMPARE(int(f.live.calibrationProgress), 100);
    QCOMPARE(int(f.live.calibrationError), 37);
}

namespace {

// The value behind label i, in label order.
double labelValue(const LiveValues &v, int i)
{
    const double vectors[] = {v.acc[0],       v.acc[1],       v.acc[2],      v.gyr[0],
                              v.gyr[1],       v.gyr[2],       v.mag[0],      v.mag[1],
                              v.mag[2],       v.angle[0],     v.angle[1],    v.angle[2],
                              v.accMagnitude, v.gyrMagnitude, v.magMagnitude};
    const double scalars[] = {double(v.mode), v.sens, v.imuTemp, v.batVolt};
    // Labels 0–3 are the scalars and labels 4–18 are the vectors. For example, label 16 reads
    // vectors[12], accMagnitude. This order must match the index into liveLabelTextsOf.
    return i < 4 ? scalars[i] : vectors[i - 4];
}

} // namespace

void tst_Frame::liveBytesBecomeValuesAndTexts_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("label");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const auto row = [](const char *name, int offset, const char *hex, int label, double value,
                        const char *text) {
        QTest::newRow(name) << offset << QByteArray::fromHex(hex) << label << value
                            << QString::fromLatin1(text);
    };
    row("mode 3", 9, "03", 0, 3, "M:3");
    // Sens is a signed byte in fifteenths: F1 = -15 → -1.0, and 7F = 127/15 ≈ 8.47 is shown with
    // one decimal as "+8.5".
    row("sens F1 is -15 fifteenths", 10, "f1", 1, -1.0, "S:-1.0");
    row("sens 7F", 10, "7f", 1, 127 / 15.0, "S:+8.5");
    // Little-endian hundredths: C4 09 = 0x09C4 = 2500 → 25.0. Temperature and voltage texts have
    // no '+' sign.
    row("temperature 2500", 14, "c409", 2, 25.0, "25.0 C");
    row("temperature 0x1234", 14, "3412", 2, 46.60, "46.6 C");
    row("voltage 4200", 16, "6810", 3, 4.2, "4.20 V");
    // E8 2E = 12008 thousandths = 12.008, shown with two decimals as "12.01 V".
    row("voltage 12008", 16, "e82e", 3, 12.008, "12.01 V");
    // Acceleration is in hundredths (0xFC2B = -981 → -9.81), gyro in tenths, mag raw, and angle in
    // hundredths. Positive vector texts get a '+' sign.
    row("acc X -981", 18, "2bfc", 4, -9.81, "-9.81");
    row("acc X 100", 18, "6400", 4, 1.0, "+1.00");
    row("acc Y 100", 20, "6400", 5, 1.0, "+1.00");
    row("acc Z 300", 22, "2c01", 6, 3.0, "+3.00");
    row("gyr X -30", 24, "e2ff", 7, -3.0, "-3.0");
    row("gyr Y 40", 26, "2800", 8, 4.0, "+4.0");
    row("gyr Z -32767", 28, "0180", 9, -3276.7, "-3276.7");
    row("mag X -3", 30, "fdff", 10, -3, "-3");
    row("mag Y 4", 32, "0400", 11, 4, "+4");
    row("mag Z 32767", 34, "ff7f", 12, 32767, "+32767");
    row("angle X -9000", 36, "d8dc", 13, -90.0, "-90.00");
    row("angle Y 1234", 38, "d204", 14, 12.34, "+12.34");
    row("angle Z -1000", 40, "18fc", 15, -10.0, "-10.00");
    row("acc (-981, 0, 0) magnitude", 18, "2bfc", 16, 9.81, "+9.81");
    // Four bytes fill X and Y together. sqrt(30² + 40²) = 50 tenths, which is 5.0.
    row("gyr (-30, 40, 0) magnitude", 24, "e2ff2800", 17, 5.0, "+5.0");
    row("mag (-3, 4, 0) magnitude", 30, "fdff0400", 18, 5.0, "+5");
}

void tst_Frame::liveBytesBecomeValuesAndTexts()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, label);
    QFETCH(double, value);
    QFETCH(QString, text);
    DeviceFrame f;
    std::memset(&f, 0, sizeof f);
    // All other bytes stay zero, so a row that sets only X has a magnitude of |X|.
    std::memcpy(reinterpret_cast<char *>(&f) + offset, bytes.constData(), size_t(bytes.size()));

    const LiveValues values = liveValuesOf(f.live);
    // QCOMPARE on doubles is fuzzy, so 127/15.0 and 46.60 match the decoded values despite
    // rounding.
    QCOMPARE(labelValue(values, label), value);
    QCOMPARE(liveLabelTextsOf(values)[std::size_t(label)], text);
}

void tst_Frame::commandResultCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("isResult");
    // The rows probe the edges: 0x01 and 0x08 are results and 0x00 and 0x09 are not. The same
    // holds with the 0x80 failure bit set, and a bare 0x80 is not a result.
    QTest::newRow("none") << 0x00 << false;
    QTest::newRow("save flash ok") << 0x01 << true;
    QTest::newRow("quit calib ok") << 0x08 << true;
    QTest::newRow("nine") << 0x09 << false;
    QTest::newRow("bare failure bit") << 0x80 << false;
    QTest::newRow("save flash failed") << 0x81 << true;
    QTest::newRow("quit calib failed") << 0x88 << true;
    QTest::newRow("0x89") << 0x89 << false;
    QTest::newRow("0xff") << 0xFF << false;
}

void tst_Frame::commandResultCodes()
{
    QFETCH(int, code);
    QFETCH(bool, isResult);
    QCOMPARE(isCommandResult(quint8(code)), isResult);
}

// The test runs without a QApplication. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_APPLESS_MAIN(tst_Frame)
#include "tst_frame.moc"
