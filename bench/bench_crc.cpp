#include "device/frame.h"
#include "iap/orvaniap.h"
#include "wirerate.h"

#include <vector>

namespace {

std::vector<quint8> pattern(std::size_t size)
{
    std::vector<quint8> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = quint8(i * 37 + 11);
    return bytes;
}

// The checksum of one live frame, as every received and sent frame needs it.
void BM_StoreFrameCrc(benchmark::State &state)
{
    std::vector<quint8> frame = pattern(FrameSize);
    for (auto _ : state) {
        storeFrameCrc(frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    reportWireRate(state, FrameSize);
}
BENCHMARK(BM_StoreFrameCrc);

void BM_Crc16Xmodem(benchmark::State &state)
{
    const std::vector<quint8> bytes = pattern(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc16Xmodem(bytes.data(), bytes.size()));
    reportWireRate(state, state.range(0));
}
BENCHMARK(BM_Crc16Xmodem)->Arg(FrameSize)->Arg(4096);

// The loader's own copy, over one reply and over a long buffer.
void BM_LoaderCrc16(benchmark::State &state)
{
    const std::vector<quint8> bytes = pattern(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvanIap::crc16(bytes.data(), uint(bytes.size())));
    reportWireRate(state, state.range(0));
}
BENCHMARK(BM_LoaderCrc16)->Arg(12)->Arg(4096);

} // namespace
