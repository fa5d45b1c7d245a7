// Directories relative to the calling script, random numbers and the system entity's id.
#include "engine/field/camera.h"
#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/field/natives/relative_path.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/shared_natives.h"

namespace vor {

namespace {

// The path from the calling script's directory to the target; "" without a target.
ScriptObject relativeTo(HSQUIRRELVM vm, const char16_t* target) {
    if (!target) return ScriptObject::fromString(vm, u"");
    const std::u16string path = makeRelativePath(callingDirectory(vm), target);
    return ScriptObject::fromString(vm, path.c_str());
}

void systemReload(int32_t) {}

ScriptObject systemGetBaseDir(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    return relativeTo(vm, engine ? engine->baseDirectory() : nullptr);
}

ScriptObject systemGetDir(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    return relativeTo(vm, engine ? engine->systemDirectory() : nullptr);
}

ScriptObject systemGetCameraDir(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    return relativeTo(vm, engine && engine->camera() ? engine->camera()->directory() : nullptr);
}

ScriptObject systemGetMapDir(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    const World* world = engine ? worldArg(*engine, u"systemGetMapDir") : nullptr;
    return relativeTo(vm, world ? world->mapDirectory : nullptr);
}

ScriptObject systemGetObjectDir(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    const World* world = engine ? worldArg(*engine, u"systemGetObjectDir") : nullptr;
    return relativeTo(vm, world ? world->objectDirectory : nullptr);
}

int32_t systemGetBaseId(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    return engine ? static_cast<int32_t>(engine->systemEntity().id()) : 0;
}

}  // namespace

void registerDirectoryNatives(const ScriptObject& table) {
    table.addFunction(u"systemReload", &systemReload)
        .addFunction(u"systemReloadBase", &systemReload)
        .addFunction(u"systemGetBaseDir", &systemGetBaseDir)
        .addFunction(u"systemGetDir", &systemGetDir)
        .addFunction(u"systemGetCameraDir", &systemGetCameraDir)
        .addFunction(u"systemGetMapDir", &systemGetMapDir)
        .addFunction(u"systemGetObjectDir", &systemGetObjectDir);
    registerSystemRandomNatives(table);
    table.addFunction(u"systemGetBaseId", &systemGetBaseId);
}

}  // namespace vor
