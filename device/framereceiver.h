#pragma once

// Finds device frames in the byte stream of the serial port and checks them. Protocol code
// only: no widget header may be included here. The window feeds one program-wide instance;
// tests, fuzzers and benchmarks make their own.

#include <QtGlobal>

#include <cstddef>
#include <functional>

class FrameReceiver
{
public:
    enum class State : int {
        WaitSync1 = 0,
        WaitSync2 = 1,
        WaitLength = 2,
        ReadBody = 3,
    };

    // A complete frame whose checksum holds. Accepted frames (length 64, version 1) go to the
    // decoder; any other is a protocol mismatch. The bytes are only valid during the call: the
    // next frame overwrites them.
    struct Frame
    {
        const quint8 *bytes;
        int length;
        bool accepted;

        quint8 version() const { return bytes[3]; }
    };
    using Handler = std::function<void(const Frame &)>;

    // Frames may be split over any number of calls, and one call may complete several; each is
    // reported as its last byte arrives, before the next byte is looked at. Frames that fail the
    // checksum are dropped without a report.
    void feed(const char *data, std::size_t size, const Handler &onFrame);

    State state() const { return rxState; }

private:
    void complete(const Handler &onFrame);

    State rxState = State::WaitSync1;
    unsigned int rxIndex = 0;
    int rxLength = 0;
    // A length byte reaches 255 at most, so the highest position written is 254.
    quint8 rxBuffer[256] = {};
};
