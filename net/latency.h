#pragma once
#include <cstdint>

// The latency measurement of set-up: a tick is 1/120 s, a frame 1/60 s.
inline constexpr uint32_t kNetLatencySamples = 300;

// One sample: the round trip from the echoed tick to the tick counter now, in frames with
// halves rounded up.
inline uint32_t netLatencySample(uint32_t tickCounter, uint32_t echo) {
    return (tickCounter - echo + 1) >> 1;
}

// The latency of 300 samples' sum: their mean rounded to nearest.
inline uint32_t netLatencyFrames(uint64_t sum) {
    return static_cast<uint32_t>((sum + kNetLatencySamples / 2) / kNetLatencySamples);
}
