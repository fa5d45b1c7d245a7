/*
 * Sets up, updates and tears down the field map: its collision data, sound groups, geometry
 * layers, water, events and decals. setup runs releaseMap first, loads collision before refreshing
 * the group cache, and loads the sound groups before layer 0, which uses them. update ages decals
 * in fixed slots and removes the dead ones by swapping in the last slot. registerDecal fills a
 * free slot or evicts the oldest decal.
 */
#include "engine/field/map.h"

#include <algorithm>
#include <iterator>

#include "engine/field/field_engine.h"
#include "engine/screen_post_effect.h"
#include "engine/script/script_vm.h"
#include "foundation/DMathTrig.h"
#include "framework/file/path.h"
#include "render3d/L3DRenderer.h"

namespace vor {

ScriptObject getMapEvent(const CollTriangle* triangle, uint32_t n) {
    // Bit 31 of the triangle's copy of its group flags is the cache written by updateCache. If it
    // is clear, the group is not searched at all.
    if (!triangle || !triangle->group || (triangle->groupFlags & (1u << 31)) == 0)
        return ScriptObject();
    const MapGroup& group = *triangle->group;
    for (uint32_t i = 0; i < group.eventCount; ++i) {
        // Bit 0 marks a disabled event. Disabled events do not count towards n. For example, n = 1
        // over [enabled, disabled, enabled] returns the third event.
        if (group.events[i]->flags & 1u) continue;
        if (n-- == 0) return group.events[i]->value;
    }
    return ScriptObject();
}

// Frame counts are taken as given, unsigned: the ones added here are added in float so that a
// count of 4294967295 cannot wrap a divisor to 0.
float decalFade(const MapDecal& d) {
    // Worked example with frameStart 4, frameEnd 10 and frameDead 14. Ages 0 to 3 give 0.2, 0.4,
    // 0.6 and 0.8. Ages 4 to 9 give 1. Ages 10 to 13 give 0.8, 0.6, 0.4 and 0.2.
    if (d.age < d.frameStart)
        return (static_cast<float>(d.age) + 1.0f) / (static_cast<float>(d.frameStart) + 1.0f);
    if (d.age < d.frameEnd) return 1.0f;
    return 1.0f - (static_cast<float>(d.age - d.frameEnd) + 1.0f) /
                      (static_cast<float>(d.frameDead - d.frameEnd) + 1.0f);
}

Map::Map(Engine& engine, const char16_t* directory, const char16_t* layoutName)
    : Base(engine, BaseKind::Map, directory),
      layoutName_(layoutName),
      batch_([this](L3DTexture* texture, const L3D_RENDERER_VERTEX* vertices, uint32_t count) {
          // The batch calls back into this map for every batch it emits, so the draw goes through
          // drawBatch with this map's renderer checks.
          drawBatch(texture, vertices, count);
      }) {}

Map::~Map() { releaseMap(); }

void Map::setup() {
    // Releasing first lets setup be called again on a loaded map without leaking the previous
    // layers, groups or water.
    releaseMap();
    lightPosition = {0, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    std::copy(std::begin(black), std::end(black), lightColor);
    std::copy(std::begin(white), std::end(white), ambient);
    flags = 0;
    decalCount_ = 0;
    decalOffset = {};
    retryCounter = 0;
    stampCounter = 1;
    stampCursor = 0;
    // Collision must load before updateCache, which walks its groups and triangles. The sound
    // groups must load before the layers, because layer 0 passes them to its model.
    collision.loadData(directory(), layoutName_, engine()->vm()->vm(), engine()->objectIndex());
    updateCache();
    loadSoundGroups();
    loadLayers();
    loadWater();
    startScript(layoutName_, engine()->context(Context::Map));
}

std::u16string Map::path(const char16_t* suffix) const {
    const std::u16string name = std::u16string(layoutName_) + suffix;
    char16_t resolved[kPelPathDirectorySize];
    pelPathResolve(resolved, directory(), kPelPathDirectorySize, name.c_str());
    return resolved;
}

void Map::loadSoundGroups() {
    Engine& e = *engine();
    const std::u16string se = std::u16string(layoutName_) + u"_se";
    const std::u16string voice = std::u16string(layoutName_) + u"_voice";
    seGroup_ = Da3dObject::loadProperties(*e.system(), se.c_str(), e.soundDirectory(), kSeGroupType,
                                          directory());
    voiceGroup_ = Da3dObject::loadProperties(*e.system(), voice.c_str(), e.soundDirectory(),
                                             kVoiceGroupType, directory());
}

// Layer 0's model plays its sound events from the engine's and the map's groups; it has no
// existence check, so a missing file is the loader's report. The further layers end at the
// first missing file.
void Map::loadLayers() {
    Engine& e = *engine();
    L3D_SEGROUPLIST groups;
    // The order is the engine's SE and voice groups, then the map's own SE and voice groups.
    groups.count = 4;
    groups.groups.Allocate(groups.count);
    groups.groups[0] = e.seGroup();
    groups.groups[1] = e.voiceGroup();
    groups.groups[2] = seGroup_;
    groups.groups[3] = voiceGroup_;
    layers_[0].load(e, path(u"").c_str(), groups);
    for (uint32_t i = 1; i < kLayerCount; ++i) {
        const std::u16string suffix =
            u"_layer" + std::u16string(1, static_cast<char16_t>(u'0' + i - 1));
        const std::u16string name = layoutName_ + suffix;
        // Stopping at the first gap keeps the loaded layers contiguous from 0, which layerCount
        // relies on.
        if (!da3dExistObjectData(directory(), name.c_str())) break;
        layers_[i].load(e, path(suffix.c_str()).c_str(), {});
    }
}

// The post effects' water surface comes first; the plain water layer only without one.
void Map::loadWater() {
    const std::u16string water = std::u16string(layoutName_) + u"_water";
    PostEffect* effect = screenEffectsOf(*engine());
    // The surface needs both a post effect and a "<layout>_water" file. Only when it is not made
    // is "<layout>_waterC" tried as a plain layer; path(u"_waterC") resolves that same name.
    if (effect && da3dExistObjectData(directory(), water.c_str()))
        water_ = effect->loadWater(directory(), water.c_str());
    if (water_) return;
    const std::u16string fallback = water + u"C";
    if (da3dExistObjectData(directory(), fallback.c_str()))
        waterLayer_.load(*engine(), path(u"_waterC").c_str(), {});
}

void Map::freeWaterSurface() {
    PostEffect::freeWater(water_);
    water_ = nullptr;
}

uint32_t Map::layerCount() const {
    uint32_t count = 0;
    while (count < kLayerCount && layers_[count].loaded()) ++count;
    return count;
}

MapSpace Map::space() { return {collision, engine()->objectIndex(), retryCounter}; }

void Map::releaseMap() {
    decalCount_ = 0;
    collision.release();
    Engine& e = *engine();
    waterLayer_.release(e);
    freeWaterSurface();
    for (MapLayer& layer : layers_) layer.release(e);
    // The groups are unloaded only when a renderer with an SE manager exists, but the pointers are
    // cleared either way.
    L3DRenderer* renderer = e.system() ? e.system()->renderer().Get() : nullptr;
    for (SeGroup** group : {&voiceGroup_, &seGroup_}) {
        if (*group && renderer && renderer->seManager) renderer->seManager->UnloadGroup(*group);
        *group = nullptr;
    }
}

void Map::update() {
    if (task()) Base::update();
    TriangleLayer& land = collision.layers[LayerLand];
    if (land.count > 0) {
        // One land triangle's stamp is cleared per frame, round-robin. With 100 land triangles,
        // each one is cleared every 100 frames.
        land.slots[stampCursor].stamp = 0;
        stampCursor = (stampCursor + 1) % land.count;
    }
    if (!hidden()) {
        for (uint32_t i = 0; i < layerCount(); ++i) layers_[i].forward();
        const L3DObjectInstance* first = layers_[0].instance();
        // Only layer 0's material flags are checked for reading the frame buffer.
        if (first && (first->materialFlags & L3DObjectInstance::MaterialReadsFrameBuffer))
            engine()->setFrameFlags(engine()->frameFlags() | ::Engine::FrameFlagReadsFrameBuffer);
        waterLayer_.forward();
    }
    for (uint32_t slot = 0; slot < decalCount_;) {
        MapDecal& d = decals_[slot];
        ++d.age;
        if (d.age >= d.frameDead) {
            // The last decal moves into the dead one's slot, and the slot is not advanced. The
            // moved decal is therefore aged in this same pass. For example, with three decals and
            // slot 0 dying, decal 2 moves to slot 0 and is checked next. Slot order is not kept.
            d = decals_[--decalCount_];
            continue;
        }
        ++slot;
    }
}

void Map::updateCache() {
    for (MapGroup& group : collision.groups) {
        // Bit 31 is cleared before it is recomputed, so a group whose events were all disabled
        // since the last refresh loses it.
        group.flags &= ~(1u << 31);
        for (uint32_t i = 0; i < group.eventCount; ++i)
            if ((group.events[i]->flags & 1u) == 0) group.flags |= 1u << 31;
    }
    for (TriangleLayer& layer : collision.layers)
        for (uint32_t i = 0; i < layer.count; ++i) {
            CollTriangle& t = layer.slots[i];
            // Triangles without a group get 0, which getMapEvent treats as having no event.
            t.groupFlags = t.group ? t.group->flags : 0;
        }
}

ScriptObject Map::getEvent(uint32_t n) const {
    return n < eventCount() ? collision.events[n].value : ScriptObject();
}

void Map::setEventEnable(uint32_t n, bool enable) {
    // Only the event's own bit 0 changes here. The groups' bit 31 keeps its old value until
    // updateCache runs again.
    uint32_t& eventFlags = collision.events[n].flags;
    eventFlags = enable ? eventFlags & ~1u : eventFlags | 1u;
}

// Shown again, the layers start their animations over; hidden, they have none.
void Map::setShow(bool show) {
    // Nothing is done when the state already matches, so an animation is not restarted by a
    // repeated show.
    if (show == !hidden()) return;
    flags = show ? flags & ~kHidden : flags | kHidden;
    // All five layer slots and the water layer are visited whether loaded or not. restart and stop
    // do nothing without an instance.
    for (MapLayer* layer :
         {&layers_[0], &layers_[1], &layers_[2], &layers_[3], &layers_[4], &waterLayer_}) {
        if (show)
            layer->restart();
        else
            layer->stop();
    }
}

CollTriangle* Map::registerDecal(const LVec& position, uint32_t texture, float alpha, float angle,
                                 const LVec& size, uint32_t frameStart, uint32_t frameEnd,
                                 uint32_t frameDead) {
    FixedVec3 fixed, point;
    fixed.setFromFloat(position);
    CollTriangle* triangle = collision.mesh.putOnLand(fixed, point);
    if (!triangle) return nullptr;
    uint32_t slot = decalCount_;
    // With all eight slots in use, the decal with the largest age is replaced. On equal ages the
    // lowest slot wins.
    if (decalCount_ < kDecalCapacity) {
        ++decalCount_;
    } else {
        slot = 0;
        for (uint32_t i = 1; i < kDecalCapacity; ++i)
            if (decals_[i].age > decals_[slot].age) slot = i;
    }
    // This is the half angle of a rotation about y, negated, for the quaternion's sine and cosine.
    const float half = -angle / 2.0f;
    // The position is stored relative to vertex A of the triangle. The age starts at 0, so the
    // fade begins at its first step.
    decals_[slot] = {triangle,
                     texture,
                     position - triangle->af,
                     {0, mirel::DMathSin(half), 0, mirel::DMathCos(half)},
                     {1.0f / size.x, 1.0f / size.y, 1.0f / size.z},
                     alpha,
                     0,
                     frameStart,
                     frameEnd,
                     frameDead};
    return triangle;
}

}  // namespace vor
