// The step kernels built for AVX2 (this file alone gets -mavx2, never FMA): eight-lane chunks
// in one register, the same operations as the baseline build and so the same bits.
#include "platform/d3d9/shader/fused_kernels.h"

namespace platform::d3d9::shader {

const FusedKernels& avx2FusedKernels() {
    static const FusedKernels table = makeKernels();
    return table;
}

}  // namespace platform::d3d9::shader
