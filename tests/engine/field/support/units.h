#pragma once
// The fixed-point units the field suites build meshes and moves in.
#include <cstdint>

namespace vor::test {

// One world unit in 1/1024 units.
inline constexpr int32_t kUnit = 1024;
// A quarter turn in 1/1024 radian.
inline constexpr int32_t kQuarterTurn = 1608;

}  // namespace vor::test
