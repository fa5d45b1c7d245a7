/*
 * Maps each blend type from 0 to 13 to the list of Direct3D 9 render states it sets, applies such
 * a list to the device, and answers two yes/no questions about a type from fixed sets. Types 0 and
 * 12, and any value above 13, have no states, so applying them changes nothing. Only the listed
 * states are set, so a state that one type sets and the next omits keeps its previous value.
 */
#include "render3d/passes/blend_types.h"

#include <array>

#include "platform/d3d9/api/d3d9_enums.h"
#include "render3d/device/L3DDevice.h"

namespace {

using namespace platform::d3d9;

constexpr uint32_t kFalse = 0;
constexpr uint32_t kTrue = 1;

using Rows = std::span<const L3DRenderStateRow>;

// Blended types write no depth, blend colour and keep the target's alpha by a separate pair.
#define BLENDED(src, dest, srcAlpha, destAlpha)                                           \
    {D3DRS_ZWRITEENABLE, kFalse}, {D3DRS_ALPHABLENDENABLE, kTrue}, {D3DRS_SRCBLEND, src}, \
        {D3DRS_DESTBLEND, dest}, {D3DRS_SEPARATEALPHABLENDENABLE, kTrue},                 \
        {D3DRS_SRCBLENDALPHA, srcAlpha}, {                                                \
        D3DRS_DESTBLENDALPHA, destAlpha                                                   \
    }
// The alpha reference is in 0..255; with GREATER and 0, texels of alpha 0 are discarded.
#define ALPHA_TEST(func, ref) \
    {D3DRS_ALPHATESTENABLE, kTrue}, {D3DRS_ALPHAFUNC, func}, { D3DRS_ALPHAREF, ref }

// Every BLENDED use passes ZERO as the source alpha factor, so the target's alpha becomes its own
// value times the last factor: ONE keeps it, and INVSRCALPHA scales it by 1 minus the piece's
// alpha.
constexpr L3DRenderStateRow kType1[] = {
    BLENDED(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA),
    ALPHA_TEST(D3DCMP_GREATER, 0)};
constexpr L3DRenderStateRow kType2[] = {
    BLENDED(D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE),
    ALPHA_TEST(D3DCMP_GREATER, 0)};
constexpr L3DRenderStateRow kType3[] = {
    BLENDED(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE)};
constexpr L3DRenderStateRow kType4[] = {
    BLENDED(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ONE)};
constexpr L3DRenderStateRow kType5[] = {
    BLENDED(D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE)};
constexpr L3DRenderStateRow kType6[] = {
    BLENDED(D3DBLEND_DESTCOLOR, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE)};
// Opaque cut-outs: depth writes stay on and only fully opaque texels pass.
constexpr L3DRenderStateRow kType7[] = {
    {D3DRS_ALPHABLENDENABLE, kTrue},      {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},     {D3DRS_SEPARATEALPHABLENDENABLE, kTrue},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO}, {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    ALPHA_TEST(D3DCMP_GREATEREQUAL, 255)};
// Type 8 blends like type 1 but sets no depth-write state, so depth writes stay as they were.
constexpr L3DRenderStateRow kType8[] = {{D3DRS_ALPHABLENDENABLE, kTrue},
                                        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                        {D3DRS_SEPARATEALPHABLENDENABLE, kTrue},
                                        {D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO},
                                        {D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA},
                                        ALPHA_TEST(D3DCMP_GREATER, 0)};
constexpr L3DRenderStateRow kType9[] = {
    BLENDED(D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE)};
constexpr L3DRenderStateRow kType10[] = {
    BLENDED(D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE)};
constexpr L3DRenderStateRow kType11[] = {
    BLENDED(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ONE)};
// Type 13 sets no separate-alpha state, so alpha follows whatever that state was last set to.
constexpr L3DRenderStateRow kType13[] = {{D3DRS_ZWRITEENABLE, kFalse},
                                         {D3DRS_ALPHABLENDENABLE, kTrue},
                                         {D3DRS_SRCBLEND, D3DBLEND_ONE},
                                         {D3DRS_DESTBLEND, D3DBLEND_ONE},
                                         ALPHA_TEST(D3DCMP_GREATER, 0)};

#undef BLENDED
#undef ALPHA_TEST

// The table is indexed by blend type; entries 0 and 12 are empty spans.
const std::array<Rows, 14> kTypes = {Rows{},       Rows{kType1}, Rows{kType2},  Rows{kType3},
                                     Rows{kType4}, Rows{kType5}, Rows{kType6},  Rows{kType7},
                                     Rows{kType8}, Rows{kType9}, Rows{kType10}, Rows{kType11},
                                     Rows{},       Rows{kType13}};

}  // namespace

std::span<const L3DRenderStateRow> l3dBlendTypeStates(uint32_t blendType) {
    // Values of 14 and above give the empty span rather than indexing past the table.
    return blendType < kTypes.size() ? kTypes[blendType] : Rows{};
}

// Only the listed types give true; unknown and out-of-range values give false.
bool l3dBlendTypeReadsFrameBuffer(uint32_t blendType) {
    switch (blendType) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
        return true;
    default:
        return false;
    }
}

// Any type not listed, including values above 13, gives false.
bool l3dBlendTypeZeroesAlpha(uint32_t blendType) {
    switch (blendType) {
    case 0:
    case 4:
    case 6:
    case 9:
    case 11:
        return true;
    default:
        return false;
    }
}

// Rows are sent in table order, one SetStateRender call each; an empty list makes no calls.
void l3dApplyBlendType(L3DDevice& device, uint32_t blendType) {
    for (const L3DRenderStateRow& row : l3dBlendTypeStates(blendType))
        device.SetStateRender(row.state, row.value);
}
