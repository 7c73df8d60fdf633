#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// 115200 baud with one start and one stop bit: what the device can send or take at most.
constexpr double WireBytesPerSecond = 11520.0;

// Reports bytesPerIteration per iteration as bytes per second and as wire_seconds: seconds of
// a fully loaded serial line handled per second, the figure to hold against 1.
inline void reportWireRate(benchmark::State &state, std::int64_t bytesPerIteration)
{
    const auto bytes = std::int64_t(state.iterations()) * bytesPerIteration;
    state.SetBytesProcessed(bytes);
    state.counters["wire_seconds"] =
        benchmark::Counter(double(bytes) / WireBytesPerSecond, benchmark::Counter::kIsRate);
}
