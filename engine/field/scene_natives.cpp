// Decals, the damage notifies of the latest hit pass, the camera's and the map's ids and the
// camera's screen position.
#include "engine/field/camera.h"
#include "engine/field/native_support.h"
#include "engine/field/natives.h"
#include "engine/script/script_native.h"
#include "engine/script/vec3.h"

namespace vor {

namespace {

int32_t systemCreateDecal(HSQUIRRELVM vm, const char16_t* name, ScriptObject options) {
    Engine* engine = callingFieldEngine(vm);
    // Every native here returns a neutral value (0, a null object or the zero vector) when no
    // field engine is calling.
    if (!engine) return 0;
    // Without an options table the alpha is 1. With one, the base engine's Alpha key is read, with
    // 1 as the default.
    const float alpha =
        options.isNull() ? 1.0f : options.getFloatByKey(engine->key(EngineKey::Alpha), 1.0f);
    // A null decal name is passed as the empty name.
    return static_cast<int32_t>(engine->createDecalHandle(name ? name : u"", alpha));
}

ScriptObject systemGetDamageNotifies(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    return engine ? engine->damageNotifies() : ScriptObject();
}

int32_t cameraGetBaseId(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    // 0 when the engine has no camera.
    return engine && engine->camera() ? static_cast<int32_t>(engine->camera()->id()) : 0;
}

ScriptObject cameraCalcScreenPos(HSQUIRRELVM vm, ScriptObject point) {
    Engine* engine = callingFieldEngine(vm);
    const Vec3* p = vec3Arg(u"cameraCalcScreenPos", point);
    // A missing engine, camera or point gives the zero vector rather than a screen position.
    if (!engine || !engine->camera() || !p) return makeVec3(vm, 0.0f, 0.0f, 0.0f);
    const LVec screen = engine->camera()->screenPosition({p->x, p->y, p->z});
    return makeVec3(vm, screen.x, screen.y, screen.z);
}

// The id of the world's map; 0 until the first map is built.
int32_t mapGetBaseId(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    // The map is reached through world(); before a world exists this returns 0.
    return engine && engine->world() ? static_cast<int32_t>(engine->world()->map->id()) : 0;
}

}  // namespace

// Registers the five natives under their script names; each addFunction returns the table, which
// lets the calls chain.
void registerSceneNatives(const ScriptObject& table) {
    table.addFunction(u"systemCreateDecal", &systemCreateDecal)
        .addFunction(u"systemGetDamageNotifies", &systemGetDamageNotifies)
        .addFunction(u"cameraGetBaseId", &cameraGetBaseId)
        .addFunction(u"cameraCalcScreenPos", &cameraCalcScreenPos)
        .addFunction(u"mapGetBaseId", &mapGetBaseId);
}

}  // namespace vor
