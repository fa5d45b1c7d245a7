// The stage context, where the stage script runs: start places, boxes, light, fog, the blob
// shadow and the players' names.
#include "engine/action/natives/native_support.h"
#include "engine/action/stage.h"
#include "engine/script/native_args.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/shared_natives.h"
#include "engine/simulation/angles.h"
#include "engine/system/system.h"
#include "sound/BgmPlayer.h"

namespace kel {

namespace {

// The calling stage: the engine's stage (held before its script starts).
Stage* stageOf(HSQUIRRELVM vm) {
    // Only a script owned by the engine's stage itself gets the stage; a call from any other owner
    // gets null, and every setter below then does nothing without a report.
    Engine* engine = callingKelEngine(vm);
    void* owner = callingOwner(vm);
    return engine && owner && owner == engine->stage() ? engine->stage() : nullptr;
}

// vec3Arg reads and reports under the native's name; the result is converted to the fixed-point
// units that stage boxes hold.
FixedVec3 fixedArg(const char16_t* native, const ScriptObject& value) {
    const Vec3 v = vec3Arg(native, value);
    FixedVec3 fixed;
    fixed.setFromFloat(LVec{v.x, v.y, v.z});
    return fixed;
}

// The corners are stored as given; a min above a max is not swapped.
Box boxArg(const char16_t* native, const ScriptObject& min, const ScriptObject& max) {
    const FixedVec3 low = fixedArg(native, min);
    return Box{low, fixedArg(native, max)};
}

// The slot is checked against kPlayerSlots before indexing playerStart; each coordinate is
// converted to fixed point separately.
void stageSetPlayerStartPos(HSQUIRRELVM vm, int32_t slot, float x, float y, float z) {
    Stage* stage = stageOf(vm);
    if (stage && checkIndex(slot, kPlayerSlots, u"stageSetPlayerStartPos"))
        stage->playerStart[slot] = FixedVec3{toFixed(x), toFixed(y), toFixed(z)};
}

void stageSetPlayerStartRot(HSQUIRRELVM vm, int32_t slot, float degrees) {
    Stage* stage = stageOf(vm);
    if (stage && checkIndex(slot, kPlayerSlots, u"stageSetPlayerStartRot"))
        stage->playerStartAngle[slot] = degreesToAngle(degrees);
}

void stageSetCollMove(HSQUIRRELVM vm, ScriptObject min, ScriptObject max) {
    // The box is read before the stage is found, so a bad vector is reported even when the caller
    // is not the stage.
    const Box box = boxArg(u"stageSetCollMove", min, max);
    if (Stage* stage = stageOf(vm)) stage->moveBox = box;
}

void stageSetCollBullet(HSQUIRRELVM vm, ScriptObject min, ScriptObject max) {
    const Box box = boxArg(u"stageSetCollBullet", min, max);
    if (Stage* stage = stageOf(vm)) stage->bulletBox = box;
}

void stageSetLightPos(HSQUIRRELVM vm, float x, float y, float z) {
    // Stored as given, with no normalising, in lightDirection.
    if (Stage* stage = stageOf(vm)) {
        stage->lightDirection[0] = x;
        stage->lightDirection[1] = y;
        stage->lightDirection[2] = z;
    }
}

void stageSetLightColor(HSQUIRRELVM vm, float red, float green, float blue) {
    // The light colour is stored with alpha 0, while ambient and fog colours get 1.0.
    if (Stage* stage = stageOf(vm)) stage->lightColor = Color{red, green, blue, 0.0f};
}

void stageSetLightAmbient(HSQUIRRELVM vm, float red, float green, float blue) {
    if (Stage* stage = stageOf(vm)) stage->ambientColor = Color{red, green, blue, 1.0f};
}

// Turns fog on as well as setting its distances; stageSetFogDisable later turns it off and keeps
// the distances and colour.
void stageSetFogLinear(HSQUIRRELVM vm, float nearDistance, float farDistance) {
    if (Stage* stage = stageOf(vm)) {
        stage->fog.enabled = true;
        stage->fog.nearDistance = nearDistance;
        stage->fog.farDistance = farDistance;
    }
}

void stageSetFogDisable(HSQUIRRELVM vm) {
    if (Stage* stage = stageOf(vm)) stage->fog.enabled = false;
}

void stageSetFogColor(HSQUIRRELVM vm, float red, float green, float blue) {
    if (Stage* stage = stageOf(vm)) stage->fog.color = Color{red, green, blue, 1.0f};
}

// Every value is read before the shadow changes, so that a wrong one leaves it as it was.
void stageSetShadow(HSQUIRRELVM vm, ScriptObject table) {
    Stage* stage = stageOf(vm);
    if (!stage) return;
    const NativeOptions options(u"stageSetShadow", table);
    // With no "texName" the default is empty, and the texture step below is skipped.
    const char16_t* texture = options.getString(u"texName", u"");
    const float texLeft = options.getFloat(u"texLeft", 0.0f);
    const float texTop = options.getFloat(u"texTop", 0.0f);
    const float texRight = options.getFloat(u"texRight", 1.0f);
    const float texBottom = options.getFloat(u"texBottom", 1.0f);
    // Missing colour keys default to 1.0, so an empty table gives opaque white.
    const Color color{options.getFloat(u"colRed", 1.0f), options.getFloat(u"colGreen", 1.0f),
                      options.getFloat(u"colBlue", 1.0f), options.getFloat(u"colAlpha", 1.0f)};
    Shadow& shadow = stage->shadow;
    shadow.offset = options.getFloat(u"offset", 0.0f);
    shadow.scaleBase = options.getFloat(u"scaleBase", 1.0f);
    shadow.scaleRate = options.getFloat(u"scaleRate", 0.0f);
    shadow.scaleCut = options.getFloat(u"scaleCut", 1.0f);
    // The four floats are packed into one ARGB value for the shadow.
    shadow.color = packArgb(color);
    // Only a non-empty name loads a texture and changes the texture rectangle; otherwise the
    // previous texture and rectangle stay.
    if (texture[0]) {
        Da3dObject::loadTexture(stage->directory(), texture, shadow.texture,
                                *stage->engine()->system(), 0);
        shadow.texLeft = texLeft;
        shadow.texTop = texTop;
        shadow.texRight = texRight;
        shadow.texBottom = texBottom;
    }
}

// The stage's music: the files are taken from the stage directory.
void bgmPlay(HSQUIRRELVM vm, const char16_t* intro, const char16_t* loop, bool loopFlag) {
    Stage* stage = stageOf(vm);
    if (!stage) return;
    // A null stage directory is passed on as an empty string; nothing plays when the system has no
    // BGM player.
    if (BgmPlayer* player = stage->engine()->system()->bgmPlayer())
        player->playIntroLoop(stage->directory() ? stage->directory() : u"", intro, loop, loopFlag);
}

// The names come from the engine's setup rather than from loaded players, and a bad slot is
// reported under the script name "playerGetName".
const char16_t* stagePlayerGetName(HSQUIRRELVM vm, int32_t slot) {
    Stage* stage = stageOf(vm);
    if (!stage || !checkIndex(slot, kPlayerSlots, u"playerGetName")) return nullptr;
    return stage->engine()->setup().players[slot];
}

}  // namespace

// bgmStop is the shared global native; the other entries are this file's own.
void registerStageNatives(const ScriptObject& table) {
    table.addFunction(u"stageSetPlayerStartPos", &stageSetPlayerStartPos)
        .addFunction(u"stageSetPlayerStartRot", &stageSetPlayerStartRot)
        .addFunction(u"stageSetCollMove", &stageSetCollMove)
        .addFunction(u"stageSetCollBullet", &stageSetCollBullet)
        .addFunction(u"stageSetLightPos", &stageSetLightPos)
        .addFunction(u"stageSetLightColor", &stageSetLightColor)
        .addFunction(u"stageSetLightAmbient", &stageSetLightAmbient)
        .addFunction(u"stageSetFogLinear", &stageSetFogLinear)
        .addFunction(u"stageSetFogDisable", &stageSetFogDisable)
        .addFunction(u"stageSetFogColor", &stageSetFogColor)
        .addFunction(u"stageSetShadow", &stageSetShadow)
        .addFunction(u"bgmPlay", &bgmPlay)
        .addFunction(u"bgmStop", &::bgmStop)
        .addFunction(u"playerGetName", &stagePlayerGetName);
}

}  // namespace kel
