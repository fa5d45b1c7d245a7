/*
 * Builds and queues each player's blob shadow. drawShadow converts the fixed-point position and
 * floor to world units, and shadowQuad lays out the four corners. The quad is then registered with
 * the renderer's depth-sorted list along with drawShadowBatch. The renderer later calls
 * drawShadowBatch with the texture as its user pointer to set blend states and draw.
 */
#include "engine/action/shapes/blob_shadow.h"

#include <algorithm>

#include "engine/simulation/world_draw.h"
#include "platform/d3d9/api/d3d9_enums.h"
#include "render3d/L3DRenderer.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/passes/vertex_poses.h"

namespace kel {

namespace {

using namespace platform::d3d9;

// Drawn without culling and depth writes, blended by the texture's and the colour's alpha,
// the quad in world space (identity world).
void drawShadowBatch(L3DRenderer* renderer, const L3D_RENDERER_VERTEX* vertices,
                     uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                     void* user) {
    // The user pointer is the shadow's texture, as passed to RegistZsdElementArgs in drawShadow.
    const auto& texture = *static_cast<const L3DTexture*>(user);
    L3DDevice& device = *renderer->device;
    setFloorBlendStates(device);
    // The vertices are already in world coordinates, so the object transform is the identity,
    // paired with the renderer's current view and projection.
    renderer->BeginObject(LMat::Identity(), renderer->view, renderer->projection);
    device.SetStateTexture(0, texture.texture);
    device.ApplyStates();
    // The triangle count is indexCount / 3, so the six indices of kShadowIndices give two
    // triangles.
    device.DrawIndexedUP(sizeof(L3D_RENDERER_VERTEX), D3DPT_TRIANGLELIST, vertexCount,
                         indexCount / 3, indices, vertices);
}

}  // namespace

uint32_t packArgb(const Color& color) {
    return uint32_t{packChannel(color.alpha)} << 24 | uint32_t{packChannel(color.red)} << 16 |
           uint32_t{packChannel(color.green)} << 8 | packChannel(color.blue);
}

std::array<L3D_RENDERER_VERTEX, 4> shadowQuad(const Shadow& shadow, float floorY,
                                              const float position[3]) {
    // The side shrinks linearly with height above the floor. With base 2, rate 0.5 and height 1
    // the side is 1.5; a result below scaleCut is raised to scaleCut.
    const float size = shadow.scaleBase - (position[1] - floorY) * shadow.scaleRate;
    const float half = std::max(shadow.scaleCut, size) * 0.5f;
    // All four corners share this one y, offset above the floor rather than at the player's
    // height.
    const float y = floorY + shadow.offset;
    std::array<L3D_RENDERER_VERTEX, 4> quad{};
    const float xs[4] = {-half, -half, half, half};
    const float zs[4] = {-half, half, -half, half};
    const float us[4] = {shadow.texLeft, shadow.texLeft, shadow.texRight, shadow.texRight};
    const float vs[4] = {shadow.texTop, shadow.texBottom, shadow.texTop, shadow.texBottom};
    for (int i = 0; i < 4; ++i) {
        L3D_RENDERER_VERTEX& v = quad[static_cast<size_t>(i)];
        v.x = position[0] + xs[i];
        v.y = y;
        v.z = position[2] + zs[i];
        v.ny = 1.0f;
        v.color = shadow.color;
        v.u = us[i];
        v.v = vs[i];
    }
    return quad;
}

void drawShadow(L3DRenderer& renderer, const Shadow& shadow, int32_t floorY,
                const FixedVec3& position) {
    // Returns before any conversion or transform work when there is no texture.
    if (!shadow.texture) return;
    const float world[3] = {static_cast<float>(position.x) / 1024.0f,
                            static_cast<float>(position.y) / 1024.0f,
                            static_cast<float>(position.z) / 1024.0f};
    const float floor = static_cast<float>(floorY) / 1024.0f;
    const std::array<L3D_RENDERER_VERTEX, 4> quad = shadowQuad(shadow, floor, world);
    // The depth-sort key is the quad's centre at shadow height, not the player's own position.
    const float centre[3] = {world[0], floor + shadow.offset, world[2]};
    float viewCentre[3];
    l3dTransformPoint(centre, renderer.view, viewCentre);
    renderer.RegistZsdElementArgs(viewCentre, static_cast<uint32_t>(quad.size()), quad.data(),
                                  quad.data(), kShadowIndices.data(),
                                  static_cast<uint32_t>(kShadowIndices.size()), &drawShadowBatch,
                                  shadow.texture.Get(), L3DZsdElementDesc::FlagKeepOrder);
}

}  // namespace kel
