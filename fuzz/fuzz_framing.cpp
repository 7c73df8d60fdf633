// libFuzzer target for the receive framing. The input is a script: each step either places
// an intact device frame (built here, with its own CRC) or copies a run of raw input bytes as
// noise. A frame is placed only where the receiver waits for a start, padding with zeros
// first when the noise before it has opened a frame; the length byte alone fixes a frame's
// extent, so a frame placed inside one would be swallowed by design.
//
// The stream is then fed twice: byte by byte, where every report is tied to the byte that
// completed it, and in chunks whose sizes the input picks, each chunk in a heap block of its
// own size so that reading past it is caught. Checked: every placed frame is reported exactly
// once, by its last byte; both feeds report the same frames; every report holds a CRC of
// zero, the length the length byte gives, and is accepted exactly for 64 bytes of version 1.

#include "device/frame.h"
#include "device/framereceiver.h"
#include "fuzzcheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Report
{
    std::size_t end; // index of the completing byte; only known when fed byte by byte
    std::vector<quint8> bytes;
    bool accepted;
};

struct Totals
{
    unsigned long long inputs = 0;
    unsigned long long bytes = 0;
    unsigned long long framesPlaced = 0;
    unsigned long long framesReported = 0;
};
Totals totals;

// Printed at exit, for the long run's figures.
void printTotals()
{
    std::fprintf(stderr,
                 "framing: %llu inputs, %llu stream bytes through the receiver (each fed "
                 "twice), %llu frames placed, %llu reports\n",
                 totals.inputs, totals.bytes, totals.framesPlaced, totals.framesReported);
}

class Script
{
public:
    Script(const std::uint8_t *data, std::size_t size)
        : data(data)
        , size(size)
    {}

    bool atEnd() const { return pos >= size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    const std::uint8_t *take(std::size_t &count)
    {
        count = std::min(count, size - pos);
        const std::uint8_t *at = data + pos;
        pos += count;
        return at;
    }

private:
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos = 0;
};

std::vector<quint8> deviceFrame(quint8 version, quint8 result, quint8 type, quint8 seed)
{
    std::vector<quint8> f(FrameSize);
    f[0] = DeviceSync1;
    f[1] = DeviceSync2;
    f[2] = FrameLength;
    f[3] = version;
    f[4] = result;
    f[5] = type;
    for (int i = 6; i < FrameSize - 2; ++i)
        f[std::size_t(i)] = quint8(seed * 31 + i * 13); // sync bytes included now and then
    const std::uint16_t crc = crcBitwise(f.data(), FrameSize - 2);
    f[FrameSize - 2] = quint8(crc >> 8);
    f[FrameSize - 1] = quint8(crc & 0xFF);
    return f;
}

void checkReport(const FrameReceiver::Frame &frame)
{
    check(frame.length >= 4 && frame.length <= 255);
    check(frame.length == std::max<int>(frame.bytes[2], 4));
    check(frame.bytes[0] == DeviceSync1 && frame.bytes[1] == DeviceSync2);
    check(crcBitwise(frame.bytes, std::size_t(frame.length)) == 0);
    check(frame.accepted == (frame.length == FrameSize && frame.bytes[3] == FrameVersion));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::atexit(printTotals);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Script script(data, size);
    std::vector<quint8> stream;
    std::vector<std::size_t> placedEnds; // index of each placed frame's last byte
    std::vector<Report> byteByByte;

    FrameReceiver probe;
    const auto append = [&](quint8 b) {
        const char c = char(b);
        probe.feed(&c, 1, [&](const FrameReceiver::Frame &f) {
            checkReport(f);
            byteByByte.push_back({stream.size(), {f.bytes, f.bytes + f.length}, f.accepted});
        });
        stream.push_back(b);
    };

    while (!script.atEnd()) {
        const std::uint8_t op = script.byte();
        if (op % 4 == 0) {
            const quint8 version = (op & 0x10) ? quint8(script.byte()) : FrameVersion;
            const std::vector<quint8> frame =
                deviceFrame(version, script.byte(), script.byte(), script.byte());
            // No frame is longer than 255 bytes, so a frame start is reached within that.
            int padding = 0;
            while (probe.state() == FrameReceiver::State::WaitLength ||
                   probe.state() == FrameReceiver::State::ReadBody) {
                check(++padding <= 255);
                append(0x00);
            }
            for (quint8 b : frame)
                append(b);
            placedEnds.push_back(stream.size() - 1);
        } else {
            std::size_t count = std::size_t(op >> 2) + 1;
            const std::uint8_t *noise = script.take(count);
            for (std::size_t i = 0; i < count; ++i)
                append(noise[i]);
        }
    }

    for (std::size_t end : placedEnds) {
        const auto atEnd = std::count_if(byteByByte.begin(), byteByByte.end(),
                                         [end](const Report &r) { return r.end == end; });
        check(atEnd == 1);
        const auto found = std::find_if(byteByByte.begin(), byteByByte.end(),
                                        [end](const Report &r) { return r.end == end; });
        check(found->bytes.size() == std::size_t(FrameSize) &&
              std::equal(found->bytes.begin(), found->bytes.end(),
                         stream.begin() + long(end) + 1 - FrameSize));
    }

    // The same stream in chunks: sizes 1..256 taken from the input, cycling.
    FrameReceiver chunked;
    std::vector<Report> inChunks;
    std::size_t at = 0;
    for (std::size_t k = 0; at < stream.size(); ++k) {
        const std::size_t want = size ? std::size_t(data[k % size]) + 1 : stream.size();
        const std::size_t n = std::min(want, stream.size() - at);
        const auto chunk = std::make_unique<char[]>(n);
        std::memcpy(chunk.get(), stream.data() + at, n);
        chunked.feed(chunk.get(), n, [&](const FrameReceiver::Frame &f) {
            checkReport(f);
            inChunks.push_back({0, {f.bytes, f.bytes + f.length}, f.accepted});
        });
        at += n;
    }
    check(inChunks.size() == byteByByte.size());
    for (std::size_t i = 0; i < inChunks.size(); ++i)
        check(inChunks[i].bytes == byteByByte[i].bytes &&
              inChunks[i].accepted == byteByByte[i].accepted);
    check(chunked.state() == probe.state());

    ++totals.inputs;
    totals.bytes += stream.size();
    totals.framesPlaced += placedEnds.size();
    totals.framesReported += inChunks.size();
    return 0;
}
