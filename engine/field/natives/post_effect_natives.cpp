// The post-effect requests of the field engine's scripts: an option table becomes the request
// record of one of nine kinds, queued on the engine's screen post effects; two natives take
// requests out again, and one the map's water surface. Without post effects every native
// answers 0 and does nothing.
#include <algorithm>

#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/field/resources/post_effect_ids.h"
#include "engine/screen_post_effect.h"
#include "engine/script/script_native.h"
#include "framework/core/format.h"

namespace vor {

namespace {

// Reads the table by slot names; a missing slot is 0 and a missing name the empty string.
class RequestTable {
public:
    // Holds references only; it is built as a temporary in systemRegistPostEffect and used just
    // while queueRequest runs.
    RequestTable(const Engine& engine, const ScriptObject& table)
        : engine_(engine), table_(table) {}

    // Looks up by slot name, and 0 when the slot is missing.
    float number(const char16_t* name) const {
        return table_.hasSlot(name) ? table_.getFloat(name) : 0.0f;
    }
    // The key overloads go through the engine's key tables and default to 0 when the key is
    // absent.
    float number(EngineKey key) const { return table_.getFloatByKey(engine_.key(key), 0.0f); }
    float number(FieldKey key) const { return table_.getFloatByKey(engine_.keys()[key], 0.0f); }
    int32_t integer(FieldKey key) const { return table_.getIntByKey(engine_.keys()[key], 0); }
    // "gaussLevel<i>" and "alpha<i>" for i = 0 to 3.
    void levels(POSTEFFECT_LEVEL (&out)[4]) const {
        // Builds names such as "gaussLevel2" and "alpha2"; a missing level is 0, and the level is
        // read as an int and cast to unsigned.
        for (uint32_t i = 0; i < 4; ++i) {
            char16_t name[32];
            pelSprintf(name, 32, u"gaussLevel%u", i);
            out[i].level = static_cast<uint32_t>(table_.hasSlot(name) ? table_.getInt(name) : 0);
            pelSprintf(name, 32, u"alpha%u", i);
            out[i].alpha = number(name);
        }
    }
    // The noise texture name, cut to 31 characters.
    void name(const char16_t* slot, char16_t (&out)[32]) const {
        // Copies at most 31 characters and terminates, so a 40-character name keeps its first 31
        // with out[31] = 0; null text gives the empty string.
        const char16_t* text = table_.getString(slot);
        size_t length = 0;
        while (text && text[length] && length < 31) ++length;
        std::copy(text, text + length, out);
        out[length] = 0;
    }

private:
    const Engine& engine_;
    const ScriptObject& table_;
};

// Components in the order red, green, blue, alpha, read through the engine keys.
POSTEFFECT_COLOR_PARAMS colour(const RequestTable& t) {
    return {t.number(EngineKey::Red), t.number(EngineKey::Green), t.number(EngineKey::Blue),
            t.number(EngineKey::Alpha)};
}

// Two noise layers, i = 0 and 1, each read from slots such as "sizeX0" and "speedY1", with names
// from "noiseName0" and "noiseName1".
POSTEFFECT_WATER_PARAMS doubleNoiseParams(const RequestTable& t) {
    POSTEFFECT_WATER_PARAMS p{};
    p.redPowerX = t.number(u"powerRedX");
    p.redPowerY = t.number(u"powerRedY");
    p.greenPowerX = t.number(u"powerGreenX");
    p.greenPowerY = t.number(u"powerGreenY");
    p.bluePowerX = t.number(u"powerBlueX");
    p.bluePowerY = t.number(u"powerBlueY");
    p.brightMin = t.number(u"brightMin");
    p.brightMax = t.number(u"brightMax");
    const char16_t* names[2] = {u"noiseName0", u"noiseName1"};
    for (uint32_t i = 0; i < 2; ++i) {
        char16_t slot[16];
        POSTEFFECT_WATER_PARAMS::Noise& noise = p.noise[i];
        t.name(names[i], noise.name);
        pelSprintf(slot, 16, u"sizeX%u", i);
        noise.sizeX = t.number(slot);
        pelSprintf(slot, 16, u"sizeY%u", i);
        noise.sizeY = t.number(slot);
        pelSprintf(slot, 16, u"speedX%u", i);
        noise.speedX = t.number(slot);
        pelSprintf(slot, 16, u"speedY%u", i);
        noise.speedY = t.number(slot);
    }
    return p;
}

// Kinds 1 to 9 each fill their own parameter record and pass it to the matching add call; the
// request that call returns goes back to the caller. Any other kind gives null.
POSTEFFECT_REQUEST* queueRequest(PostEffect& effect, int32_t kind, const RequestTable& t) {
    switch (kind) {
    case 1: {
        POSTEFFECT_BRIGHT_PARAMS p{t.number(u"bright"), {}};
        t.levels(p.levels);
        return effect.addBrightRequest(p);
    }
    case 2: {
        POSTEFFECT_BIAS_PARAMS p{};
        t.levels(p.levels);
        p.bias = t.number(u"bias");
        return effect.addBiasRequest(p);
    }
    case 3:
        return effect.addOverlayRequest(colour(t));
    case 4:
        return effect.addSoftlightRequest(colour(t));
    case 5:
        return effect.addHardlightRequest(colour(t));
    case 6:
        // Zoom blur reads its centre, range, bias and power as floats and its three frame values
        // as ints, all through field keys.
        return effect.addZoomBlurRequest(
            {t.number(FieldKey::CenterX), t.number(FieldKey::CenterY),
             t.number(FieldKey::CenterRange), t.number(FieldKey::CenterBias),
             t.number(FieldKey::Power), t.integer(FieldKey::FrameStart),
             t.integer(FieldKey::FrameEnd), t.integer(FieldKey::FrameDead)});
    case 7: {
        POSTEFFECT_SHIMMER_PARAMS p{};
        t.name(u"noiseName", p.name);
        p.sizeX = t.number(u"sizeX");
        p.sizeY = t.number(u"sizeY");
        p.powerX = t.number(u"powerX");
        p.powerY = t.number(u"powerY");
        p.speedX = t.number(u"speedX");
        p.speedY = t.number(u"speedY");
        p.alpha = t.number(EngineKey::Alpha);
        return effect.addShimmerRequest(p);
    }
    case 8:
        return effect.addDoubleNoiseRequest(doubleNoiseParams(t));
    case 9: {
        POSTEFFECT_LEVEL_PARAMS p{};
        t.levels(p.levels);
        return effect.addAlphaBloomRequest(p);
    }
    default:
        return nullptr;
    }
}

// The kind is range-checked before queueRequest. The answer is 0 when there are no post effects,
// the kind is bad, or the add returned null; otherwise it is an issued id. issue's second argument
// is true only for kinds 6 and 7.
int32_t systemRegistPostEffect(HSQUIRRELVM vm, int32_t kind, ScriptObject table) {
    Engine* engine = callingFieldEngine(vm);
    PostEffect* effect = engine ? screenEffectsOf(*engine) : nullptr;
    if (!effect || kind < 1 || kind > 9) return 0;
    POSTEFFECT_REQUEST* request = queueRequest(*effect, kind, RequestTable(*engine, table));
    if (!request) return 0;
    return static_cast<int32_t>(engine->postEffectIds().issue(request, kind == 6 || kind == 7));
}

// An id of a request that is gone (removed, finished or cleared) changes nothing.
void systemClearPostEffect(HSQUIRRELVM vm, int32_t id) {
    Engine* engine = callingFieldEngine(vm);
    PostEffect* effect = engine ? screenEffectsOf(*engine) : nullptr;
    if (!effect) return;
    PostEffectIds& ids = engine->postEffectIds();
    // The id is cast to unsigned, and forget runs even when no request is found, so a stale id is
    // simply dropped.
    const uint32_t key = static_cast<uint32_t>(id);
    if (POSTEFFECT_REQUEST* request = ids.request(key)) effect->removeRequest(request);
    ids.forget(key);
}

// Clears the queue and all issued ids together, so no id is left pointing at a cleared request.
void systemClearPostEffectAll(HSQUIRRELVM vm) {
    Engine* engine = callingFieldEngine(vm);
    PostEffect* effect = engine ? screenEffectsOf(*engine) : nullptr;
    if (!effect) return;
    effect->clearQueue();
    engine->postEffectIds().clear();
}

// The water surface the map's water layer made goes; the map then draws no post-effect water.
void systemClearPostEffectWater(HSQUIRRELVM vm) {
    // Needs both post effects and a built world; otherwise nothing is freed.
    Engine* engine = callingFieldEngine(vm);
    if (!engine || !screenEffectsOf(*engine) || !engine->world()) return;
    engine->world()->map->freeWaterSurface();
}

}  // namespace

// Binds the four post-effect natives to their script names in the system table.
void registerPostEffectNatives(const ScriptObject& table) {
    table.addFunction(u"systemClearPostEffect", &systemClearPostEffect)
        .addFunction(u"systemClearPostEffectAll", &systemClearPostEffectAll)
        .addFunction(u"systemClearPostEffectWater", &systemClearPostEffectWater)
        .addFunction(u"systemRegistPostEffect", &systemRegistPostEffect);
}

}  // namespace vor
