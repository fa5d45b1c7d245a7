/*
 * Builds the register list of one shader pass from its light, eye, fur, colour, power, factor and
 * fog inputs. A skinned layout opens with a shared register holding 1, the fog pair and the bone
 * index scale. A rigid layout instead carries the fog pair in a register after the pass's own, or
 * folded into its factor register. The transform's four rows always close the list.
 */
#include "render3d/passes/pass_constants.h"

namespace {

// Scales the bone index read from a colour (index / 255) to 3 * index for a0 addressing.
constexpr float kBoneIndexScale = 765.01f;

L3DVec4 vec(const float v[3], float w) { return {v[0], v[1], v[2], w}; }
// Example: (1, 0, -1) becomes (0.5, 0, -0.5, 0.5).
L3DVec4 half(const float v[3]) { return {0.5f * v[0], 0.5f * v[1], 0.5f * v[2], 0.5f}; }

void appendMatrix(std::vector<L3DVec4>& out, const LMat& m) {
    for (const auto& row : m.m) out.push_back({row[0], row[1], row[2], row[3]});
}

}  // namespace

std::vector<L3DVec4> l3dPassConstants(L3DShaderKind pass, bool skinned, const L3DPassInputs& in) {
    const L3DVec4 f = {1.0f, in.fog1, in.fog2, kBoneIndexScale};
    const L3DVec4 g = {in.fog1, in.fog2, 0.0f, 0.0f};
    std::vector<L3DVec4> c;
    // Skinned passes shift their own registers up by one: NORMAL skinned is c0 f, c1 light, c2
    // colour1, c3 colour2, c4..c7 transform; rigid is c0 light, c1 colour1, c2 colour2, c3 g,
    // c4..c7 transform.
    if (skinned) c.push_back(f);
    switch (pass) {
    case L3DShaderNormal:
    case L3DShaderMap3:
        c.push_back(vec(in.light, 0.0f));
        c.push_back(in.colour1);
        c.push_back(in.colour2);
        if (!skinned) c.push_back(g);
        break;
    case L3DShaderHighlight:
    case L3DShaderFurlight:
        c.push_back(vec(in.light, in.power));
        c.push_back(in.colour1);
        c.push_back(in.colour2);
        // HIGHLIGHT puts the eye direction with w 0.5; FURLIGHT puts the halved fur direction.
        c.push_back(pass == L3DShaderHighlight ? vec(in.eye, 0.5f) : half(in.fur));
        if (!skinned) c.push_back(g);
        break;
    case L3DShaderTexlight:
        c.push_back(half(in.light));
        if (skinned)
            c.push_back({in.factor1, 0.0f, 0.0f, 0.0f});
        else
            c.push_back({in.factor1, in.fog1, in.fog2, 0.0f});
        break;
    case L3DShaderTexhighlight:
        c.push_back(vec(in.light, in.factor1));
        c.push_back(half(in.light));
        c.push_back(vec(in.eye, in.factor2));
        if (!skinned) c.push_back(g);
        break;
    case L3DShaderTexfurlight:
        c.push_back(half(in.light));
        c.push_back(half(in.fur));
        if (skinned)
            c.push_back({in.factor1, in.factor2, 0.0f, 0.0f});
        else
            c.push_back({in.factor1, in.factor2, in.fog1, in.fog2});
        break;
    // Other kinds get only f (when skinned) and the transform rows.
    default:
        break;
    }
    appendMatrix(c, in.transform);
    return c;
}
