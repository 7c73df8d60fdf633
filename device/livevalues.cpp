/*
 * Turns the raw little-endian fields of a live payload into scaled doubles, then arranges them for
 * the chart and the labels. liveValuesOf runs first; chartSamplesOf and liveLabelTextsOf only read
 * its result, each in a fixed order that the window's chart and label array depend on.
 */
#include "livevalues.h"

#include <cmath>

namespace {

double magnitude(const double v[3])
{
    // Euclidean length: a vector of (3, 4, 0) gives 5.
    return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]);
}

void scale(const qint16_le in[3], double factor, double out[3])
{
    // The qint16 conversion reads the two little-endian bytes as a signed value whatever the host
    // byte order; 1234 with factor 0.01 gives 12.34.
    for (int i = 0; i < 3; ++i)
        out[i] = qint16(in[i]) * factor;
}

} // namespace

LiveValues liveValuesOf(const LivePayload &payload)
{
    LiveValues v;
    v.mode = payload.mode;
    // sens counts fifteenths: -30 gives -2.0.
    v.sens = payload.sens / 15.0;
    v.imuTemp = qint16(payload.imuTemp) * 0.01;
    v.batVolt = qint16(payload.batVolt) * 0.001;
    scale(payload.acc, 0.01, v.acc);
    scale(payload.gyr, 0.1, v.gyr);
    scale(payload.mag, 1.0, v.mag);
    scale(payload.angle, 0.01, v.angle);
    v.accMagnitude = magnitude(v.acc);
    v.gyrMagnitude = magnitude(v.gyr);
    v.magMagnitude = magnitude(v.mag);
    return v;
}

std::array<double, ChartSampleCount> chartSamplesOf(const LiveValues &v)
{
    return {v.angle[0], v.angle[1], v.angle[2], v.acc[0], v.acc[1], v.acc[2],
            v.gyr[0],   v.gyr[1],   v.gyr[2],   v.mag[0], v.mag[1], v.mag[2]};
}

std::array<QString, LiveLabelCount> liveLabelTextsOf(const LiveValues &v)
{
    const auto f = [](const char *format, double value) {
        return QString::asprintf(format, value);
    };
    return {
        QString::asprintf("M:%d", v.mode),
        f("S:%+.1f", v.sens),
        f("%.1f C", v.imuTemp),
        f("%.2f V", v.batVolt),
        f("%+.2f", v.acc[0]),
        f("%+.2f", v.acc[1]),
        f("%+.2f", v.acc[2]),
        f("%+.1f", v.gyr[0]),
        f("%+.1f", v.gyr[1]),
        f("%+.1f", v.gyr[2]),
        f("%+.0f", v.mag[0]),
        f("%+.0f", v.mag[1]),
        f("%+.0f", v.mag[2]),
        f("%+.2f", v.angle[0]),
        f("%+.2f", v.angle[1]),
        f("%+.2f", v.angle[2]),
        f("%+.2f", v.accMagnitude),
        f("%+.1f", v.gyrMagnitude),
        f("%+.0f", v.magMagnitude),
    };
}
