/*
 * Writes effect definition files and effect data files through a ScrambledFieldWriter: every field
 * is passed to it in file order, and data() returns the bytes. The definition file holds a header,
 * image options as single bytes, image definitions and models with their vertices and indices. The
 * data file holds a header and roots, each with flags, a root part and counted further parts. Each
 * part lists timed events whose parameter words are written in a per-kind order that can
 * interleave them, and the data version picks the trail layout.
 */
#include "tools/writers/effect_writers.h"

#include <cstring>
#include <vector>

#include "effects/events/effect_events.h"
#include "tools/writers/scrambled_fields.h"

namespace tools::writers {

namespace {

using WordOrder = std::vector<int>;

// The words a kind stores, in the order the file holds them.
WordOrder fileOrder(uint32_t kind, uint32_t version) {
    // Returns indices into event.words. The random kinds alternate the two halves: {0, 4, 1, 5, 2,
    // 6, 3, 7} writes words 0 to 3 interleaved with words 4 to 7, and the RandomEvery variants
    // append their extra trailing words after the pairs.
    switch (kind) {
    case L3DEffectEventJump:
    case L3DEffectEventSound:
    case L3DEffectEventScaleUniformRandom:
    case L3DEffectEventScaleUniformVelocityRandom:
        return {0, 1};
    case L3DEffectEventSpawn:
        return {0};
    case L3DEffectEventImage:
    case L3DEffectEventPosition:
    case L3DEffectEventPositionVelocity:
    case L3DEffectEventScale:
    case L3DEffectEventScaleVelocity:
    case L3DEffectEventScaleUniformRandomEvery:
    case L3DEffectEventPositionAlong:
    case L3DEffectEventVelocityAlong:
        return {0, 1, 2};
    case L3DEffectEventImageSequence:
    case L3DEffectEventImageRandomEvery:
        return {0, 1, 2, 3, 4};
    case L3DEffectEventImageRandom:
    case L3DEffectEventColour:
    case L3DEffectEventColourVelocity:
    case L3DEffectEventTurn:
    case L3DEffectEventAngularVelocity:
        return {0, 1, 2, 3};
    case L3DEffectEventColourRandomEvery:
        return {0, 4, 1, 5, 2, 6, 3, 7, 8};
    case L3DEffectEventColourRandom:
    case L3DEffectEventColourVelocityRandom:
        return {0, 4, 1, 5, 2, 6, 3, 7};
    case L3DEffectEventPositionRandomEvery:
    case L3DEffectEventScaleRandomEvery:
    case L3DEffectEventStepAlongRandomEvery:
        return {0, 3, 1, 4, 2, 5, 6};
    case L3DEffectEventPositionRandom:
    case L3DEffectEventScaleRandom:
    case L3DEffectEventPositionVelocityRandom:
    case L3DEffectEventScaleVelocityRandom:
    case L3DEffectEventPositionAlongRandom:
    case L3DEffectEventVelocityAlongRandom:
        return {0, 3, 1, 4, 2, 5};
    case L3DEffectEventTurnRandomEvery:
        return {0, 3, 1, 4, 2, 5, 6, 7, 8};
    case L3DEffectEventTurnRandom:
    case L3DEffectEventAngularVelocityRandom:
        return {0, 3, 1, 4, 2, 5, 6, 7};
    case L3DEffectEventScaleXYRandomEvery:
        return {0, 2, 1, 3, 4};
    case L3DEffectEventScaleXYRandom:
    case L3DEffectEventScaleXYVelocityRandom:
        return {0, 2, 1, 3};
    case L3DEffectEventTrail:
        // From version 6 on, a trail stores a third word.
        if (version >= 6) return {0, 1, 2};
        return {0, 1};
    // A kind listed here writes only its time and kind words.
    default:  // the kinds without parameters, and kinds past the table
        return {};
    }
}

// Writes the part flags and event count, then per event its time, its kind and the parameter words
// in fileOrder. version is passed through only for the trail layout.
void writePart(ScrambledFieldWriter& out, const EffectPart& part, uint32_t version) {
    out.u32(part.flags);
    out.u32(static_cast<uint32_t>(part.events.size()));
    for (const EffectEvent& event : part.events) {
        out.u32(static_cast<uint32_t>(event.time));
        out.u32(event.kind);
        for (int word : fileOrder(event.kind, version)) out.u32(event.words[word]);
    }
}

}  // namespace

// Gives a float's raw IEEE-754 bits for storing in a u32 word; for example, 1.0f becomes
// 0x3F800000.
uint32_t effectFloatWord(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Each list count is written just before its items. Image options go out as single bytes, and
// every other field as a 32-bit word or float.
std::string effectDefinitionFile(const EffectDefinition& definition) {
    ScrambledFieldWriter out;
    out.u32(definition.magic);
    out.u32(definition.version);
    out.u32(static_cast<uint32_t>(definition.imageOptions.size()));
    for (uint8_t option : definition.imageOptions) out.u8(option);
    out.u32(static_cast<uint32_t>(definition.imageDefs.size()));
    for (const EffectImageDef& def : definition.imageDefs) {
        out.u32(def.image);
        out.f32(def.left);
        out.f32(def.top);
        out.f32(def.right);
        out.f32(def.bottom);
        out.f32(def.pivotX);
        out.f32(def.pivotY);
        for (uint32_t word : def.unread) out.u32(word);
        for (float channel : def.colour) out.f32(channel);
        out.u32(def.blend);
    }
    out.u32(static_cast<uint32_t>(definition.models.size()));
    for (const EffectModel& model : definition.models) {
        out.u32(static_cast<uint32_t>(model.vertices.size()));
        for (const EffectModelVertex& vertex : model.vertices) {
            for (float value : vertex.position) out.f32(value);
            for (float value : vertex.colour) out.f32(value);
            out.f32(vertex.s);
            out.f32(vertex.t);
        }
        out.u32(static_cast<uint32_t>(model.indices.size()));
        for (uint32_t index : model.indices) out.u32(index);
    }
    return out.data();
}

// data.version is used for every part, so all trail events in one file share a layout.
std::string effectDataFile(const EffectData& data) {
    ScrambledFieldWriter out;
    out.u32(data.magic);
    out.u32(data.version);
    out.u32(static_cast<uint32_t>(data.roots.size()));
    for (const EffectRoot& root : data.roots) {
        out.u32(root.flags);
        writePart(out, root.rootPart, data.version);
        out.u32(static_cast<uint32_t>(root.parts.size()));
        for (const EffectPart& part : root.parts) writePart(out, part, data.version);
    }
    return out.data();
}

}  // namespace tools::writers
