#pragma once
// The step kernels of fused programs, one table per instruction set: the same operations in the
// same order on vectors of different width, so each table gives the same bits.
#include <cstdint>

#include "platform/d3d9/shader/fused_program.h"

namespace platform::d3d9::shader {

// The componentwise instructions the steps cover, in table order.
enum class FusedOp : uint8_t { Mov, Add, Sub, Mul, Mad, Min, Max, Slt, Sge, Frc, Abs, Lrp, Cmp };
constexpr uint32_t kFusedOps = 13;

struct FusedKernels {
    FusedKernel componentwise[kFusedOps][2];  // [op][saturated]
    FusedKernel dot[2][2];                    // [3 or 4 components][saturated]
};

const FusedKernels& baselineFusedKernels();
const FusedKernels& avx2FusedKernels();

// compileFused() with the kernels of one instruction set (`kernels` must outlive the program).
FusedProgram compileFused(const LaneProgram& program, const FusedKernels& kernels);

}  // namespace platform::d3d9::shader
