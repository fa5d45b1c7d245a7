// The base natives: any entity's args and share values, status, references, position and
// sounds. Objects answer the status, reference and position natives; every other kind gives
// the neutral answer.
#include "engine/field/native_support.h"
#include "engine/field/natives.h"
#include "engine/script/script_native.h"
#include "engine/script/vec3.h"

namespace vor {

namespace {

// Null when the calling task's engine is not a field engine or when entityArg finds no entity for
// the id.
Base* entity(HSQUIRRELVM vm, const char16_t* native, int32_t id) {
    Engine* engine = callingFieldEngine(vm);
    return engine ? entityArg(*engine, native, id) : nullptr;
}

int32_t baseGetStatus(HSQUIRRELVM vm, int32_t id) {
    entity(vm, u"baseGetStatus", id);
    return 0;
}

void baseAddRef(HSQUIRRELVM vm, int32_t id) { entity(vm, u"baseAddRef", id); }

void baseReleaseRef(HSQUIRRELVM vm, int32_t id) { entity(vm, u"baseReleaseRef", id); }

ScriptObject baseGetArgsVar(HSQUIRRELVM vm, int32_t id) {
    const Base* base = entity(vm, u"baseGetArgsVar", id);
    // Without an entity the script gets a null object.
    return base ? base->args() : ScriptObject();
}

ScriptObject baseGetShareVar(HSQUIRRELVM vm, int32_t id) {
    const Base* base = entity(vm, u"baseGetShareVar", id);
    return base ? base->share() : ScriptObject();
}

// The share value is written only when the entity is found.
void baseSetShareVar(HSQUIRRELVM vm, int32_t id, ScriptObject value) {
    if (Base* base = entity(vm, u"baseSetShareVar", id)) base->setShare(value);
}

ScriptObject baseGetPos(HSQUIRRELVM vm, int32_t id) {
    entity(vm, u"baseGetPos", id);
    return makeVec3(vm, 0.0f, 0.0f, 0.0f);
}

void basePlaySe(HSQUIRRELVM vm, int32_t id, int32_t group, int32_t number) {
    // The sound plays through the entity's engine. Group 1 is the voice group and any other group
    // is the sound-effect group.
    if (const Base* base = entity(vm, u"basePlaySe", id)) base->engine()->playSe(group, number);
}

}  // namespace

// Each native is registered under the same name it passes to entityArg.
void registerEntityNatives(const ScriptObject& table) {
    table.addFunction(u"baseGetStatus", &baseGetStatus)
        .addFunction(u"baseAddRef", &baseAddRef)
        .addFunction(u"baseReleaseRef", &baseReleaseRef)
        .addFunction(u"baseGetArgsVar", &baseGetArgsVar)
        .addFunction(u"baseGetShareVar", &baseGetShareVar)
        .addFunction(u"baseSetShareVar", &baseSetShareVar)
        .addFunction(u"baseGetPos", &baseGetPos)
        .addFunction(u"basePlaySe", &basePlaySe);
}

}  // namespace vor
