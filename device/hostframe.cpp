#include "hostframe.h"

#include <cstring>

namespace {

// Halves round upwards (2.5 gives 3, -2.5 gives -2), as the device's parameter bytes have always
// been rounded; Qt 6's qRound rounds negative halves away from zero instead.
int roundHalfUp(double d)
{
    if (d >= 0.0)
        return int(d + 0.5);
    const int k = int(d - 1);
    return int(d - k + 0.5) + k;
}

} // namespace

void writeHostFrame(quint8 *frame, quint8 command, quint8 frameType, const ParamValues &params)
{
    std::memset(frame + 4, 0, FrameSize - 4);
    frame[0] = HostSync1;
    frame[1] = HostSync2;
    frame[2] = FrameLength;
    frame[3] = FrameVersion;
    frame[4] = command;
    frame[5] = frameType;
    if (frameType == quint8(FrameType::ParamUpload)) {
        auto *payload = reinterpret_cast<ParamPayload *>(frame + 6);
        for (int i = 0; i < ParamRowCount; ++i) {
            payload->revs[i] = params.revs[i] ? 1 : 0;
            // Only the low bits go out: an index of -1 (no item) is sent as 0xFF.
            payload->chan[i] = quint8(params.chan[i]);
            payload->scal[i] = quint8(roundHalfUp(params.scal[i] * 10.0));
            payload->zero[i] = qint16(quint16(roundHalfUp(params.zero[i])));
        }
        payload->prot = quint8(params.prot);
    }
    storeFrameCrc(frame);
}
