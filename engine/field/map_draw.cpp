// The map's drawing: the back-colour clear, the geometry layers, the decals and shadows laid
// onto the land, and the water.

#include "engine/field/field_engine.h"
#include "engine/field/map.h"
#include "engine/field/object_manager.h"
#include "engine/screen_post_effect.h"
#include "engine/simulation/fixed_point.h"
#include "engine/simulation/world_draw.h"
#include "render3d/L3DRenderer.h"
#include "render3d/device/L3DDevice.h"

namespace vor {

namespace {

using namespace platform::d3d9;

// The stamp counter skips 0, the stamp of a triangle no walk has reached.
uint32_t nextStamp(uint32_t stamp) { return stamp == UINT32_MAX ? 1 : stamp + 1; }

// An alpha test of greater than 0 discards fully transparent texels. Border addressing with border
// colour 0 makes samples outside the texture transparent, so the decal does not repeat across the
// triangle.
void setDecalStates(L3DDevice& device) {
    kel::setFloorBlendStates(device);
    device.SetStateRender(D3DRS_ALPHATESTENABLE, TRUE);
    device.SetStateRender(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device.SetStateRender(D3DRS_ALPHAREF, 0);
    device.SetStateSampler(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    device.SetStateSampler(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    device.SetStateSampler(0, D3DSAMP_BORDERCOLOR, 0);
}

}  // namespace

// Called by drawLayers and drawWater before their hidden checks, so the light direction is set
// even while the map is hidden.
void Map::setLight(L3DRenderer& renderer) const {
    const float direction[3] = {lightPosition.x, lightPosition.y, lightPosition.z};
    kel::setLightDirection(renderer, direction);
}

uint32_t Map::drawOption() const { return engine()->frameFlags() == 0 ? 2 : 0; }

void Map::clearBack() {
    L3DRenderer* renderer = engine()->renderer();
    // Nothing is cleared unless the kClearBack flag is set and a device exists.
    if ((flags & kClearBack) == 0 || !renderer || !renderer->device) return;
    IDirect3DDevice9* device = renderer->device->device();
    if (!device) return;
    // backColor is stored as RGBA and packed here as D3D's ARGB word: alpha in bits 24 to 31, then
    // red, green and blue.
    const uint32_t colour = uint32_t{kel::packChannel(backColor[3])} << 24 |
                            uint32_t{kel::packChannel(backColor[0])} << 16 |
                            uint32_t{kel::packChannel(backColor[1])} << 8 |
                            kel::packChannel(backColor[2]);
    // Only the render target is cleared; depth and stencil keep their contents.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 0.0f, 0);
}

void Map::drawLayers() {
    L3DRenderer* renderer = engine()->renderer();
    if (!renderer) return;
    setLight(*renderer);
    if (hidden()) return;
    // Layer 0 alone uses the engine-dependent draw option; the further layers and the water layer
    // always use 2.
    layers_[0].draw(*renderer, lightColor, ambient, drawOption());
    for (uint32_t i = 1; i < layerCount(); ++i) layers_[i].draw(*renderer, lightColor, ambient, 2);
}

void Map::drawWater() {
    L3DRenderer* renderer = engine()->renderer();
    if (!renderer) return;
    setLight(*renderer);
    if (hidden()) return;
    auto* screen = dynamic_cast<ScreenPostEffect*>(engine()->postEffect());
    // The water surface is drawn only when the engine's post effect is a ScreenPostEffect. The
    // water layer is drawn after it either way.
    if (water_ && screen) screen->effect().drawWater(*water_);
    waterLayer_.draw(*renderer, lightColor, ambient, 2);
}

void Map::drawDecals(const ObjectManager& objects) {
    L3DRenderer* renderer = engine()->renderer();
    if (hidden() || !renderer || !renderer->device) return;
    setDecalStates(*renderer->device);
    renderer->BeginObject(LMat::Identity(), renderer->view, renderer->projection);
    for (uint32_t slot = 0; slot < decalCount_; ++slot) {
        const MapDecal& d = decals_[slot];
        const DecalHandle* handle = engine()->decals().find(d.texture);
        // Decals past frameDead, with an unknown texture id or without a triangle are skipped.
        if (d.age >= d.frameDead || !handle || !d.triangle) continue;
        const LVec& a = d.triangle->af;
        // Vertex A plus the stored offset gives the current position, so the decal follows a
        // triangle that has moved.
        const LVec position{a.x + d.offset.x, a.y + d.offset.y, a.z + d.offset.z};
        LMat matrix;
        LMat::FromScaleRotTrans(matrix, d.inverseSize, d.rotation,
                                {-position.x, -position.y, -position.z});
        // The fade scales the decal's own alpha. For example, fade 0.8 and alpha 0.5 give 0.4.
        projectDecal(handle->texture.Get(), *d.triangle, decalFade(d) * d.alpha, matrix);
    }
    for (const Object* object : objects.shadows()) {
        const DecalHandle* handle = engine()->decals().find(object->shadowDecal);
        if (!object->underTriangle || !handle) continue;
        projectDecal(handle->texture.Get(), *object->underTriangle, object->shadowAlpha,
                     object->shadowMatrix());
    }
    // Whatever the batch still holds is drawn here, after both the decals and the shadows.
    batch_.flush();
}

void Map::projectDecal(L3DTexture* texture, CollTriangle& triangle, float alpha,
                       const LMat& matrix) {
    batch_.project(texture, triangle, alpha, matrix, decalOffset, stampCounter);
    // Each projection takes its own stamp, then the counter advances, wrapping from the largest
    // value to 1.
    stampCounter = nextStamp(stampCounter);
}

void Map::drawBatch(L3DTexture* texture, const L3D_RENDERER_VERTEX* vertices, uint32_t count) {
    L3DRenderer* renderer = engine()->renderer();
    if (!renderer || !renderer->device) return;
    L3DDevice& device = *renderer->device;
    device.SetFVF(L3DDevice::DefaultFvf);
    device.SetStateTexture(0, texture ? texture->texture : nullptr);
    device.ApplyStates();
    // The vertices form a plain triangle list, so 12 vertices draw 4 triangles.
    device.DrawTriangles(vertices, count / 3);
}

}  // namespace vor
