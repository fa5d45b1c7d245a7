/*
 * Maps each shader pass to the texture stages it reprograms and writes their colour and alpha
 * operations to the device. Each pass's stages come from a fixed table, so applying a pass touches
 * only those stages and leaves every other stage as the device already has it.
 */
#include "render3d/passes/pass_stages.h"

#include "platform/d3d9/api/d3d9_enums.h"
#include "render3d/device/L3DDevice.h"

namespace {

using namespace platform::d3d9;

// Stage 1 adds its colour to the result of stage 0 while alpha stays modulated.
constexpr L3DStageOps kAddOnStage1[] = {{1, D3DTOP_ADD, D3DTOP_MODULATE}};
constexpr L3DStageOps kRamp[] = {{1, D3DTOP_MODULATE, D3DTOP_MODULATE}};
// Stage 1 modulates in the ramp and stage 2 adds the highlight on top.
constexpr L3DStageOps kRampAndAdd[] = {{1, D3DTOP_MODULATE, D3DTOP_MODULATE},
                                       {2, D3DTOP_ADD, D3DTOP_MODULATE}};

}  // namespace

std::span<const L3DStageOps> l3dPassStageOps(L3DShaderKind pass) {
    switch (pass) {
    case L3DShaderHighlight:
    case L3DShaderFurlight:
        return kAddOnStage1;
    case L3DShaderTexlight:
        return kRamp;
    case L3DShaderTexhighlight:
    case L3DShaderTexfurlight:
        return kRampAndAdd;
    default:
        return {};
    }
}

void l3dApplyPassStageOps(L3DDevice& device, L3DShaderKind pass) {
    for (const L3DStageOps& ops : l3dPassStageOps(pass)) {
        device.SetStateTexStage(ops.stage, D3DTSS_COLOROP, ops.colourOp);
        device.SetStateTexStage(ops.stage, D3DTSS_ALPHAOP, ops.alphaOp);
    }
}
