// The guide context, where the 2D overlay is drawn: the older sprite layer's natives on the
// guide's own layer, the draw layout, world points on the screen through a slot's camera, the
// frame rate, the network state, the players' names and parameters, images from the system,
// stage and player directories, controller queries and music.
#include "engine/action/camera.h"
#include "engine/action/guide.h"
#include "engine/action/natives/native_support.h"
#include "engine/action/natives/slot_natives.h"
#include "engine/script/native_args.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/shared_natives.h"
#include "engine/system/system.h"
#include "net/net.h"

namespace kel {

namespace {

// The controller kind of a ControllerInput, which reads a device.
constexpr uint32_t kDeviceKind = 2;

// The guide of the running task: the engine's general guide or one of its target guides.
Guide* callingGuide(HSQUIRRELVM vm) {
    // The owner is compared by address with the general guide and then with each slot's target
    // guide, never cast. A task of any other kind, or a non-engine caller, gives null.
    Engine* engine = callingKelEngine(vm);
    void* owner = callingOwner(vm);
    if (!engine || !owner) return nullptr;
    if (engine->generalGuide() == owner) return engine->generalGuide();
    for (int32_t i = 0; i < kPlayerSlots; ++i)
        if (engine->targetGuide(i) == owner) return engine->targetGuide(i);
    return nullptr;
}

int32_t guideGetTarget(HSQUIRRELVM vm) {
    const Guide* guide = callingGuide(vm);
    // kNoSlot is returned when the caller is not one of the engine's guides.
    return guide ? guide->target() : kNoSlot;
}

int32_t guideGetDrawType(HSQUIRRELVM vm) {
    const Engine* engine = callingKelEngine(vm);
    return engine ? engine->drawMode() : 0;
}

int32_t guideGetDrawTarget(HSQUIRRELVM vm, int32_t view) {
    const Engine* engine = callingKelEngine(vm);
    // The view must be below kPlayerSlots. A bad view or a missing engine gives kNoSlot.
    if (!engine || !checkIndex(view, kPlayerSlots, u"guideGetDrawTarget")) return kNoSlot;
    return engine->drawTargetIndex(view);
}

// The point through the slot camera's view and projection, divided by w.
ScriptObject guideGetScreenPos(HSQUIRRELVM vm, int32_t slot, ScriptObject position) {
    Engine* engine = callingKelEngine(vm);
    // The position is read before the engine and slot are checked, so a malformed vector is
    // reported even when no camera is found.
    const Vec3 point = vec3Arg(u"guideGetScreenPos", position);
    Camera* camera = engine && checkIndex(slot, kPlayerSlots, u"guideGetScreenPos")
                         ? engine->camera(slot)
                         : nullptr;
    // Null comes back for a slot out of range, for a slot with no camera, or when no engine is
    // calling.
    if (!camera) return ScriptObject::makeNull(vm);
    LVec screen;
    // The view matrix is placed first in the product, so the point passes through the view before
    // the projection.
    LMat::TransformCoord({point.x, point.y, point.z}, camera->view() * camera->projection(),
                         screen);
    return makeVec3(vm, screen.x, screen.y, screen.z);
}

int32_t systemGetCurrentFps(HSQUIRRELVM vm) {
    const Engine* engine = callingKelEngine(vm);
    // The pacer's step count over the last second is truncated to int32_t. It is 0 without an
    // engine.
    return engine ? static_cast<int32_t>(engine->pacer().stepsLastSecond()) : 0;
}

Net* session(HSQUIRRELVM vm) {
    const Engine* engine = callingKelEngine(vm);
    // The Net comes from the engine's System and may be null, and every network native below then
    // reports 0.
    return engine ? engine->system()->net() : nullptr;
}

// This machine's own connect state.
int32_t systemGetNetSyncConnect(HSQUIRRELVM vm) {
    Net* net = session(vm);
    // Only the local player's entry is read, found through getLocalPlayerIndex.
    return net ? net->getPlayerConnect(net->getLocalPlayerIndex()) : 0;
}

int32_t systemGetNetSyncDelay(HSQUIRRELVM vm) {
    Net* net = session(vm);
    // The session's input delay is narrowed to int32_t.
    return net ? static_cast<int32_t>(net->getInputDelay()) : 0;
}

// Only min and max of the definition are returned, as a table. Null comes back for an index
// outside playerSetParameterCount's count.
ScriptObject playerGetParameterRange(HSQUIRRELVM vm, int32_t index) {
    Engine* engine = callingKelEngine(vm);
    if (!engine ||
        !checkIndex(index, engine->playerParameterDefinitions().size(), u"playerGetParameterRange"))
        return ScriptObject::makeNull(vm);
    const ParameterDefinition& definition =
        engine->playerParameterDefinitions()[static_cast<size_t>(index)];
    const ScriptObject range = ScriptObject::newTable(vm);
    range.setInt(u"min", definition.min);
    range.setInt(u"max", definition.max);
    return range;
}

// Images of the guide's layer from the engine's directories.
void* imageFrom(HSQUIRRELVM vm, const char16_t* directory, const char16_t* name) {
    // A null directory becomes an empty string, so the name is passed on without a prefix.
    return spriteRectCreateImageIn(vm, directory ? directory : u"", name);
}

void* spriteCreateSystemImage(HSQUIRRELVM vm, const char16_t* name) {
    const Engine* engine = callingKelEngine(vm);
    // The directory is setup's system entry, so these images are found beside the system files.
    return engine ? imageFrom(vm, engine->setup().system, name) : nullptr;
}

void* spriteCreateStageImage(HSQUIRRELVM vm, const char16_t* name) {
    const Engine* engine = callingKelEngine(vm);
    // The directory is setup's stage entry.
    return engine ? imageFrom(vm, engine->setup().stage, name) : nullptr;
}

void* spriteCreatePlayerImage(HSQUIRRELVM vm, int32_t slot, const char16_t* name) {
    Engine* engine = callingKelEngine(vm);
    // A slot other than 0 or 1 is reported. An empty slot gives a null image without a report.
    const Player* player = engine ? slotPlayer(*engine, slot, u"spriteCreatePlayerImage") : nullptr;
    return player ? imageFrom(vm, player->directory(), name) : nullptr;
}

bool ctrlIsDevice(HSQUIRRELVM vm, int32_t slot) {
    Engine* engine = callingKelEngine(vm);
    const Player* player = engine ? slotPlayer(*engine, slot, u"ctrlIsDevice") : nullptr;
    // True only for a player whose controller's kind equals kDeviceKind. An empty or invalid slot
    // gives false.
    return player && player->controller()->getKind() == kDeviceKind;
}

}  // namespace

void registerGuideNatives(const ScriptObject& table) {
    // The sprite layer natives here act on the guide's own layer. The blank creation natives are
    // added between the two blocks of this context's natives.
    registerSpriteRectNatives(table);
    table.addFunction(u"guideGetTarget", &guideGetTarget)
        .addFunction(u"guideGetDrawType", &guideGetDrawType)
        .addFunction(u"guideGetDrawTarget", &guideGetDrawTarget)
        .addFunction(u"guideGetScreenPos", &guideGetScreenPos)
        .addFunction(u"systemGetCurrentFps", &systemGetCurrentFps)
        .addFunction(u"systemIsNetSync", &::globalIsNetSync)
        .addFunction(u"systemGetNetSyncConnect", &systemGetNetSyncConnect)
        .addFunction(u"systemGetNetSyncDelay", &systemGetNetSyncDelay)
        .addFunction(u"playerGetName", &playerGetName)
        .addFunction(u"playerGetParameterValue", &playerGetParameterValue)
        .addFunction(u"playerGetParameterRate", &playerGetParameterRate)
        .addFunction(u"playerGetParameterRange", &playerGetParameterRange)
        .addFunction(u"playerGetDamageTarget", &playerGetDamageTarget)
        .addFunction(u"spriteCreateSystemImage", &spriteCreateSystemImage)
        .addFunction(u"spriteCreateStageImage", &spriteCreateStageImage)
        .addFunction(u"spriteCreatePlayerImage", &spriteCreatePlayerImage);
    registerSpriteRectBlankCreateNatives(table);
    table.addFunction(u"ctrlIsDevice", &ctrlIsDevice)
        .addFunction(u"ctrlGetEvent", &ctrlGetEvent)
        .addFunction(u"bgmSetVolume", &::bgmSetVolume)
        .addFunction(u"bgmFadeout", &::bgmFadeout)
        .addFunction(u"bgmPlaySound", &::bgmPlaySound);
}

}  // namespace kel
