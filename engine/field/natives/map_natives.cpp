// The map context: the map script lights its own map, shows or hides it, sets its back colour
// and works its events.
#include "engine/field/map.h"
#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/script/script_native.h"

namespace vor {

namespace {

// The map entity whose script calls, or null for a script of another entity.
Map* ownMap(HSQUIRRELVM vm) {
    Base* entity = callingEntity(vm);
    return entity && entity->kind() == BaseKind::Map ? static_cast<Map*>(entity) : nullptr;
}

void setColor(float (&color)[4], float r, float g, float b, float a) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void mapUpdateCache(HSQUIRRELVM vm) {
    if (Map* map = ownMap(vm)) map->updateCache();
}

void mapSetLightPos(HSQUIRRELVM vm, float x, float y, float z) {
    if (Map* map = ownMap(vm)) map->lightPosition = {x, y, z};
}

void mapSetLightColor(HSQUIRRELVM vm, float r, float g, float b) {
    if (Map* map = ownMap(vm)) setColor(map->lightColor, r, g, b, 0.0f);
}

void mapSetLightAmbient(HSQUIRRELVM vm, float r, float g, float b) {
    if (Map* map = ownMap(vm)) setColor(map->ambient, r, g, b, 1.0f);
}

void mapSetShow(HSQUIRRELVM vm, bool show) {
    if (Map* map = ownMap(vm)) map->setShow(show);
}

void mapSetBackDisable(HSQUIRRELVM vm) {
    if (Map* map = ownMap(vm)) map->flags &= ~Map::kClearBack;
}

void mapSetBackColor(HSQUIRRELVM vm, float r, float g, float b) {
    Map* map = ownMap(vm);
    if (!map) return;
    map->flags |= Map::kClearBack;
    setColor(map->backColor, r, g, b, 0.0f);
}

ScriptObject mapGetEvent(HSQUIRRELVM vm, int32_t index) {
    Map* map = ownMap(vm);
    return map && index >= 0 ? map->getEvent(static_cast<uint32_t>(index)) : ScriptObject();
}

// An index outside the map's events is reported and changes nothing.
void mapSetEventEnable(HSQUIRRELVM vm, int32_t index, bool enable) {
    Map* map = ownMap(vm);
    if (!map) return;
    if (index < 0 || static_cast<uint32_t>(index) >= map->eventCount()) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: event index out of range(%d)",
                          u"mapSetEventEnable", index);
        return;
    }
    map->setEventEnable(static_cast<uint32_t>(index), enable);
}

}  // namespace

void registerMapNatives(const ScriptObject& table) {
    table.addFunction(u"mapUpdateCache", &mapUpdateCache)
        .addFunction(u"mapSetLightPos", &mapSetLightPos)
        .addFunction(u"mapSetLightColor", &mapSetLightColor)
        .addFunction(u"mapSetLightAmbient", &mapSetLightAmbient)
        .addFunction(u"mapSetShow", &mapSetShow)
        .addFunction(u"mapSetBackDisable", &mapSetBackDisable)
        .addFunction(u"mapSetBackColor", &mapSetBackColor)
        .addFunction(u"mapGetEvent", &mapGetEvent)
        .addFunction(u"mapSetEventEnable", &mapSetEventEnable);
}

}  // namespace vor
