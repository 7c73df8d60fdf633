#include "device/frame.h"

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
    void scaleAndSensEncodings();
    void liveFieldsSitAtTheirOffsets();
    void commandResultCodes_data();
    void commandResultCodes();
};

static QByteArray bytesOf(const void *p, int n)
{
    return QByteArray(static_cast<const char *>(p), n);
}

void tst_Frame::crcCheckValue()
{
    const char *check = "123456789";
    QCOMPARE(crc16Xmodem(reinterpret_cast<const quint8 *>(check), 9), quint16(0x31C3));
    QCOMPARE(crc16Xmodem(nullptr, 0), quint16(0));
}

void tst_Frame::nibbleTableIsCarrylessProduct()
{
    const quint16 expected[16] = {0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
                                  0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF};
    for (int i = 0; i < 16; ++i)
        QCOMPARE(crcNibbleTable[i], expected[i]);
}

void tst_Frame::crcOverIntactFrameIsZero_data()
{
    QTest::addColumn<QByteArray>("frame");
    QByteArray host(64, 0);
    host[0] = char(0xE8), host[1] = char(0x7A), host[2] = 0x40, host[3] = 0x01, host[5] = 0x21;
    QTest::newRow("host live request") << host;
    QByteArray device(64, 0);
    device[0] = char(0x8E), device[1] = char(0xA7), device[2] = 0x40, device[3] = 0x01;
    device[4] = char(0x83), device[5] = 0x21;
    for (int i = 6; i < 62; ++i)
        device[i] = char(i * 37);
    QTest::newRow("device live data") << device;
}

void tst_Frame::crcOverIntactFrameIsZero()
{
    QFETCH(QByteArray, frame);
    storeFrameCrc(reinterpret_cast<quint8 *>(frame.data()));
    QCOMPARE(crc16Xmodem(reinterpret_cast<const quint8 *>(frame.constData()), 64), quint16(0));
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

    QByteArray expected = QByteArray::fromHex("e87a40010021");
    expected.append(QByteArray(56, 0));
    expected.append(QByteArray::fromHex("9753"));
    QCOMPARE(bytesOf(&f, 64).toHex(), expected.toHex());
}

void tst_Frame::zeroOffsetIsLittleEndianAtOddOffset()
{
    HostFrame f;
    std::memset(&f, 0, sizeof f);
    const int offsets[ParamRowCount] = {21, 23, 25, 27, 29};
    for (int row = 0; row < ParamRowCount; ++row) {
        f.param.zero[row] = qint16(-150 + row);
        const auto *raw = reinterpret_cast<const quint8 *>(&f);
        QCOMPARE(raw[offsets[row]], quint8(0x6A + row));
        QCOMPARE(raw[offsets[row] + 1], quint8(0xFF));
    }
    f.param.zero[Sens] = qint16(150);
    QCOMPARE(reinterpret_cast<const quint8 *>(&f)[29], quint8(0x96));
    QCOMPARE(reinterpret_cast<const quint8 *>(&f)[30], quint8(0x00));
}

void tst_Frame::scaleAndSensEncodings()
{
    DeviceFrame f;
    std::memset(&f, 0, sizeof f);
    auto *raw = reinterpret_cast<quint8 *>(&f);
    raw[16] = 0x64; // scale of row Roll
    raw[20] = 0x0A; // scale of row Sens
    raw[6] = 0x02;  // reverse flag of row Roll, as a device may send it
    QCOMPARE(f.param.scal[Roll] / 10.0, 10.0);
    QCOMPARE(f.param.scal[Sens] / 10.0, 1.0);
    QVERIFY(f.param.revs[Roll] != 0);

    raw[10] = 0xF1; // sens of a live frame
    QCOMPARE(int(f.live.sens), -15);
    QCOMPARE(f.live.sens / 15.0, -1.0);
}

void tst_Frame::liveFieldsSitAtTheirOffsets()
{
    DeviceFrame f;
    std::memset(&f, 0, sizeof f);
    auto *raw = reinterpret_cast<quint8 *>(&f);
    raw[6] = 23;
    raw[7] = 1;
    raw[8] = 0x81;
    raw[14] = 0x34, raw[15] = 0x12; // imuTemp 0x1234
    raw[16] = 0xE8, raw[17] = 0x2E; // batVolt 12008
    raw[18] = 0x2B, raw[19] = 0xFC; // acc X -981
    raw[28] = 0x01, raw[29] = 0x80; // gyr Z -32767
    raw[34] = 0xFF, raw[35] = 0x7F; // mag Z 32767
    raw[40] = 0x18, raw[41] = 0xFC; // angle Z -1000
    QCOMPARE(int(f.live.firmwareVersion), 23);
    QCOMPARE(int(f.live.deviceVariant), 1);
    QCOMPARE(int(f.live.hardwareErrors), 0x81);
    QCOMPARE(qint16(f.live.imuTemp), qint16(0x1234));
    QCOMPARE(qint16(f.live.batVolt), qint16(12008));
    QCOMPARE(qint16(f.live.acc[0]) * 0.01, -9.81);
    QCOMPARE(qint16(f.live.gyr[2]), qint16(-32767));
    QCOMPARE(qint16(f.live.mag[2]), qint16(32767));
    QCOMPARE(qint16(f.live.angle[2]), qint16(-1000));
}

void tst_Frame::commandResultCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("isResult");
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

QTEST_APPLESS_MAIN(tst_Frame)
#include "tst_frame.moc"
