/*
 * Holds two pieces of drawing setup: the light direction, normalised before the renderer receives
 * it, and the render states for alpha-blended quads laid on the floor.
 */
#include "engine/simulation/world_draw.h"

#include <cmath>

#include "platform/d3d9/api/d3d9_enums.h"
#include "render3d/L3DRenderer.h"
#include "render3d/device/L3DDevice.h"

namespace kel {

void setLightDirection(L3DRenderer& renderer, const float direction[3]) {
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                   direction[2] * direction[2]);
    // The length test avoids dividing by zero, so a zero input yields (0, 0, 0). For example, (0,
    // 3, 4) becomes (0, 0.6, 0.8).
    const float unit[3] = {length > 0.0f ? direction[0] / length : 0.0f,
                           length > 0.0f ? direction[1] / length : 0.0f,
                           length > 0.0f ? direction[2] / length : 0.0f};
    renderer.SetLightDir(unit);
}

void setFloorBlendStates(L3DDevice& device) {
    using namespace platform::d3d9;
    // Starting from reset states means that only the five states below differ from them, whatever
    // was drawn before.
    device.ResetStates();
    device.SetStateRender(D3DRS_CULLMODE, D3DCULL_NONE);
    // With depth writes off, the blended quads do not occlude anything drawn after them.
    device.SetStateRender(D3DRS_ZWRITEENABLE, FALSE);
    device.SetStateRender(D3DRS_ALPHABLENDENABLE, TRUE);
    device.SetStateRender(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetStateRender(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

}  // namespace kel
