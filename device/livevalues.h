#pragma once

// Live data of a device frame as the window shows it: the scaled values and their label texts.
// Protocol code only: no widget header may be included here.

#include "frame.h"

#include <QString>

#include <array>

constexpr int ChartSampleCount = 12;
constexpr int LiveLabelCount = 19;

struct LiveValues
{
    int mode = 0;
    double sens = 0;
    double imuTemp = 0;
    double batVolt = 0;
    double acc[3] = {};
    double gyr[3] = {};
    double mag[3] = {};
    double angle[3] = {};
    double accMagnitude = 0;
    double gyrMagnitude = 0;
    double magMagnitude = 0;
};

LiveValues liveValuesOf(const LivePayload &payload);

// Chart order: angle X, Y, Z, then acc, gyr and mag, each X, Y, Z.
std::array<double, ChartSampleCount> chartSamplesOf(const LiveValues &values);

// Label order: mode, sens, temperature, voltage, acc X..Z, gyr X..Z, mag X..Z, angle X..Z, and
// the magnitudes of acc, gyr and mag.
std::array<QString, LiveLabelCount> liveLabelTextsOf(const LiveValues &values);
