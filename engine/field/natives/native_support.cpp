#include "engine/field/natives/native_support.h"

#include "engine/script/script_vm.h"
#include "framework/core/report.h"

namespace vor {

Base* callingEntity(HSQUIRRELVM vm) {
    const ScriptTaskContext* context = scriptContext(vm);
    return context && callingFieldEngine(vm) ? static_cast<Base*>(context->owner) : nullptr;
}

const char16_t* callingDirectory(HSQUIRRELVM vm) {
    const ScriptTaskContext* context = scriptContext(vm);
    return context && context->scriptDirectory ? context->scriptDirectory : u"";
}

Base* entityArg(Engine& engine, const char16_t* native, int32_t id) {
    if (id == 0) {
        if (Base* current = engine.currentEntity()) return current;
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: no current entity", native);
        return nullptr;
    }
    Base* entity = engine.entities().find(static_cast<uint32_t>(id));
    if (!entity) scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid entity(%d)", native, id);
    return entity;
}

World* worldArg(Engine& engine, const char16_t* native) {
    World* world = engine.world();
    if (!world) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: no map (systemResetMap first)", native);
        return nullptr;
    }
    return world;
}

Controller* controllerArg(Engine& engine, const char16_t* native, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(Engine::kControllerSlots)) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: controller index out of range(%d)", native,
                          index);
        return nullptr;
    }
    return engine.controller(static_cast<uint32_t>(index));
}

bool buttonArg(const char16_t* native, int32_t button) {
    if (button >= 0 && button < static_cast<int32_t>(kControllerButtons)) return true;
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: controller button out of range(%d)", native,
                      button);
    return false;
}

}  // namespace vor
