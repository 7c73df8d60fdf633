/*
 * Checks liveValuesOf on live-data payloads built by wire::livePayload, through liveLabelTextsOf
 * and chartSamplesOf. The rows trace the scaling. A temperature of 2500 gives 25.0 C, a voltage of
 * 4200 gives 4.20 V, an acceleration of 100 gives +1.00, a gyro value of 30 gives +3.0 and an
 * angle of -9000 gives -90.00. Magnetometer values show unscaled.
 */
#include "device/livevalues.h"

#include "deviceframes.h"

#include <QtTest>

#include <cstring>

// Lets wire::LiveFields be a QTest data column.
Q_DECLARE_METATYPE(wire::LiveFields)

// Live data payloads turned into the values of the chart and the texts of the labels.
class tst_LiveValues : public QObject
{
    Q_OBJECT

private slots:
    void labelTexts_data();
    void labelTexts();
    void chartSamplesInSeriesOrder();
};

namespace {

LivePayload payloadOf(const wire::LiveFields &fields)
{
    const QByteArray bytes = wire::livePayload(fields);
    LivePayload p;
    // The bytes are copied as they lie, so this holds only while LivePayload's layout matches what
    // livePayload writes.
    std::memcpy(&p, bytes.constData(), sizeof p);
    return p;
}

// Label order: mode, sens, temp, volt, acc XYZ, gyr XYZ, mag XYZ, angle XYZ, |acc|, |gyr|, |mag|.
QStringList texts(const char *all)
{
    return QString::fromLatin1(all).split(QLatin1Char('|'));
}

} // namespace

void tst_LiveValues::labelTexts_data()
{
    QTest::addColumn<wire::LiveFields>("fields");
    QTest::addColumn<QStringList>("expected");

    wire::LiveFields zero;
    QTest::newRow("all zero") << zero
                              << texts("M:0|S:+0.0|0.0 C|0.00 V|+0.00|+0.00|+0.00|+0.0|+0.0|+0.0|"
                                       "+0|+0|+0|+0.00|+0.00|+0.00|+0.00|+0.0|+0");

    wire::LiveFields a;
    a.mode = 3;
    a.sens = qint8(0xF1);
    a.imuTemp = 2500;
    a.batVolt = 4200;
    a.acc[0] = 100;
    a.mag[0] = -3;
    a.mag[1] = 4;
    a.angle[0] = -9000;
    QTest::newRow("examples: sens F1, 25.0 C, 4.20 V, acc (100,0,0), mag (-3,4,0)")
        << a
        << texts("M:3|S:-1.0|25.0 C|4.20 V|+1.00|+0.00|+0.00|+0.0|+0.0|+0.0|"
                 "-3|+4|+0|-90.00|+0.00|+0.00|+1.00|+0.0|+5");

    wire::LiveFields b;
    b.mode = 255;
    b.sens = 127;
    b.imuTemp = -1234;
    b.batVolt = -32768;
    b.acc[0] = -981, b.acc[1] = 300, b.acc[2] = 400;
    b.gyr[0] = 30, b.gyr[1] = -40, b.gyr[2] = 0;
    b.mag[2] = 32767;
    b.angle[1] = 18000, b.angle[2] = -1;
    // The magnitudes are Euclidean lengths of the scaled vectors: acceleration (-9.81, 3, 4) gives
    // 11.01, gyro (3, -4, 0) gives 5.0, and the magnetometer (0, 0, 32767) gives 32767.
    QTest::newRow("signs, extremes and magnitudes")
        << b
        << texts("M:255|S:+8.5|-12.3 C|-32.77 V|-9.81|+3.00|+4.00|+3.0|-4.0|+0.0|"
                 "+0|+0|+32767|+0.00|+180.00|-0.01|+11.01|+5.0|+32767");
}

void tst_LiveValues::labelTexts()
{
    QFETCH(wire::LiveFields, fields);
    QFETCH(QStringList, expected);
    const auto got = liveLabelTextsOf(liveValuesOf(payloadOf(fields)));
    QCOMPARE(QStringList(got.begin(), got.end()), expected);
}

void tst_LiveValues::chartSamplesInSeriesOrder()
{
    wire::LiveFields f;
    for (int i = 0; i < 3; ++i) {
        f.angle[i] = qint16(100 * (i + 1)); // 1, 2, 3 degrees
        f.acc[i] = qint16(400 + 100 * i);   // 4, 5, 6
        f.gyr[i] = qint16(70 + 10 * i);     // 7, 8, 9
        f.mag[i] = qint16(10 + i);          // 10, 11, 12
    }
    const auto samples = chartSamplesOf(liveValuesOf(payloadOf(f)));
    // The samples come as angle, acceleration, gyro and magnetometer, each X Y Z, so the scaled
    // values run 1 to 12.
    for (int i = 0; i < ChartSampleCount; ++i)
        QCOMPARE(samples[std::size_t(i)], double(i + 1));
}

QTEST_APPLESS_MAIN(tst_LiveValues)
#include "tst_livevalues.moc"
