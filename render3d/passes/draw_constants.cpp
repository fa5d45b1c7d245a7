/*
 * Turns the renderer's fog colour, light, camera matrices and skinning palette into packed values
 * and vec4 register lists for the vertex shaders. A matrix goes in as four registers, one per row,
 * while a bone matrix gives only its first three rows. The outline and plain-object builders both
 * end with such a four-register matrix block, so their fog and edge values sit in the registers
 * before it.
 */
#include "render3d/passes/draw_constants.h"

#include <cmath>

namespace {

// Example: 0.5 * 255 = 127.5 rounds to even, giving 128 = 0x80; 1.2 gives 306, which the mask
// turns into 0x32, so values outside 0..1 are not clamped.
uint32_t channel(float value) { return static_cast<uint32_t>(std::lrintf(value * 255.0f)) & 0xFF; }

}  // namespace

uint32_t l3dFogColor(float r, float g, float b) {
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

void l3dNormalizeLight(const float in[3], float out[3]) {
    const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    // A zero length keeps scale 1, so there is no division by zero; e.g. (3, 0, 4) has length 5
    // and becomes (0.6, 0, 0.8).
    const float scale = length > 0.0f ? 1.0f / length : 1.0f;
    for (int i = 0; i < 3; ++i) out[i] = in[i] * scale;
}

L3DEdgeAspect l3dEdgeAspect(const LMat& inverseProjection) {
    const LMat& m = inverseProjection;
    float p[4];
    for (int c = 0; c < 4; ++c) p[c] = m.m[0][c] + m.m[1][c] + m.m[3][c];  // (1, 1, 0, 1) x m
    // Dividing by w gives the corner's x and y; e.g. x = 2 and y = 1 give aspect 0.5 and inverse
    // 2.
    const float x = p[0] / p[3];
    const float y = p[1] / p[3];
    return {y / x, x / y};
}

void l3dAppendMatrixRegisters(std::vector<L3DVec4>& out, const LMat& m) {
    for (int row = 0; row < 4; ++row)
        out.push_back({m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]});
}

void l3dAppendBoneRegisters(std::vector<L3DVec4>& out, const LMat* boneMatrices,
                            uint32_t matrixCount, const uint32_t* boneList, uint32_t boneCount) {
    auto rows = [&](const LMat& m) {
        for (int row = 0; row < 3; ++row)
            out.push_back({m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]});
    };
    // Slot 0 always holds matrix 0, so the bone list's matrices start at the fourth appended
    // register; an entry past the matrices reuses matrix 0 instead of reading past the array.
    rows(boneMatrices[0]);
    for (uint32_t j = 0; j < boneCount; ++j)
        rows(boneMatrices[boneList[j] < matrixCount ? boneList[j] : 0]);
}

std::vector<L3DVec4> l3dOutlineConstants(bool skinned, const L3DOutlineInputs& in) {
    const L3DVec4 e = {in.edgeWidth, in.edgeWidth * in.edgeAspectInverse, 0.0f, 0.0f};
    std::vector<L3DVec4> out;
    if (skinned) {
        // The skinned c0 is the same (1, fog1, fog2, 765.01) register that l3dPassConstants puts
        // first for skinned passes.
        out = {{1.0f, in.fog1, in.fog2, 765.01f}, e, in.edgeColour};
    } else {
        out = {e, in.edgeColour, {in.fog1, in.fog2, 0.0f, 0.0f}};
    }
    l3dAppendMatrixRegisters(out, in.transform);
    return out;
}

std::vector<L3DVec4> l3dObjectConstants(const LMat& world, const LMat& view, const LMat& projection,
                                        float fog1, float fog2) {
    LMat wvp = world * view * projection;
    // Points are row vectors, so the product is composed world first; after transposing, each row
    // register holds one column of that product.
    LMat::Transpose(wvp, wvp);
    std::vector<L3DVec4> out = {{fog1, fog2, 0.0f, 0.0f}};
    l3dAppendMatrixRegisters(out, wvp);
    return out;
}
