/*
 * Picks the level kernels for the running processor: the SSE2 table built here from the shared
 * four-lane kernels, or the AVX2 or AVX-512 tables from their own builds.
 */
#include "platform/d3d9/kernels/level_lanes.h"

#include "platform/d3d9/kernels/level_lanes_kernel.h"

namespace platform::d3d9 {

// All four AVX-512 parts must be present; lacking any one, the choice falls to AVX2 or SSE2.
bool hasAvx512() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
}

const LevelLaneKernels& sse2LevelLaneKernels() {
    static const LevelLaneKernels kernels{eachQuad<pointLanes>, eachQuad<bilinearLanes>};
    return kernels;
}

// The static reference is set on the first call only, so the processor is queried once and later
// calls return that table.
const LevelLaneKernels& levelLaneKernels() {
    // A function pointer chosen once rather than an ifunc, which sanitizer builds cannot run.
    static const LevelLaneKernels& kernels = hasAvx512() ? avx512LevelLaneKernels()
                                             : __builtin_cpu_supports("avx2")
                                                 ? avx2LevelLaneKernels()
                                                 : sse2LevelLaneKernels();
    return kernels;
}

}  // namespace platform::d3d9
