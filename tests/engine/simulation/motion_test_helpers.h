#pragma once
// What the motion tests share: degrees to radians as the motion language converts them, and a
// generator that frees itself.
#include <cstdlib>
#include <memory>

#include "framework/core/random.h"

namespace kel {

inline constexpr float kDegree = 0.017453292f;

struct RandomDeleter {
    void operator()(PEL_RAND* r) const { std::free(r); }
};
using Random = std::unique_ptr<PEL_RAND, RandomDeleter>;

}  // namespace kel
