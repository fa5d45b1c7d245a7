#pragma once
#include <cstddef>
#include <cstdint>

// The threads of play: the delivery thread of host and participant and the spectator's reader
// tick 120 times a second, start at time-critical priority (recorded, not applied) and ask for
// a 1 MiB stack.
inline constexpr uint32_t kNetTicksPerSecond = 120;
inline constexpr int32_t kNetThreadPriority = 5;  // time critical
inline constexpr size_t kNetThreadStack = size_t(1) << 20;
