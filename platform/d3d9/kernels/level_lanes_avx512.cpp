// The level kernels compiled for AVX-512 (this file alone gets the AVX-512 flags): four quads,
// sixteen lanes, per step; two or one left over take the eight- and four-lane kernels. All
// give the bits of the four-lane kernels.
#include "platform/d3d9/kernels/level_lanes_kernel.h"
#include "platform/d3d9/kernels/level_lanes_wide.h"

namespace platform::d3d9 {

const LevelLaneKernels& avx512LevelLaneKernels() {
    static const LevelLaneKernels kernels{
        groupsThen<4, Wide<16>::point, groupsThen<2, Wide<8>::point, eachQuad<pointLanes>>>,
        bilinearGroupsThen<4, Wide<16>::bilinear, Wide<16>::bilinearFromFootprints,
                           bilinearGroupsThen<2, Wide<8>::bilinear, Wide<8>::bilinearFromFootprints,
                                              eachQuad<bilinearLanes>>>};
    return kernels;
}

}  // namespace platform::d3d9
