#pragma once
// The blob shadow under each player: a textured quad on the floor of the stage's move box
// that shrinks as the player rises, drawn blended in the renderer's depth-sorted pass.
#include <array>
#include <cstdint>

#include "engine/action/shapes/color.h"
#include "engine/simulation/fixed_point.h"
#include "foundation/rcptr.h"
#include "render3d/device/L3DTexture.h"
#include "render3d/passes/L3DRendererVertex.h"

class L3DRenderer;

namespace kel {

// Texture coordinates of the quad's corners, packed ARGB colour, height above the move box's
// floor and the size rule; no texture: no shadow.
struct Shadow {
    mirel::rcptr<L3DTexture> texture;
    float texLeft = 0.0f, texTop = 0.0f, texRight = 1.0f, texBottom = 1.0f;
    uint32_t color = 0xFFFFFFFF;
    float offset = 0.0f;
    float scaleBase = 1.0f;
    float scaleRate = 0.0f;
    float scaleCut = 1.0f;
};

// Each channel through packChannel.
uint32_t packArgb(const Color& color);

// The quad under a player at `position` (world units) on the floor `floorY` (the move box's
// lowest y): the side is scaleBase - (height above the box floor) x scaleRate, at least
// scaleCut; the corners are (-,-), (-,+), (+,-), (+,+) in x and z, facing up, with the
// texture's left-top, left-bottom, right-top and right-bottom corners.
std::array<L3D_RENDERER_VERTEX, 4> shadowQuad(const Shadow& shadow, float floorY,
                                              const float position[3]);
// The triangles of the quad.
inline constexpr std::array<uint16_t, 6> kShadowIndices = {0, 1, 2, 2, 1, 3};

// Queues the shadow of a player at the fixed-point position for the depth-sorted pass, keyed
// by the view-space position of its centre. Nothing without a texture.
void drawShadow(L3DRenderer& renderer, const Shadow& shadow, int32_t floorY,
                const FixedVec3& position);

}  // namespace kel
