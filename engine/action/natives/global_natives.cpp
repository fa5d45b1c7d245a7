// The global context, where the system script runs: the older sprite layer's natives, the
// script engines' global natives and switches, the action engine's task control, views,
// parameter definitions and watch on the System's input, and the creation natives of the
// engine's own sprite layer.
#include <algorithm>
#include <string>

#include "engine/action/natives/native_support.h"
#include "engine/action/natives/slot_natives.h"
#include "engine/script/native_args.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/engine_switch.h"
#include "engine/script_engines/runtime_resource_host.h"
#include "engine/script_engines/shared_natives.h"
#include "engine/system/system.h"
#include "engine/system/system_input.h"
#include "model3d/L3DObjectInstance.h"

namespace kel {

namespace {

bool systemIsTaskEnable(HSQUIRRELVM vm) {
    Engine* engine = callingKelEngine(vm);
    // False, not an error, when the caller is not an action engine's task.
    return engine && engine->taskEnable();
}

void systemSetTaskEnable(HSQUIRRELVM vm, bool enable) {
    if (Engine* engine = callingKelEngine(vm)) engine->setTaskEnable(enable);
}

// Whether a button of the System's input row (0 to 3) is at least half way down in this frame,
// whoever drives the players: a match of two brains watches it to give way to a player, as
// its controllers never read the devices. Half way, so that a pad's stick resting a little
// off its centre is no press.
bool systemIsInputPressed(HSQUIRRELVM vm, int32_t row) {
    Engine* engine = callingKelEngine(vm);
    // Either no engine or a System with no input makes the answer false before the row is checked.
    SystemInput* input = engine ? engine->system()->input() : nullptr;
    if (!input || !checkIndex(row, kInputPlayers, u"systemIsInputPressed")) return false;
    // Any one value of the row counts. For example, a stick resting at 0.3 reads as not pressed,
    // while a button at 1.0 or a stick at 0.5 reads as pressed.
    for (float value : input->values()[row])
        if (value >= 0.5f) return true;
    return false;
}

void systemSetDrawTypeNormal(HSQUIRRELVM vm, bool single) {
    if (Engine* engine = callingKelEngine(vm)) engine->setSingleView(single);
}

void systemSetScoretipDefineCount(HSQUIRRELVM vm, int32_t count) {
    Engine* engine = callingKelEngine(vm);
    if (!engine) return;
    // Running scoretips are stopped on the effect manager before the sets are cleared, so no
    // effect outlives the set it was started for. The sets come back empty and must each be filled
    // again by systemDefineScoretip.
    engine->scoretips().stopAll(engine->effectManager());
    engine->scoretips().sets.clear();
    engine->scoretips().sets.resize(
        static_cast<size_t>(boundedCount(count, u"systemSetScoretipDefineCount")));
}

void systemDefineScoretip(HSQUIRRELVM vm, int32_t index, ScriptObject definition) {
    Engine* engine = callingKelEngine(vm);
    // The index must be below the count last given to systemSetScoretipDefineCount. Before that
    // call the list is empty, so every index is reported.
    if (!engine || !checkIndex(index, engine->scoretips().sets.size(), u"systemDefineScoretip"))
        return;
    ScoretipSet& set = engine->scoretips().sets[static_cast<size_t>(index)];
    // The set's old contents are released through clearSet before it is refilled, so defining the
    // same index twice does not stack tips.
    engine->scoretips().clearSet(set, engine->effectManager());
    const char16_t* native = u"systemDefineScoretip";
    const NativeOptions options(native, definition);
    // For example, a count of -3 becomes 0, and anything above kMaxTableCount becomes
    // kMaxTableCount.
    set.count = std::min(std::max(options.getInt(u"count", 0), 0), kMaxTableCount);
    const ScriptObject notify = options.get(u"notifyPlayers");
    if (notify.getType() == OT_ARRAY) {
        // notifyPlayers is a flat array read two entries at a time, and a trailing odd entry is
        // dropped. For example, 5 entries give 2 pairs. A missing entry reads as -1 for the first
        // of a pair and 0 for the second.
        const int32_t pairs = std::min(notify.size() / 2, kMaxTableCount);
        for (int32_t i = 0; i < pairs; ++i)
            set.notify.push_back({notify.getIntAtOr(2 * i, -1), notify.getIntAtOr(2 * i + 1, 0)});
    }
    const NativeOptions step0(native, options.get(u"step0"));
    set.step0Span = step0.getInt(u"span", 0);
    set.step0Speed = step0.getFloat(u"speed", 0.0f);
    set.yMin = step0.getFloat(u"yMin", 0.0f);
    // The range is stored as a width: yMin 2 and yMax 5 give yRange 3. A step table that is left
    // out gives 0 for all of its numbers.
    set.yRange = step0.getFloat(u"yMax", 0.0f) - set.yMin;
    set.step1Span = NativeOptions(native, options.get(u"step1")).getInt(u"span", 0);
    set.step2Speed = NativeOptions(native, options.get(u"step2")).getFloat(u"speed", 0.0f);
    const char16_t* geometry = options.getString(u"geometryName", nullptr);
    // The system directory from setup and geometryName are joined, with either one taken as empty
    // when it is missing.
    const std::u16string path =
        std::u16string(engine->setup().system ? engine->setup().system : u"") +
        (geometry ? geometry : u"");
    // Only the first tip of the whole set loads the geometry from the path. Every later tip, in
    // every list of set.tips, is assigned from that first object, so the file is read once per
    // definition.
    const Da3dObject* first = nullptr;
    for (std::vector<Scoretip>& tips : set.tips) {
        // Each list is resized to the clamped count, so a count of 0 loads nothing.
        tips.resize(static_cast<size_t>(set.count));
        for (Scoretip& tip : tips) {
            if (first) {
                Da3dObject::assign(*first, tip.object);
            } else {
                Da3dObject::load(path.c_str(), tip.object, *engine->system(), L3D_SEGROUPLIST{});
                first = &tip.object;
            }
            // Only a tip whose object got an instance starts the "normal" animation.
            if (tip.object.instance)
                tip.object.instance->SetCurrentAnim(tip.object.instance->CreateAnim("normal"), 1);
        }
    }
}

void systemSetParameterCount(HSQUIRRELVM vm, int32_t count) {
    // The count is bounded by boundedCount, which reports under this native's name, before it
    // reaches growTo.
    if (Engine* engine = callingKelEngine(vm))
        growTo(engine->systemParameters(), boundedCount(count, u"systemSetParameterCount"));
}

void systemSetParameterDefine(HSQUIRRELVM vm, int32_t index, int32_t min, int32_t max,
                              int32_t flag) {
    Engine* engine = callingKelEngine(vm);
    // The index must be below the count set through systemSetParameterCount.
    if (engine && checkIndex(index, engine->systemParameters().size(), u"systemSetParameterDefine"))
        engine->systemParameters()[static_cast<size_t>(index)].define(min, max, flag);
}

void playerSetParameterCount(HSQUIRRELVM vm, int32_t count) {
    if (Engine* engine = callingKelEngine(vm))
        growTo(engine->playerParameterDefinitions(),
               boundedCount(count, u"playerSetParameterCount"));
}

void playerSetParameterDefine(HSQUIRRELVM vm, int32_t index, int32_t initial, int32_t min,
                              int32_t max, int32_t flag) {
    Engine* engine = callingKelEngine(vm);
    // The whole definition at the index is replaced: initial, min, max and flag together.
    if (engine &&
        checkIndex(index, engine->playerParameterDefinitions().size(), u"playerSetParameterDefine"))
        engine->playerParameterDefinitions()[static_cast<size_t>(index)] =
            ParameterDefinition{initial, min, max, flag};
}

}  // namespace

void registerGlobalNatives(const ScriptObject& table) {
    // This adds the older sprite layer's natives. The next line's leading :: calls the script
    // engines' global registerGlobalNatives, not this function in kel.
    registerSpriteRectNatives(table);
    ::registerGlobalNatives(table);
    registerSwitchNatives(table);
    // systemRequestExit, systemResetFrameController and systemClearRuntimeResources are shared
    // global functions exposed under "system" names.
    table.addFunction(u"systemRequestExit", &::engineRequestExit)
        .addFunction(u"systemIsTaskEnable", &systemIsTaskEnable)
        .addFunction(u"systemSetTaskEnable", &systemSetTaskEnable)
        .addFunction(u"systemSetDrawTypeNormal", &systemSetDrawTypeNormal)
        .addFunction(u"systemResetFrameController", &::engineResetFrameController)
        .addFunction(u"systemClearRuntimeResources", &::systemClearRuntimeResources)
        .addFunction(u"systemSetScoretipDefineCount", &systemSetScoretipDefineCount)
        .addFunction(u"systemDefineScoretip", &systemDefineScoretip)
        .addFunction(u"systemSetParameterCount", &systemSetParameterCount)
        .addFunction(u"systemSetParameterDefine", &systemSetParameterDefine)
        .addFunction(u"playerSetParameterCount", &playerSetParameterCount)
        .addFunction(u"playerSetParameterDefine", &playerSetParameterDefine)
        .addFunction(u"playerGetParameterValue", &playerGetParameterValue)
        .addFunction(u"inputCustomize", &::inputCustomize)
        .addFunction(u"systemIsInputPressed", &systemIsInputPressed)
        .addFunction(u"ctrlGetEvent", &ctrlGetEvent);
    // The sprite layer's creation natives are added after the input block, and the music natives
    // come last.
    registerSpriteRectLayerCreateNatives(table);
    table.addFunction(u"bgmStop", &::bgmStop).addFunction(u"bgmFadeout", &::bgmFadeout);
}

}  // namespace kel
