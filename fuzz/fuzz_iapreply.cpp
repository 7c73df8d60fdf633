// libFuzzer target for the loader's reply parser. The first input byte picks the loader
// variant (as the device type does), the rest is what came down the line; the parser is
// handed exactly one reply's length, so reading past it is caught by AddressSanitizer.

#include "fuzzcheck.h"
#include "iap/orvaniap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const IapVariant &variant = IapVariant::forDeviceType(data[0]);
    const std::size_t n = std::size_t(variant.replyLength);
    if (size - 1 < n)
        return 0;
    const auto reply = std::make_unique<quint8[]>(n);
    std::memcpy(reply.get(), data + 1, n);

    constexpr quint32 untouchedValue = 0xDEADBEEF;
    constexpr qint32 untouchedId = -7;
    quint32 value = untouchedValue;
    qint32 id = untouchedId;
    const quint8 code = IapReplyFrame::parse(variant, reply.get(), &value, &id);

    const quint8 *r = reply.get();
    const bool intact = r[0] == variant.replySync[0] && r[1] == variant.replySync[1] &&
                        r[2] == IapReplyFrame::BodyLength && r[3] == IapReplyFrame::BodyLength &&
                        crcBitwise(r + 4, n - 6) == quint16((r[n - 2] << 8) | r[n - 1]);
    if (!intact) {
        check(code == IapReply::BadFrame);
        check(value == untouchedValue && id == untouchedId);
        return 0;
    }
    check(code == r[4]);
    check(value == quint32(r[5] | (r[6] << 8) | (r[7] << 16) | (quint32(r[8]) << 24)));
    check(id == (variant.hasIdByte ? qint32(r[9]) : untouchedId));

    // Null outputs are allowed and must not be written through.
    check(IapReplyFrame::parse(variant, r, nullptr, nullptr) == code);
    return 0;
}
