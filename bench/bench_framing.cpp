/*
 * Benchmarks, in wire time, two jobs: parsing a synthetic device session with FrameReceiver at
 * mixed or fixed read sizes, and building one host frame with writeHostFrame. sessionStream
 * produces the bytes once per benchmark, outside the timed loop, and reportWireRate turns each
 * iteration's byte count into a share of a fully loaded serial line.
 */
#include "device/frame.h"
#include "device/framereceiver.h"
#include "device/hostframe.h"
#include "wirerate.h"

#include <cstring>
#include <vector>

namespace {

// What the device sends in a session: live frames with turning angles, a burst of line noise
// (false sync starts among it) before every tenth frame, and every fiftieth frame damaged.
std::vector<char> sessionStream(int frameCount)
{
    // Noise goes before frames 9, 19, 29 and so on, 1 + n % 8 bytes long. Frame 9 gets two bytes
    // and frame 19 gets four, and the eight-byte array is never overrun.
    std::vector<char> stream;
    for (int n = 0; n < frameCount; ++n) {
        if (n % 10 == 9) {
            const char noise[] = {'\x8E', '\x00', '\x8E', '\x8E', '\x41', '\xA7', '\x13', '\xFF'};
            stream.insert(stream.end(), noise, noise + 1 + n % 8);
        }
        DeviceFrame f;
        // The whole frame, padding and unused fields included, is zeroed so that its checksum is
        // the same on every run.
        std::memset(&f, 0, sizeof f);
        f.sync[0] = DeviceSync1;
        f.sync[1] = DeviceSync2;
        f.length = FrameLength;
        f.version = FrameVersion;
        f.frameType = quint8(FrameType::LiveData);
        for (int i = 0; i < 3; ++i) {
            // The angles stay within -9000..8999. For frame 0, axis 1 is 1000 % 18000 - 9000 =
            // -8000.
            f.live.angle[i] = qint16((n * 37 + i * 1000) % 18000 - 9000);
            f.live.acc[i] = qint16(n % 200 - 100);
        }
        auto *bytes = reinterpret_cast<quint8 *>(&f);
        storeFrameCrc(bytes);
        // The checksum is stored before the bit flip, so the flipped frames 49, 99, and so on (20
        // of the 1000) fail the receiver's check.
        if (n % 50 == 49)
            bytes[20] ^= 0x04;
        stream.insert(stream.end(), bytes, bytes + FrameSize);
    }
    return stream;
}

// Read sizes as a serial port hands them over: mostly small, now and then a backlog.
constexpr std::size_t readSizes[] = {1, 3, 8, 17, 32, 64, 100, 250, 5, 64};

void BM_FrameReceiver(benchmark::State &state)
{
    const std::vector<char> stream = sessionStream(1000);
    const std::size_t fixedRead = std::size_t(state.range(0)); // 0: the mixed read sizes
    FrameReceiver receiver;
    long frames = 0;
    // Only accepted frames are counted, and the count grows across every iteration.
    const FrameReceiver::Handler count = [&frames](const FrameReceiver::Frame &f) {
        frames += f.accepted;
    };
    for (auto _ : state) {
        std::size_t at = 0;
        for (std::size_t k = 0; at < stream.size(); ++k) {
            // k walks through readSizes in a cycle. The last read is cut short to the bytes left.
            std::size_t n = fixedRead ? fixedRead : readSizes[k % std::size(readSizes)];
            n = std::min(n, stream.size() - at);
            receiver.feed(stream.data() + at, n, count);
            at += n;
        }
    }
    benchmark::DoNotOptimize(frames);
    reportWireRate(state, std::int64_t(stream.size()));
    // kIsRate divides the total by the elapsed time, giving accepted frames per second.
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
// Argument 0 selects the mixed read sizes. The others are fixed read lengths.
BENCHMARK(BM_FrameReceiver)->ArgName("read")->Arg(0)->Arg(1)->Arg(64)->Arg(4096);

void BM_WriteHostFrame(benchmark::State &state)
{
    const auto type = quint8(state.range(0));
    // The rows are filled with varied values, so each iteration encodes non-trivial numbers.
    ParamValues params;
    for (int i = 0; i < ParamRowCount; ++i) {
        params.revs[i] = i % 2;
        params.chan[i] = i;
        params.scal[i] = 1.5 + i;
        params.zero[i] = -20.5 + 10 * i;
    }
    params.prot = 1;
    quint8 frame[FrameSize];
    for (auto _ : state) {
        writeHostFrame(frame, quint8(DeviceCommand::None), type, params);
        benchmark::DoNotOptimize(frame);
        benchmark::ClobberMemory();
    }
    reportWireRate(state, FrameSize);
}
BENCHMARK(BM_WriteHostFrame)
    ->ArgName("type")
    ->Arg(int(FrameType::LiveData))
    ->Arg(int(FrameType::ParamUpload));

} // namespace
