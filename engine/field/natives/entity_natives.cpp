// The base natives: any entity's args and share values, status, references, position and
// sounds, and the creation of objects. Objects answer the status, reference and position
// natives; every other kind gives the neutral answer.
#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/field/object_manager.h"
#include "engine/script/native_args.h"
#include "engine/script/script_native.h"
#include "engine/simulation/angles.h"
#include "render3d/text/definition_scan.h"

namespace vor {

namespace {

Base* entity(HSQUIRRELVM vm, const char16_t* native, int32_t id) {
    Engine* engine = callingFieldEngine(vm);
    return engine ? entityArg(*engine, native, id) : nullptr;
}

Object* objectOf(Base* base) {
    return base && base->kind() == BaseKind::Object ? static_cast<Object*>(base) : nullptr;
}

int32_t baseGetStatus(HSQUIRRELVM vm, int32_t id) {
    const Object* object = objectOf(entity(vm, u"baseGetStatus", id));
    return object ? object->state : 0;
}

void baseAddRef(HSQUIRRELVM vm, int32_t id) {
    if (Object* object = objectOf(entity(vm, u"baseAddRef", id))) object->addRef();
}

void baseReleaseRef(HSQUIRRELVM vm, int32_t id) {
    if (Object* object = objectOf(entity(vm, u"baseReleaseRef", id))) object->releaseRef();
}

ScriptObject baseGetArgsVar(HSQUIRRELVM vm, int32_t id) {
    const Base* base = entity(vm, u"baseGetArgsVar", id);
    return base ? base->args() : ScriptObject();
}

ScriptObject baseGetShareVar(HSQUIRRELVM vm, int32_t id) {
    const Base* base = entity(vm, u"baseGetShareVar", id);
    return base ? base->share() : ScriptObject();
}

void baseSetShareVar(HSQUIRRELVM vm, int32_t id, ScriptObject value) {
    if (Base* base = entity(vm, u"baseSetShareVar", id)) base->setShare(value);
}

ScriptObject baseGetPos(HSQUIRRELVM vm, int32_t id) {
    const Object* object = objectOf(entity(vm, u"baseGetPos", id));
    const LVec at = object ? object->position().toFloat() : LVec{0, 0, 0};
    return makeVec3(vm, at.x, at.y, at.z);
}

// A map or an object plays from its own groups, any other entity from the engine's.
void basePlaySe(HSQUIRRELVM vm, int32_t id, int32_t group, int32_t number) {
    Base* base = entity(vm, u"basePlaySe", id);
    if (!base) return;
    if (const Object* object = objectOf(base))
        base->engine()->playSe(group == 1 ? object->voiceGroup : object->seGroup, number);
    else if (base->kind() == BaseKind::Map)
        base->engine()->playSe(
            group == 1 ? static_cast<Map*>(base)->voiceGroup() : static_cast<Map*>(base)->seGroup(),
            number);
    else
        base->engine()->playSe(group, number);
}

// The position, rotation and args of the options; "posrot" ("x y z degrees") wins over "pos"
// and "rot".
ObjectOptions createOptions(const Engine& engine, const ScriptObject& table) {
    ObjectOptions options;
    if (table.isNull()) return options;
    const KeyTable& keys = engine.keys();
    options.flags = static_cast<uint32_t>(table.getIntByKey(engine.key(EngineKey::Flag), 0));
    const Vec3 pos = vec3Or(u"objectCreate", table.getObjectByKey(keys[FieldKey::Pos]), Vec3{});
    options.position.setFromFloat({pos.x, pos.y, pos.z});
    options.facing = kel::degreesToAngle(table.getFloatByKey(keys[FieldKey::Rot], 0.0f));
    if (table.hasSlotByKey(keys[FieldKey::Posrot])) {
        const char16_t* cursor = table.getStringByKey(keys[FieldKey::Posrot]);
        if (!cursor) cursor = u"";
        // Read into named locals: the order of the reads is the order of the numbers.
        const float x = static_cast<float>(l3dReadDouble(cursor));
        const float y = static_cast<float>(l3dReadDouble(cursor));
        const float z = static_cast<float>(l3dReadDouble(cursor));
        const float degrees = static_cast<float>(l3dReadDouble(cursor));
        options.position.setFromFloat({x, y, z});
        options.facing = kel::degreesToAngle(degrees);
    }
    return options;
}

int32_t objectCreate(HSQUIRRELVM vm, const char16_t* group, const char16_t* name,
                     ScriptObject table) {
    Engine* engine = callingFieldEngine(vm);
    World* world = engine ? worldArg(*engine, u"objectCreate") : nullptr;
    if (!world) return 0;
    const ScriptObject args =
        table.isNull() ? ScriptObject() : table.getObjectByKey(engine->keys()[FieldKey::Args]);
    const Object* object = world->objects->create(group ? group : u"", name ? name : u"",
                                                  createOptions(*engine, table), args);
    return object ? static_cast<int32_t>(object->id()) : 0;
}

}  // namespace

void registerEntityNatives(const ScriptObject& table) {
    table.addFunction(u"baseGetStatus", &baseGetStatus)
        .addFunction(u"baseAddRef", &baseAddRef)
        .addFunction(u"baseReleaseRef", &baseReleaseRef)
        .addFunction(u"baseGetArgsVar", &baseGetArgsVar)
        .addFunction(u"baseGetShareVar", &baseGetShareVar)
        .addFunction(u"baseSetShareVar", &baseSetShareVar)
        .addFunction(u"baseGetPos", &baseGetPos)
        .addFunction(u"basePlaySe", &basePlaySe)
        .addFunction(u"objectCreate", &objectCreate);
}

}  // namespace vor
