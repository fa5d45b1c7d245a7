// The script-driven controllers: scripts read and write the three button planes (event,
// status, intr) of the engine's four controller slots.
#include <cstring>

#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/shared_natives.h"

namespace vor {

namespace {

using Plane = uint8_t (Controller::*)[kControllerButtons];

Controller* controller(HSQUIRRELVM vm, const char16_t* native, int32_t index) {
    Engine* engine = callingFieldEngine(vm);
    return engine ? controllerArg(*engine, native, index) : nullptr;
}

// The entry of the plane for the button, or null after a report.
uint8_t* entry(HSQUIRRELVM vm, const char16_t* native, int32_t index, int32_t button, Plane plane) {
    Controller* c = controller(vm, native, index);
    if (!c || !buttonArg(native, button)) return nullptr;
    return &(c->*plane)[button];
}

void ctrlClear(HSQUIRRELVM vm, int32_t index) {
    Controller* c = controller(vm, u"ctrlClear", index);
    if (!c) return;
    std::memset(c->pressed, 0, sizeof c->pressed);
    std::memset(c->held, 0, sizeof c->held);
    std::memset(c->third, 0, sizeof c->third);
    std::memset(c->analog, 0, sizeof c->analog);
}

ScriptObject planeArray(HSQUIRRELVM vm, const uint8_t (&plane)[kControllerButtons]) {
    const ScriptObject array = ScriptObject::newArray(vm, kControllerButtons);
    for (uint32_t b = 0; b < kControllerButtons; ++b)
        array.setBoolAt(static_cast<int32_t>(b), plane[b] != 0);
    return array;
}

ScriptObject ctrlGetArray(HSQUIRRELVM vm, int32_t index, int32_t mask) {
    const ScriptObject table = ScriptObject::newTable(vm);
    Engine* engine = callingFieldEngine(vm);
    const Controller* c = controller(vm, u"ctrlGetArray", index);
    if (!engine || !c) return table;
    if (mask & 1) table.setObjectByKey(engine->keys()[FieldKey::Event], planeArray(vm, c->pressed));
    if (mask & 2) table.setObjectByKey(engine->keys()[FieldKey::Status], planeArray(vm, c->held));
    if (mask & 4) table.setObjectByKey(engine->keys()[FieldKey::Intr], planeArray(vm, c->third));
    return table;
}

void setEntry(HSQUIRRELVM vm, const char16_t* native, int32_t index, int32_t button, bool on,
              Plane plane) {
    if (uint8_t* value = entry(vm, native, index, button, plane)) *value = on ? 1 : 0;
}

void ctrlSetEvent(HSQUIRRELVM vm, int32_t index, int32_t button, bool on) {
    setEntry(vm, u"ctrlSetEvent", index, button, on, &Controller::pressed);
}

void ctrlSetStatus(HSQUIRRELVM vm, int32_t index, int32_t button, bool on) {
    setEntry(vm, u"ctrlSetStatus", index, button, on, &Controller::held);
}

bool ctrlGetIntr(HSQUIRRELVM vm, int32_t index, int32_t button) {
    const uint8_t* value = entry(vm, u"ctrlGetIntr", index, button, &Controller::third);
    return value && *value != 0;
}

void ctrlSetIntr(HSQUIRRELVM vm, int32_t index, int32_t button, bool on) {
    setEntry(vm, u"ctrlSetIntr", index, button, on, &Controller::third);
}

}  // namespace

void registerControllerNatives(const ScriptObject& table) {
    table.addFunction(u"ctrlClear", &ctrlClear).addFunction(u"ctrlGetArray", &ctrlGetArray);
    registerControllerReadNatives(table);
    table.addFunction(u"ctrlSetEvent", &ctrlSetEvent)
        .addFunction(u"ctrlSetStatus", &ctrlSetStatus)
        .addFunction(u"ctrlGetIntr", &ctrlGetIntr)
        .addFunction(u"ctrlSetIntr", &ctrlSetIntr);
}

}  // namespace vor
