// The common context, the delegate of every other one: byte buffers, random numbers, the
// "systemCommon" sound effects and the engine's system parameters.
#include "engine/action/natives/native_support.h"
#include "engine/script/bin_buffer.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/shared_natives.h"
#include "engine/system/system.h"
#include "render3d/L3DRenderer.h"
#include "sound/LSeManager.h"

namespace kel {

namespace {

void commonReload(int32_t) {}

// Nothing plays when no action engine is calling, the row is negative or the engine has no
// systemCommon sound set. The negative test comes before the cast to uint32_t, so a row of -1
// returns here rather than reaching Play as 4294967295.
void systemPlaySe(HSQUIRRELVM vm, int32_t row) {
    Engine* engine = callingKelEngine(vm);
    if (!engine || row < 0 || !engine->systemCommonSe()) return;
    const mirel::rcptr<L3DRenderer>& renderer = engine->system()->renderer();
    // The renderer or its sound manager may be absent, and then the call is silently dropped. Play
    // gets the sound set and the row, with both remaining arguments null.
    if (renderer && renderer->seManager)
        renderer->seManager->Play(engine->systemCommonSe(), static_cast<uint32_t>(row), nullptr,
                                  nullptr);
}

int32_t systemGetParameterValue(HSQUIRRELVM vm, int32_t index) {
    Engine* engine = callingKelEngine(vm);
    // An index outside the system parameter list is reported by checkIndex under this native's
    // name. A missing engine and a bad index both give 0, the same as a stored value of 0.
    if (!engine ||
        !checkIndex(index, engine->systemParameters().size(), u"systemGetParameterValue"))
        return 0;
    return engine->systemParameters()[static_cast<size_t>(index)].value;
}

void systemSetParameterValue(HSQUIRRELVM vm, int32_t index, int32_t value) {
    Engine* engine = callingKelEngine(vm);
    if (!engine ||
        !checkIndex(index, engine->systemParameters().size(), u"systemSetParameterValue"))
        return;
    // The write goes through setValue, while systemGetParameterValue reads the value field
    // directly.
    engine->systemParameters()[static_cast<size_t>(index)].setValue(value);
}

}  // namespace

void registerCommonNatives(const ScriptObject& table) {
    // The byte buffer natives go in first, then this context's own. The two random natives are the
    // engine's shared ones, exposed under "common" names.
    registerBinaryNatives(table);
    table.addFunction(u"commonReload", &commonReload)
        .addFunction(u"commonGetRandomValue", &engineGetRandomValue)
        .addFunction(u"commonGetRandomRange", &engineGetRandomRange)
        .addFunction(u"systemPlaySe", &systemPlaySe)
        .addFunction(u"systemGetParameterValue", &systemGetParameterValue)
        .addFunction(u"systemSetParameterValue", &systemSetParameterValue);
}

}  // namespace kel
