// The step kernels for every x86-64 processor (eight-lane chunks as pairs of SSE registers).
#include "platform/d3d9/shader/fused_kernels.h"

namespace platform::d3d9::shader {

const FusedKernels& baselineFusedKernels() {
    static const FusedKernels table = makeKernels();
    return table;
}

}  // namespace platform::d3d9::shader
