// Decals and the map's decals, the damage notifies of the latest hit pass, the camera's and the
// map's ids and the camera's screen position.
#include "engine/field/camera.h"
#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/field/natives/object_native_support.h"
#include "engine/field/resources/decal_handles.h"
#include "engine/field/resources/key_table.h"
#include "engine/script/script_native.h"

namespace vor {

namespace {

// Gives the script the new handle as an int, or 0 when no field engine is calling. A null name
// becomes an empty one, and alpha defaults to 1 when the options do not carry it.
int32_t systemCreateDecal(HSQUIRRELVM vm, const char16_t* name, ScriptObject options) {
    Engine* engine = callingFieldEngine(vm);
    if (!engine) return 0;
    const float alpha =
        fieldOptions(u"systemCreateDecal", options).getFloat(engine->key(EngineKey::Alpha), 1.0f);
    return static_cast<int32_t>(engine->createDecalHandle(name ? name : u"", alpha));
}

// A decal of the handle on the world's map; the options (null: all defaults) place, turn
// (degrees about the vertical), size and time it.
void mapRegistDecal(HSQUIRRELVM vm, int32_t handle, ScriptObject options) {
    Engine* engine = callingFieldEngine(vm);
    if (!engine || !worldArg(*engine, u"mapRegistDecal")) return;
    // Valid handles are positive. Zero, a negative value, or a handle the decal table does not
    // know is reported and ignored, so the map never receives an unknown handle.
    if (handle <= 0 || !engine->decals().find(static_cast<uint32_t>(handle))) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid decal(%d)", u"mapRegistDecal", handle);
        return;
    }
    const KeyTable& keys = engine->keys();
    const NativeOptions o = fieldOptions(u"mapRegistDecal", options);
    const float alpha = o.getFloat(engine->key(EngineKey::Alpha), 1.0f);
    const float degrees = o.getFloat(keys[FieldKey::Rot], 0.0f);
    const LVec position = lvecOf(o.getVec3(keys[FieldKey::Pos], Vec3{0, 0, 0}));
    const LVec scale = lvecOf(o.getVec3(keys[FieldKey::Scale], Vec3{1, 1, 1}));
    // The degrees reach the map as radians: 90 becomes about 1.5708. With null options the decal
    // stands at the origin with unit size, and its frames are 0, 60 and 60.
    engine->world()->map->registerDecal(
        position, static_cast<uint32_t>(handle), alpha, degrees * 0.017453292f, scale,
        static_cast<uint32_t>(o.getInt(keys[FieldKey::FrameStart], 0)),
        static_cast<uint32_t>(o.getInt(keys[FieldKey::FrameEnd], 60)),
        static_cast<uint32_t>(o.getInt(keys[FieldKey::FrameDead], 60)));
}

// Stores the offset on the world's map. Nothing happens without a field engine or when worldArg
// fails.
void mapSetDecalOffset(HSQUIRRELVM vm, float x, float y, float z) {
    Engine* engine = callingFieldEngine(vm);
    if (engine && worldArg(*engine, u"mapSetDecalOffset"))
        engine->world()->map->decalOffset = {x, y, z};
}

// Without a calling field engine the script gets a null object.
ScriptObject systemGetDamageNotifies(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    return engine ? engine->damageNotifies() : ScriptObject();
}

// Gives 0 both without an engine and without a camera.
int32_t cameraGetBaseId(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    return engine && engine->camera() ? static_cast<int32_t>(engine->camera()->id()) : 0;
}

ScriptObject cameraCalcScreenPos(HSQUIRRELVM vm, ScriptObject point) {
    Engine* engine = callingFieldEngine(vm);
    // The argument goes through vec3Arg before the engine is checked. Without an engine or a
    // camera the result is (0, 0, 0).
    const Vec3 p = vec3Arg(u"cameraCalcScreenPos", point);
    if (!engine || !engine->camera()) return makeVec3(vm, 0.0f, 0.0f, 0.0f);
    const LVec screen = engine->camera()->screenPosition(lvecOf(p));
    return makeVec3(vm, screen.x, screen.y, screen.z);
}

// The id of the world's map; 0 until the first map is built (and while it is being built).
int32_t mapGetBaseId(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    const World* world = engine ? engine->world() : nullptr;
    return world && world->map ? static_cast<int32_t>(world->map->id()) : 0;
}

}  // namespace

// addFunction returns the table, so all seven natives are added in one chained statement.
void registerSceneNatives(const ScriptObject& table) {
    table.addFunction(u"systemCreateDecal", &systemCreateDecal)
        .addFunction(u"systemGetDamageNotifies", &systemGetDamageNotifies)
        .addFunction(u"cameraGetBaseId", &cameraGetBaseId)
        .addFunction(u"cameraCalcScreenPos", &cameraCalcScreenPos)
        .addFunction(u"mapGetBaseId", &mapGetBaseId)
        .addFunction(u"mapRegistDecal", &mapRegistDecal)
        .addFunction(u"mapSetDecalOffset", &mapSetDecalOffset);
}

}  // namespace vor
