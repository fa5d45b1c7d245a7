#pragma once
// The names of an effect part's timeline: the event kinds as effect data files store them
// (0..44), and the modes in which a playing part animates its image, colour, scale, rotation and
// position from frame to frame. The reader (effects/effect_data.cpp), the timeline
// (effects/effect_task.cpp), the animation (effects/effect_animation.cpp), the effect writers
// and the tests all use these names; each keeps its own parameter layouts.
#include <cstdint>

// "Every" kinds repeat their action every N frames, starting in the step that runs the event;
// "Random" kinds draw base + random × range per channel; "Along" kinds move along the part's
// rotation. The comment names the part's state an event sets.
enum L3DEffectEventKind : uint32_t {
    L3DEffectEventEnd = 0,                          // the part ends at once
    L3DEffectEventJump = 1,                         // a jump of this part, the root or other parts
    L3DEffectEventSpawn = 2,                        // a new part of a part record
    L3DEffectEventImage = 3,                        // one image, held
    L3DEffectEventImageSequence = 4,                // images first..last in turn
    L3DEffectEventImageRandomEvery = 5,             // a random image of first..last, repeated
    L3DEffectEventImageRandom = 6,                  // one random image, held
    L3DEffectEventImageStop = 7,                    // the current image, held
    L3DEffectEventColour = 8,                       // colour
    L3DEffectEventColourVelocity = 9,               // colour change per frame
    L3DEffectEventColourRandomEvery = 10,           // random colour, repeated
    L3DEffectEventColourRandom = 11,                // random colour once
    L3DEffectEventColourStop = 12,                  // colour held
    L3DEffectEventPosition = 13,                    // position
    L3DEffectEventPositionVelocity = 14,            // position change per frame
    L3DEffectEventPositionRandomEvery = 15,         // random position, repeated
    L3DEffectEventPositionRandom = 16,              // random position once
    L3DEffectEventPositionStop = 17,                // position held
    L3DEffectEventScale = 18,                       // scale
    L3DEffectEventScaleVelocity = 19,               // scale change per frame
    L3DEffectEventScaleRandomEvery = 20,            // random scale, repeated
    L3DEffectEventScaleRandom = 21,                 // random scale once
    L3DEffectEventScaleStop = 22,                   // scale held
    L3DEffectEventTurn = 23,                        // one turn by a quaternion
    L3DEffectEventAngularVelocity = 24,             // a turn per frame
    L3DEffectEventTurnRandomEvery = 25,             // a random turn, repeated
    L3DEffectEventTurnRandom = 26,                  // one random turn
    L3DEffectEventRotationStop = 27,                // rotation held
    L3DEffectEventSound = 28,                       // a sound effect of the data's groups
    L3DEffectEventColourVelocityRandom = 29,        // random colour change per frame
    L3DEffectEventPositionVelocityRandom = 30,      // random position change per frame
    L3DEffectEventScaleVelocityRandom = 31,         // random scale change per frame
    L3DEffectEventAngularVelocityRandom = 32,       // a random turn per frame
    L3DEffectEventScaleXYRandomEvery = 33,          // random scale with x = y, repeated
    L3DEffectEventScaleXYRandom = 34,               // random scale with x = y once
    L3DEffectEventScaleXYVelocityRandom = 35,       // random scale change with x = y per frame
    L3DEffectEventScaleUniformRandomEvery = 36,     // random uniform scale, repeated
    L3DEffectEventScaleUniformRandom = 37,          // random uniform scale once
    L3DEffectEventScaleUniformVelocityRandom = 38,  // random uniform scale change per frame
    L3DEffectEventTrail = 39,                       // a trail behind the part
    L3DEffectEventPositionAlong = 40,               // position along the rotation
    L3DEffectEventVelocityAlong = 41,               // position change per frame along it
    L3DEffectEventStepAlongRandomEvery = 42,        // random step along it, repeated
    L3DEffectEventPositionAlongRandom = 43,         // random position along it once
    L3DEffectEventVelocityAlongRandom = 44,         // random change per frame along it
};
// Kinds from here on are not defined; the reader refuses them.
inline constexpr uint32_t L3DEffectEventKindCount = 45;

// How a playing part's image moves on. A part whose mode is not None is in the draw list.
enum L3DEffectImageMode : uint32_t {
    L3DEffectImageNone = 0,
    L3DEffectImageHeld = 1,
    L3DEffectImageSequence = 2,     // one step every interval, held at the last image
    L3DEffectImageRandomEvery = 3,  // a random image every interval
};

enum L3DEffectColourMode : uint32_t {
    L3DEffectColourHeld = 0,
    L3DEffectColourVelocity = 1,     // plus the velocity every frame, clamped to [0, 1]
    L3DEffectColourRandomEvery = 2,  // base + random × range every interval
};

enum L3DEffectScaleMode : uint32_t {
    L3DEffectScaleHeld = 0,
    L3DEffectScaleVelocity = 1,
    L3DEffectScaleRandomEvery = 2,
    L3DEffectScaleXYRandomEvery = 3,       // x = y drawn once, z apart
    L3DEffectScaleUniformRandomEvery = 4,  // x = y = z
};

enum L3DEffectRotationMode : uint32_t {
    L3DEffectRotationHeld = 0,
    L3DEffectRotationAngularVelocity = 1,  // the angular velocity every frame
    L3DEffectRotationRandomEvery = 2,      // a random turn every interval
};

enum L3DEffectPositionMode : uint32_t {
    L3DEffectPositionHeld = 0,
    L3DEffectPositionVelocity = 1,
    L3DEffectPositionRandomEvery = 2,
    L3DEffectPositionVelocityAlong = 3,   // the velocity along the rotation every frame
    L3DEffectPositionStepAlongEvery = 4,  // a random step along the rotation every interval
};
