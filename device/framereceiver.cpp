#include "framereceiver.h"

#include "frame.h"

void FrameReceiver::feed(const char *data, std::size_t size, const Handler &onFrame)
{
    for (std::size_t i = 0; i < size; ++i) {
        const quint8 b = quint8(data[i]);
        switch (rxState) {
        case State::WaitSync1:
            rxBuffer[0] = b;
            if (b == DeviceSync1)
                rxState = State::WaitSync2;
            break;
        case State::WaitSync2:
            rxBuffer[1] = b;
            // A repeated first sync byte may itself start the frame.
            if (b == DeviceSync2)
                rxState = State::WaitLength;
            else if (b != DeviceSync1)
                rxState = State::WaitSync1;
            break;
        case State::WaitLength:
            rxBuffer[2] = b;
            rxLength = b;
            rxIndex = 3;
            rxState = State::ReadBody;
            break;
        case State::ReadBody:
            // No resynchronisation inside a frame: the length byte alone fixes its extent.
            rxBuffer[rxIndex] = b;
            ++rxIndex;
            if (rxIndex >= static_cast<unsigned int>(rxLength)) {
                rxState = State::WaitSync1;
                complete(onFrame);
            }
            break;
        }
    }
}

void FrameReceiver::complete(const Handler &onFrame)
{
    const int n = int(rxIndex);
    // Over the whole frame, its stored CRC included, an intact frame gives 0.
    if (crc16Xmodem(rxBuffer, std::size_t(n)) != 0)
        return;
    const bool accepted = n == FrameSize && rxBuffer[3] == FrameVersion;
    if (onFrame)
        onFrame(Frame{rxBuffer, n, accepted});
}
