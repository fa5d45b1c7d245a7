#pragma once
// The field map: the script entity of kind 4 that owns the map's collision file (events,
// groups, triangle layers, mesh index), its geometry layers, its water, its sound groups, its
// decals, its light and its back colour. The engine makes one with each world; scripts reach it
// through the map natives.
#include <cstdint>
#include <string>

#include "engine/field/base.h"
#include "engine/field/collision/map_collision.h"
#include "engine/field/collision/move_requests.h"
#include "engine/field/map_layer.h"
#include "engine/field/resources/decal_batch.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"
#include "render3d/posteffect/water_surface.h"
#include "sound/LSeManager.h"

namespace vor {

class ObjectManager;

// A decal lying on a land triangle; its offset from the triangle's vertex A lets it follow a
// moving triangle.
struct MapDecal {
    CollTriangle* triangle = nullptr;
    uint32_t texture = 0;  // decal handle id
    LVec offset{};
    LQuat rotation{0, 0, 0, 1};  // (0, sin(-angle/2), 0, cos(-angle/2))
    LVec inverseSize{};
    float alpha = 0;
    uint32_t age = 0;
    uint32_t frameStart = 0;
    uint32_t frameEnd = 0;
    uint32_t frameDead = 0;
};

// The script table of the n-th enabled event (0-based, enabled as of now) of the triangle's
// group, when it has one whose bit 31 was set by the last cache refresh; otherwise null.
ScriptObject getMapEvent(const CollTriangle* triangle, uint32_t n);

// When a decal shows and how strongly: ramps up to full alpha over frameStart frames, stays
// until frameEnd and fades until frameDead.
float decalFade(const MapDecal& decal);

class Map : public Base {
public:
    using SeGroup = mirel::LSeManager::_GROUPINFO;
    static constexpr uint32_t kDecalCapacity = 8;
    static constexpr uint32_t kLayerCount = 5;
    static constexpr uint32_t kHidden = 1u << 0;
    static constexpr uint32_t kClearBack = 1u << 1;

    // The map of the world's directory and layout, empty and without a script until setup.
    Map(Engine& engine, const char16_t* directory, const char16_t* layoutName);
    ~Map();

    // Replaces everything by the defaults and the layout's collision file, refreshes the group
    // cache, loads the sound groups, the geometry layers and the water, and starts the map
    // script "<layout>" of the map directory on the map context.
    void setup();
    // Frees what setup made.
    void releaseMap();
    // Once a frame: the script, one land triangle's stamp reset, the layers' animations while
    // shown, the decals' ageing.
    void update();

    // Drawing, in the engine's order: the back colour, the layers, (the objects that carry
    // collision parts), the decals and shadows, the water.
    void clearBack();
    void drawLayers();
    void drawDecals(const ObjectManager& objects);
    void drawWater();

    // Bit 31 of each group: whether one of its events is enabled; copied to its triangles.
    void updateCache();
    // The script table of event n, or null at or above the event count.
    ScriptObject getEvent(uint32_t n) const;
    uint32_t eventCount() const { return static_cast<uint32_t>(collision.events.size()); }
    // Event n (below the event count) enabled or disabled.
    void setEventEnable(uint32_t n, bool enable);
    void setShow(bool show);
    bool hidden() const { return (flags & kHidden) != 0; }

    // A decal on the land under the position (world units) replacing the oldest one when all
    // eight slots are taken; null (and no decal) when there is no land there.
    CollTriangle* registerDecal(const LVec& position, uint32_t texture, float alpha, float angle,
                                const LVec& size, uint32_t frameStart, uint32_t frameEnd,
                                uint32_t frameDead);
    uint32_t decalCount() const { return decalCount_; }
    const MapDecal& decal(uint32_t slot) const { return decals_[slot]; }

    const char16_t* layoutName() const { return layoutName_; }
    SeGroup* seGroup() const { return seGroup_; }
    SeGroup* voiceGroup() const { return voiceGroup_; }
    const MapLayer& layer(uint32_t index) const { return layers_[index]; }
    uint32_t layerCount() const;
    const MapLayer& waterLayer() const { return waterLayer_; }
    bool hasWaterSurface() const { return water_ != nullptr; }
    // The water surface is freed; the water layer, if any, stays.
    void freeWaterSurface();
    // What the movement solvers and collision parts of this map work on.
    MapSpace space();

    MapCollision collision;
    uint32_t flags = 0;
    LVec lightPosition{0, 1, 1};
    float lightColor[4] = {0, 0, 0, 1};
    float ambient[4] = {1, 1, 1, 1};
    float backColor[4] = {0, 0, 0, 0};
    LVec decalOffset{};
    uint32_t retryCounter = 0;  // wall contacts of the map's sweeps, 0 to 3
    uint32_t stampCounter = 1;
    uint32_t stampCursor = 0;

private:
    void loadSoundGroups();
    void loadLayers();
    void loadWater();
    // The layout name with the suffix, resolved against the map directory.
    std::u16string path(const char16_t* suffix) const;
    // The light direction set from the light position; the draw option of layer 0 and of
    // objects (2 while the engine's draw-flag word is 0).
    void setLight(L3DRenderer& renderer) const;
    uint32_t drawOption() const;
    // Lays one decal or shadow from the triangle and advances the stamp counter.
    void projectDecal(L3DTexture* texture, CollTriangle& triangle, float alpha, const LMat& matrix);
    void drawBatch(L3DTexture* texture, const L3D_RENDERER_VERTEX* vertices, uint32_t count);

    const char16_t* layoutName_;
    SeGroup* seGroup_ = nullptr;
    SeGroup* voiceGroup_ = nullptr;
    MapLayer layers_[kLayerCount];
    POSTEFFECT_WATER_SURFACE* water_ = nullptr;
    MapLayer waterLayer_;
    uint32_t decalCount_ = 0;
    MapDecal decals_[kDecalCapacity];
    DecalBatch batch_;
};

}  // namespace vor
