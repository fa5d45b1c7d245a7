#include "engine/field/map.h"

#include <algorithm>
#include <iterator>

#include "engine/field/field_engine.h"
#include "engine/script/script_vm.h"
#include "foundation/DMathTrig.h"

namespace vor {

ScriptObject getMapEvent(const CollTriangle* triangle, uint32_t n) {
    if (!triangle || !triangle->group || (triangle->groupFlags & (1u << 31)) == 0)
        return ScriptObject();
    const MapGroup& group = *triangle->group;
    for (uint32_t i = 0; i < group.eventCount; ++i) {
        if (group.events[i]->flags & 1u) continue;
        if (n-- == 0) return group.events[i]->value;
    }
    return ScriptObject();
}

float decalFade(const MapDecal& d) {
    if (d.age < d.frameStart)
        return static_cast<float>(d.age + 1) / static_cast<float>(d.frameStart + 1);
    if (d.age < d.frameEnd) return 1.0f;
    return 1.0f - static_cast<float>(d.age - d.frameEnd + 1) /
                      static_cast<float>(d.frameDead - d.frameEnd + 1);
}

Map::Map(Engine& engine, const char16_t* directory, const char16_t* layoutName)
    : Base(engine, BaseKind::Map, directory), layoutName_(layoutName) {
    setup();
}

Map::~Map() { releaseMap(); }

void Map::setup() {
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
    collision.loadData(directory(), layoutName_, engine()->vm()->vm(), engine()->objectIndex());
    updateCache();
    startScript(layoutName_, engine()->context(Context::Map));
}

MapSpace Map::space() { return {collision, engine()->objectIndex(), retryCounter}; }

void Map::releaseMap() {
    decalCount_ = 0;
    collision.release();
}

void Map::update() {
    if (task()) Base::update();
    TriangleLayer& land = collision.layers[LayerLand];
    if (land.count > 0) {
        land.slots[stampCursor].stamp = 0;
        stampCursor = (stampCursor + 1) % land.count;
    }
    for (uint32_t slot = 0; slot < decalCount_;) {
        MapDecal& d = decals_[slot];
        ++d.age;
        if (d.age >= d.frameDead) {
            d = decals_[--decalCount_];
            continue;
        }
        ++slot;
    }
}

void Map::updateCache() {
    for (MapGroup& group : collision.groups) {
        group.flags &= ~(1u << 31);
        for (uint32_t i = 0; i < group.eventCount; ++i)
            if ((group.events[i]->flags & 1u) == 0) group.flags |= 1u << 31;
    }
    for (TriangleLayer& layer : collision.layers)
        for (uint32_t i = 0; i < layer.count; ++i) {
            CollTriangle& t = layer.slots[i];
            t.groupFlags = t.group ? t.group->flags : 0;
        }
}

ScriptObject Map::getEvent(uint32_t n) const {
    return n < eventCount() ? collision.events[n].value : ScriptObject();
}

void Map::setEventEnable(uint32_t n, bool enable) {
    uint32_t& eventFlags = collision.events[n].flags;
    eventFlags = enable ? eventFlags & ~1u : eventFlags | 1u;
}

void Map::setShow(bool show) {
    if (show == !hidden()) return;
    flags = show ? flags & ~kHidden : flags | kHidden;
}

CollTriangle* Map::registerDecal(const LVec& position, uint32_t texture, float alpha, float angle,
                                 const LVec& size, uint32_t frameStart, uint32_t frameEnd,
                                 uint32_t frameDead) {
    FixedVec3 fixed, point;
    fixed.setFromFloat(position);
    CollTriangle* triangle = collision.mesh.putOnLand(fixed, point);
    if (!triangle) return nullptr;
    uint32_t slot = decalCount_;
    if (decalCount_ < kDecalCapacity) {
        ++decalCount_;
    } else {
        slot = 0;
        for (uint32_t i = 1; i < kDecalCapacity; ++i)
            if (decals_[i].age > decals_[slot].age) slot = i;
    }
    const float half = -angle / 2.0f;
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
