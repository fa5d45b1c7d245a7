// What a part step leaves in the part: every random value drawn from the renderer's generator
// in its order, actions at intervals, image sequences, the colour clamp, the modes that stop,
// the draw list by priority, the part's matrices and the blend-seen word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"
#include "tests/effects/timeline_fixture.h"

namespace tessera::test {
namespace {

using tools::writers::EffectEvent;
using Floats = std::vector<float>;

// Degrees-to-radians factor. The expected turns convert the events' degree angles with it, so the
// quaternions built here match what the part computes from the same words.
constexpr float kRadians = 0.017453292f;

// Copies a fixed-size PartState array into a vector. This lets expectNear and the case tables
// compare colours, positions, scales and rotations through one function signature.
template <size_t N>
Floats floats(const std::array<float, N>& values) {
    return Floats(values.begin(), values.end());
}

// The ASSERT returns from this helper on a size mismatch, so the loop below never indexes past
// either vector.
void expectNear(const Floats& actual, const Floats& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    // Each component must lie within 1e-6 of the expected value. The streamed index names the
    // failing component, for example 3 for a quaternion's w.
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << i;
}

// The quaternion of a turn drawn as the events draw it: angle first, then the axis.
Floats turnDrawn(L3DRandom& r, const float base[3], const float range[3], float angleBase,
                 float angleRange) {
    // The angle is drawn before the three axis components, so the twin generator consumes draws in
    // the part's order. For example, base 30°, range 60° and a draw of 0.5 give 60°. Drawing the
    // axis first would shift every value.
    const float angle = angleBase + r.GetFloat() * angleRange;
    LVec axis;
    axis.x = base[0] + r.GetFloat() * range[0];
    axis.y = base[1] + r.GetFloat() * range[1];
    axis.z = base[2] + r.GetFloat() * range[2];
    // The axis is normalized in place, so its base and range only set the direction. The result is
    // the quaternion (axis·sin(a/2), cos(a/2)) in x, y, z, w order. At 90° both sin 45° and cos
    // 45° are about 0.7071.
    LVec::Normalize(axis, axis);
    const float s = std::sin(angle / 2.0f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2.0f)};
}

// twin_ is a copy of the renderer's generator taken right after seeding. Each test replays the
// expected draws on twin_ after the run, then compares both the values and the final generator
// states.
class EffectAnimation : public EffectTimeline {
protected:
    // All four state words must be equal. After a run this holds only when the expectation
    // replayed as many draws on twin_ as the part made, so one draw too many or too few shows up
    // here.
    bool sameGenerator() const {
        const L3DRandom& a = renderer_.random;
        return a.x == twin_.x && a.y == twin_.y && a.z == twin_.z && a.w == twin_.w;
    }
    // Must run before play for every case. The renderer's generator and twin_ then start from the
    // same kSeed state, and a case's draws cannot leak into the next one.
    void reseed() {
        L3DRandom::Seed(kSeed, renderer_.random);
        twin_ = renderer_.random;
    }
};

TEST_F(EffectAnimation, EveryRandomValueComesFromTheGeneratorInItsOrder) {
    const float axisBase[3] = {1.0f, 0.0f, 0.0f};
    const float axisRange[3] = {0.0f, 1.0f, 0.5f};
    // One GetFloat per component in component order, each giving base + draw·range. For example,
    // base 1, range 4 and a draw of 0.25 give 2.
    const auto drawAround = [](L3DRandom& r, Floats base, Floats range) {
        Floats out;
        for (size_t i = 0; i < base.size(); ++i) out.push_back(base[i] + r.GetFloat() * range[i]);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<EffectEvent> events;  // after a held image at 0
        std::function<Floats(L3DRandom&)> expected;
        std::function<Floats(const PartState&)> actual;
    };
    const auto colour = [](const PartState& s) { return floats(s.colour); };
    const auto position = [](const PartState& s) { return floats(s.position); };
    const auto scale = [](const PartState& s) { return floats(s.scale); };
    const auto rotation = [](const PartState& s) { return floats(s.rotation); };
    // Mirrors the colour clamp to [0, 1]. For example, green in case 29 is -0.2 + draw·0.1, which
    // is at most -0.1 and so always clamps to 0.
    const auto clamped = [](Floats v) {
        for (float& c : v) c = std::clamp(c, 0.0f, 1.0f);
        return v;
    };
    // After one step the scale-velocity cases expect the drawn velocity added to a starting scale
    // of 1 per component. A drawn 2.5 therefore shows as 3.5.
    const auto plusOne = [](Floats v) {
        for (float& c : v) c += 1.0f;
        return v;
    };
    // Each label starts with the event kind's number. The expectation lambdas return every value
    // the part draws, in the part's order, and sameGenerator later checks the count.
    const Case cases[] = {
        {"11 colour",
         {event(0, L3DEffectEventColourRandom,
                {F(0.1f), F(0.2f), F(0.3f), F(0.4f), F(0.5f), F(0.5f), F(0.25f), F(0.5f)})},
         [&](L3DRandom& r) {
             return drawAround(r, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.5f, 0.25f, 0.5f});
         },
         colour},
        {"16 position",
         {event(0, L3DEffectEventPositionRandom, {F(1), F(2), F(3), F(4), F(5), F(6)})},
         [&](L3DRandom& r) {
             return drawAround(r, {1, 2, 3}, {4, 5, 6});
         },
         position},
        {"21 scale",
         {event(0, L3DEffectEventScaleRandom, {F(1), F(2), F(3), F(-4), F(5), F(6)})},
         [&](L3DRandom& r) {
             return drawAround(r, {1, 2, 3}, {-4, 5, 6});
         },
         scale},
        {"34 scale xy then z",
         {event(0, L3DEffectEventScaleXYRandom, {F(1), F(2), F(3), F(4)})},
         [&](L3DRandom& r) {
             // X and y share a single draw and z takes a second, so this kind makes two draws
             // where the three-component scale makes three.
             const float xy = 1.0f + r.GetFloat() * 3.0f;
             const float z = 2.0f + r.GetFloat() * 4.0f;
             return Floats{xy, xy, z};
         },
         scale},
        {"37 uniform scale",
         {event(0, L3DEffectEventScaleUniformRandom, {F(2), F(3)})},
         [&](L3DRandom& r) {
             const float s = 2.0f + r.GetFloat() * 3.0f;
             return Floats{s, s, s};
         },
         scale},
        {"6 one random image",
         {event(0, L3DEffectEventImageRandom, {I(2), I(9), I(-1), I(0)})},
         [&](L3DRandom& r) { return Floats{static_cast<float>(r.GetRange(9, 2))}; },
         [](const PartState& s) { return Floats{static_cast<float>(s.image)}; }},
        {"26 one random turn: angle, then axis",
         {event(0, L3DEffectEventTurnRandom,
                {F(1), F(0), F(0), F(0), F(1), F(0.5f), F(30), F(60)})},
         [&](L3DRandom& r) {
             // The event's words give the axis base (1, 0, 0) and range (0, 1, 0.5), then 30° plus
             // up to 60°.
             return turnDrawn(r, axisBase, axisRange, 30.0f * kRadians, 60.0f * kRadians);
         },
         rotation},
        {"26 with an angle below 1e-6 draws no axis",
         {event(0, L3DEffectEventTurnRandom, {F(1), F(0), F(0), F(0), F(1), F(0.5f), F(0), F(0)})},
         [&](L3DRandom& r) {
             // Base 0 and range 0 make the angle 0, below 1e-6. The angle draw still happens, but
             // no axis is drawn, and the rotation stays the identity quaternion.
             r.GetFloat();
             return Floats{0, 0, 0, 1};
         },
         rotation},
        {"32 random angular velocity, applied in the same step",
         {event(0, L3DEffectEventAngularVelocityRandom,
                {F(1), F(0), F(0), F(0), F(1), F(0.5f), F(30), F(60)})},
         [&](L3DRandom& r) {
             // A velocity applied in the same step leaves, after one step, exactly the rotation of
             // one drawn turn.
             return turnDrawn(r, axisBase, axisRange, 30.0f * kRadians, 60.0f * kRadians);
         },
         rotation},
        {"29 colour velocity, clamped",
         {event(0, L3DEffectEventColour, {F(0), F(0), F(0), F(0)}),
          event(0, L3DEffectEventColourVelocityRandom,
                {F(0.1f), F(-0.2f), F(0.3f), F(0.4f), F(0.5f), F(0.1f), F(0.5f), F(1)})},
         [&](L3DRandom& r) {
             // The Colour event sets all four components to 0 first, so after one step the colour
             // is the drawn velocity alone, clamped to [0, 1].
             return clamped(drawAround(r, {0.1f, -0.2f, 0.3f, 0.4f}, {0.5f, 0.1f, 0.5f, 1}));
         },
         colour},
        {"30 position velocity",
         {event(0, L3DEffectEventPositionVelocityRandom, {F(1), F(2), F(3), F(4), F(5), F(6)})},
         [&](L3DRandom& r) {
             return drawAround(r, {1, 2, 3}, {4, 5, 6});
         },
         position},
        {"31 scale velocity",
         {event(0, L3DEffectEventScaleVelocityRandom, {F(1), F(2), F(3), F(4), F(5), F(6)})},
         [&](L3DRandom& r) {
             // The three drawn velocities are added once to a scale of 1.
             return plusOne(drawAround(r, {1, 2, 3}, {4, 5, 6}));
         },
         scale},
        {"35 scale velocity xy then z",
         {event(0, L3DEffectEventScaleXYVelocityRandom, {F(1), F(2), F(3), F(4)})},
         [&](L3DRandom& r) {
             const float xy = 1.0f + r.GetFloat() * 3.0f;
             const float z = 2.0f + r.GetFloat() * 4.0f;
             return plusOne({xy, xy, z});
         },
         scale},
        {"38 uniform scale velocity",
         {event(0, L3DEffectEventScaleUniformVelocityRandom, {F(2), F(3)})},
         [&](L3DRandom& r) {
             const float s = 2.0f + r.GetFloat() * 3.0f;
             return plusOne({s, s, s});
         },
         scale},
        {"43 position along the rotation",
         {event(0, L3DEffectEventTurn, {F(0), F(0), F(1), F(90)}),
          event(0, L3DEffectEventPositionAlongRandom, {F(1), F(2), F(3), F(4), F(5), F(6)})},
         [&](L3DRandom& r) {
             // The 90° turn about z carries the drawn offset into the rotated frame. (x, y, z)
             // becomes (-y, x, z), so (1, 2, 3) would land at (-2, 1, 3).
             const Floats p = drawAround(r, {1, 2, 3}, {4, 5, 6});
             return Floats{-p[1], p[0], p[2]};  // a quarter turn about z
         },
         position},
        {"44 velocity along the rotation",
         {event(0, L3DEffectEventTurn, {F(0), F(0), F(1), F(90)}),
          event(0, L3DEffectEventVelocityAlongRandom, {F(1), F(2), F(3), F(4), F(5), F(6)})},
         [&](L3DRandom& r) {
             // One step of the rotated velocity leaves the part at the same place as the rotated
             // position of case 43.
             const Floats p = drawAround(r, {1, 2, 3}, {4, 5, 6});
             return Floats{-p[1], p[0], p[2]};
         },
         position},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reseed();
        // The case events go between a held image at 0 and an end at 9, so every case starts from
        // the same leading event and differs only in the draws under test.
        std::vector<EffectEvent> events{held(0)};
        events.insert(events.end(), c.events.begin(), c.events.end());
        events.push_back(end(9));
        play(loadRoot(events));
        // states[frame][part], where part 0 is the root part that carries these events.
        const auto states = run(1);
        // The expectation runs after the part's step, so twin_ replays the draws from the seeded
        // state in the same order. Its calls advance twin_, and sameGenerator then compares the
        // two generators.
        const Floats expected = c.expected(twin_);
        expectNear(c.actual(states.at(0).at(0)), expected);
        EXPECT_TRUE(sameGenerator()) << "a draw too many or too few";
        // Stops this case's effect before the next reseed and play.
        manager_.StopAll();
    }
}

TEST_F(EffectAnimation, ActionsAtIntervalsDrawInTheirFirstStepAndEveryIntervalAfter) {
    const float axisBase[3] = {0.0f, 0.0f, 1.0f};
    // With a zero range the axis is always (0, 0, 1), but all three axis components are still
    // drawn and must be replayed.
    const float axisRange[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        EffectEvent start;
        // The draws of one action, as the part makes them.
        std::function<Floats(L3DRandom&)> draw;
        std::function<Floats(const PartState&)> actual;
    };
    // In each case the last word, I(2), is the interval. The rest are base and range pairs laid
    // out as in the one-shot kinds.
    const Case cases[] = {
        {"10 colour",
         event(0, L3DEffectEventColourRandomEvery,
               {F(0), F(0), F(0), F(0), F(1), F(1), F(1), F(1), I(2)}),
         [](L3DRandom& r) {
             Floats c;
             // Base 0 and range 1 make each colour component the raw draw.
             for (int i = 0; i < 4; ++i) c.push_back(r.GetFloat());
             return c;
         },
         [](const PartState& s) { return floats(s.colour); }},
        {"15 position",
         event(0, L3DEffectEventPositionRandomEvery, {F(1), F(1), F(1), F(2), F(2), F(2), I(2)}),
         [](L3DRandom& r) {
             Floats p;
             // Base 1 and range 2 give values in [1, 3]. For example, a draw of 0.5 gives 2.
             for (int i = 0; i < 3; ++i) p.push_back(1.0f + r.GetFloat() * 2.0f);
             return p;
         },
         [](const PartState& s) { return floats(s.position); }},
        {"20 scale",
         event(0, L3DEffectEventScaleRandomEvery, {F(1), F(1), F(1), F(2), F(2), F(2), I(2)}),
         [](L3DRandom& r) {
             Floats p;
             for (int i = 0; i < 3; ++i) p.push_back(1.0f + r.GetFloat() * 2.0f);
             return p;
         },
         [](const PartState& s) { return floats(s.scale); }},
        {"33 scale with x = y",
         event(0, L3DEffectEventScaleXYRandomEvery, {F(1), F(2), F(3), F(4), I(2)}),
         [](L3DRandom& r) {
             // As with the one-shot XY kind, x and y share one draw and z takes a second.
             const float xy = 1.0f + r.GetFloat() * 3.0f;
             const float z = 2.0f + r.GetFloat() * 4.0f;
             return Floats{xy, xy, z};
         },
         [](const PartState& s) { return floats(s.scale); }},
        {"36 uniform scale", event(0, L3DEffectEventScaleUniformRandomEvery, {F(1), F(3), I(2)}),
         [](L3DRandom& r) {
             const float s = 1.0f + r.GetFloat() * 3.0f;
             return Floats{s, s, s};
         },
         [](const PartState& s) { return floats(s.scale); }},
        {"5 random images",
         event(0, L3DEffectEventImageRandomEvery, {I(2), I(6), I(2), I(-1), I(0)}),
         [](L3DRandom& r) { return Floats{static_cast<float>(r.GetRange(6, 2))}; },
         [](const PartState& s) { return Floats{static_cast<float>(s.image)}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reseed();
        play(loadRoot({held(0), c.start, end(9)}));
        // Four steps cover two intervals of 2, giving two draws of each action.
        const auto states = run(4);
        // Draws at frames 0 and 2; frames 1 and 3 keep the value.
        const Floats first = c.draw(twin_);
        // Drawn after first on the same twin, as the part draws at frame 2 after frame 0.
        const Floats third = c.draw(twin_);
        expectNear(c.actual(states[0][0]), first);
        expectNear(c.actual(states[1][0]), first);
        expectNear(c.actual(states[2][0]), third);
        expectNear(c.actual(states[3][0]), third);
        // Confirms that frames 1 and 3 made no draws of their own.
        EXPECT_TRUE(sameGenerator());
        manager_.StopAll();
    }

    // 42: a random step along the rotation every 2 frames, added to the position.
    reseed();
    play(loadRoot(
        {held(0),
         event(0, L3DEffectEventStepAlongRandomEvery, {F(1), F(0), F(0), F(1), F(0), F(0), I(2)}),
         end(9)}));
    const auto steps = run(3);
    // Each step draws x, y and z; only x has a range.
    const float a = 1.0f + twin_.GetFloat();
    twin_.GetFloat();
    twin_.GetFloat();
    const float b = 1.0f + twin_.GetFloat();
    twin_.GetFloat();
    twin_.GetFloat();
    EXPECT_FLOAT_EQ(steps[1][0].position[0], a);
    EXPECT_FLOAT_EQ(steps[2][0].position[0], a + b);
    EXPECT_TRUE(sameGenerator());
    manager_.StopAll();

    // 25: a random turn every 2 frames.
    reseed();
    play(loadRoot({held(0),
                   event(0, L3DEffectEventTurnRandomEvery,
                         {F(0), F(0), F(1), F(0), F(0), F(0), F(10), F(20), I(2)}),
                   end(9)}));
    // Two steps include only the frame-0 draw. sameGenerator then shows that frame 1 drew nothing.
    const auto turns = run(2);
    expectNear(floats(turns[1][0].rotation),
               turnDrawn(twin_, axisBase, axisRange, 10.0f * kRadians, 20.0f * kRadians));
    EXPECT_TRUE(sameGenerator());
}

TEST_F(EffectAnimation, ASequenceShowsEachImageForItsIntervalAndHoldsTheLast) {
    // These cases draw nothing random, so the generator is not reseeded.
    constexpr L3DEffectImageMode kSeq = L3DEffectImageSequence, kHeld = L3DEffectImageHeld;
    struct Case {
        const char* what;
        int32_t first, last, interval;
        std::vector<int32_t> images;
        std::vector<L3DEffectImageMode> modes;
    };
    // The sequence shows each image for interval frames. The mode turns held on the first frame of
    // the last image: 2 at frame 4 in the first case, and 6 at frame 2 in the third.
    const Case cases[] = {
        {"0 to 2 every 2 frames",
         0,
         2,
         2,
         {0, 0, 1, 1, 2, 2, 2},
         {kSeq, kSeq, kSeq, kSeq, kHeld, kHeld, kHeld}},
        {"first = last holds at once", 3, 3, 5, {3, 3, 3}, {kHeld, kHeld, kHeld}},
        {"every frame", 4, 6, 1, {4, 5, 6, 6}, {kSeq, kSeq, kHeld, kHeld}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(loadRoot({event(0, L3DEffectEventImageSequence,
                             {I(c.first), I(c.last), I(c.interval), I(-1), I(0)}),
                       end(20)}));
        std::vector<int32_t> images;
        std::vector<L3DEffectImageMode> modes;
        // The run length equals the expected vector's length, so each frame contributes exactly
        // one image and one mode.
        for (const auto& parts : run(static_cast<int>(c.images.size()))) {
            images.push_back(parts.at(0).image);
            modes.push_back(parts.at(0).imageMode);
        }
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(modes, c.modes);
        manager_.StopAll();
    }
}

TEST_F(EffectAnimation, ColourVelocityIsClampedWhileScaleAndPositionAreNot) {
    // Worked per step: red 0.5 → 0.75 → 1.0 → 1.0 (clamped), green 0.5 → 0.25 → 0 → 0, and alpha
    // 0.5 + 1 clamped to 1. The velocities apply from the first step.
    play(loadRoot({held(0), event(0, L3DEffectEventColour, {F(0.5f), F(0.5f), F(0.5f), F(0.5f)}),
                   event(0, L3DEffectEventColourVelocity, {F(0.25f), F(-0.25f), F(0), F(1)}),
                   event(0, L3DEffectEventScaleVelocity, {F(-1), F(0), F(0)}),
                   event(0, L3DEffectEventPositionVelocity, {F(0), F(-100), F(0)}), end(9)}));
    const auto states = run(3);
    using C = std::array<float, 4>;
    EXPECT_EQ(states[0][0].colour, (C{0.75f, 0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(states[1][0].colour, (C{1.0f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(states[2][0].colour, (C{1.0f, 0.0f, 0.5f, 1.0f}));
    // The final colour is the image definition's factor (0.5 for red) times the colour.
    EXPECT_EQ(states[2][0].finalColour, (C{0.5f, 0.0f, 0.5f, 1.0f}));
    // Scale x starts at 1 and loses 1 on each of three steps, giving 1 − 3 = -2. No clamp holds it
    // at 0.
    EXPECT_EQ(states[2][0].scale[0], -2.0f);
    // Three steps of -100 give -300, with no bound on position.
    EXPECT_EQ(states[2][0].position[1], -300.0f);
}

TEST_F(EffectAnimation, StopEventsKeepWhatTheModeReached) {
    // Every animation starts at frame 0 and every stop comes at frame 2, so frames 0 and 1 animate
    // and frames 2 and 3 must freeze.
    play(loadRoot({event(0, L3DEffectEventImageSequence, {I(0), I(9), I(1), I(-1), I(0)}),
                   event(0, L3DEffectEventPositionVelocity, {F(1), F(0), F(0)}),
                   event(0, L3DEffectEventScaleVelocity, {F(1), F(0), F(0)}),
                   event(0, L3DEffectEventColourVelocity, {F(-0.25f), F(0), F(0), F(0)}),
                   event(0, L3DEffectEventAngularVelocity, {F(0), F(0), F(1), F(90)}),
                   event(2, L3DEffectEventImageStop), event(2, L3DEffectEventColourStop),
                   event(2, L3DEffectEventPositionStop), event(2, L3DEffectEventScaleStop),
                   event(2, L3DEffectEventRotationStop), end(9)}));
    const auto states = run(4);
    const PartState& stopped = states[1][0];  // frame 1: the last animated step
    // A stopped mode keeps the exact value it reached, so exact equality is used. A stopped image
    // sequence also switches to held.
    for (const PartState& later : {states[2][0], states[3][0]}) {
        EXPECT_EQ(later.image, stopped.image);
        EXPECT_EQ(later.imageMode, L3DEffectImageHeld);
        EXPECT_EQ(later.position, stopped.position);
        EXPECT_EQ(later.scale, stopped.scale);
        EXPECT_EQ(later.colour, stopped.colour);
        EXPECT_EQ(later.rotation, stopped.rotation);
    }
    // Worked: the sequence 0..9 at interval 1 shows 1 at frame 1, and two steps of x velocity 1
    // give 2.
    EXPECT_EQ(stopped.image, 1);
    EXPECT_EQ(stopped.position[0], 2.0f);
    // Red starts at 1 and loses 0.25 on each of two steps: 1 − 0.5 = 0.5.
    EXPECT_EQ(stopped.colour[0], 0.5f);
}

TEST_F(EffectAnimation, TheDrawListRunsByPriorityNewestPlacedFirstAmongEquals) {
    // The root spawns three parts (base priority 0), then takes priority 1 itself; the parts
    // place themselves at their first step: part 2 at 0, part 1 at 1 (before the root), part 0
    // at 3.
    play(loadRoot({event(0, L3DEffectEventSpawn, {I(0)}), event(0, L3DEffectEventSpawn, {I(1)}),
                   event(0, L3DEffectEventSpawn, {I(2)}), held(0, 0, 1), held(2, 1, 1),
                   held(3, 0, 4), end(9)},
                  {{held(0, 0, 3), end(9)}, {held(0, 0, 1), end(9)}, {held(0, 0, 0), end(9)}}));
    // Walks the doubly linked draw list from its head. The root part is recorded as -1, and every
    // other part as its index by pointer difference from the root's part array. Each forward
    // link's back link is also checked, so a broken previousDraw fails here.
    const auto drawOrder = [&] {
        std::vector<int> records;
        const L3D_EFFECT_WORKROOT& instance = *manager_.active;
        for (const L3D_EFFECT_WORKPART* p = instance.drawList; p; p = p->nextDraw) {
            records.push_back(p == &instance.rootPart
                                  ? -1
                                  : static_cast<int>(p->part - instance.root->parts.Get()));
            if (p->nextDraw) {
                EXPECT_EQ(p->nextDraw->previousDraw, p);
            }
        }
        return records;
    };
    // The first Task spawns the parts and places all four.
    manager_.Task();
    EXPECT_EQ(drawOrder(), (std::vector<int>{2, 1, -1, 0}));
    // The same priority again keeps the place; a new one moves the part.
    manager_.Task();
    manager_.Task();
    EXPECT_EQ(drawOrder(), (std::vector<int>{2, 1, -1, 0}));
    manager_.Task();
    // At frame 3 the root takes priority 4 and moves behind part 0 at 3. The draw list runs from
    // low to high priority.
    EXPECT_EQ(drawOrder(), (std::vector<int>{2, 1, 0, -1}));
    EXPECT_EQ(manager_.active->rootPart.drawPriority, 4);

    // A part spawned by a part of priority 3 adds its offset to 3.
    play(loadRoot({held(0, 0, 3), event(0, L3DEffectEventSpawn, {I(0)}), end(9)},
                  {{held(0, 0, 2), end(9)}}));
    const auto states = run(1);
    // 3 + 2 = 5.
    EXPECT_EQ(states[0][1].drawPriority, 5);

    // Past the 32-bit range the sum wraps.
    play(loadRoot({held(0, 0, INT32_MAX), event(0, 2, {I(0)}), end(9)}, {{held(0, 0, 2), end(9)}}));
    // INT32_MAX + 2 wraps to INT32_MIN + 1.
    EXPECT_EQ(run(1)[0][1].drawPriority, INT32_MIN + 1);
}

TEST_F(EffectAnimation, MatricesPlaceThePartOnItsParent) {
    tools::writers::EffectData data = oneRoot(
        {held(0), event(0, L3DEffectEventPosition, {F(1), F(2), F(3)}),
         event(0, L3DEffectEventScale, {F(2), F(2), F(2)}), event(0, L3DEffectEventSpawn, {I(0)}),
         event(0, L3DEffectEventSpawn, {I(1)}), end(9)});
    // The following root is placed on the target on every step. The second Task below shows this
    // when the target moves.
    data.roots[0].flags = L3DEffectRootFollow;
    // The hanging part takes its parent's matrix each step. The flag-0 part below keeps the matrix
    // from its first step.
    data.roots[0].parts.push_back(
        {L3DEffectPartHangs, {event(0, L3DEffectEventPosition, {F(0), F(1), F(0)}), end(9)}});
    data.roots[0].parts.push_back(
        {0, {event(0, L3DEffectEventPosition, {F(0), F(1), F(0)}), end(9)}});
    const L3D_EFFECT_DATA* loaded = load(data);
    // Only the first word is changed below. It shows up as an x offset of the following root.
    float target[13] = {10.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f};
    const float position[3] = {0.0f, 0.0f, 5.0f}, unturned[4] = {0, 0, 0, 1},
                scale[3] = {3.0f, 3.0f, 3.0f};
    const L3D_NAMEREF user{};
    int key = 0;
    // The placement is at z 5 with no turn and scale 3, and it follows the target array above.
    manager_.Play(loaded, 0, 0, L3DEffectEndless, position, unturned, scale, user, &key, target,
                  nullptr, nullptr);
    // Transforming the origin by the world matrix gives the part's world position.
    const auto place = [](const L3D_EFFECT_WORKPART& part) {
        LVec p;
        LMat::TransformCoord({0.0f, 0.0f, 0.0f}, part.world, p);
        return Floats{p.x, p.y, p.z};
    };
    manager_.Task();
    const L3D_EFFECT_WORKROOT& instance = *manager_.active;
    const L3D_EFFECT_WORKPART& root = instance.rootPart;
    // The list holds the second-spawned part first. Both links are asserted before they are
    // dereferenced.
    ASSERT_NE(instance.children, nullptr);
    ASSERT_NE(instance.children->next, nullptr);
    const L3D_EFFECT_WORKPART& hanging = *instance.children->next;
    const L3D_EFFECT_WORKPART& kept = *instance.children;
    // Root: its own scale 2 and position (1, 2, 3), then the placement (scale 3, at z 5), then
    // the target (x 10).
    EXPECT_EQ(root.local.m[0][0], 2.0f);
    // The translation row holds the unscaled position 2, so the root's own scale 2 applies only
    // after its position through the parent chain, as the expected world position shows.
    EXPECT_EQ(root.local.m[3][1], 2.0f);
    // Worked: (1, 2, 3)·2·3 gives (6, 12, 18)? No: position (1, 2, 3) scaled by the placement's 3
    // is (3, 6, 9). The placement adds z 5 and the target adds x 10, giving (13, 6, 14).
    expectNear(place(root), {3.0f + 10.0f, 6.0f, 9.0f + 5.0f});
    expectNear(place(hanging), {13.0f, 6.0f + 6.0f, 14.0f});  // y 1 scaled by 2 × 3
    expectNear(place(kept), {10.0f, 3.0f, 5.0f});             // y 1 on the placement only

    // The target moves: the following root and the hanging part go along; the other part keeps
    // the parent of its first step.
    target[0] = 20.0f;
    manager_.Task();
    // The following root moves by the target's change of 10 in x.
    expectNear(place(root), {23.0f, 6.0f, 14.0f});
    expectNear(place(hanging), {23.0f, 12.0f, 14.0f});
    expectNear(place(kept), {10.0f, 3.0f, 5.0f});
}

TEST_F(EffectAnimation, BlendSeenMarksTheOrderDependentBlendsOfSteppedParts) {
    // Each image definition is tried as the held image's value, with one step each.
    for (uint32_t blend = 0; blend < kImageDefs; ++blend) {
        SCOPED_TRACE(blend);
        play(loadRoot({held(0, static_cast<int32_t>(blend)), end(2)}));
        manager_.Task();
        // Only these definitions are expected to set the ordered bit. Every other one must leave
        // blendSeen at 0.
        const bool ordered = blend == 0 || blend == 2 || blend == 3 || blend == 4 || blend == 5 ||
                             blend == 9 || blend == 10;
        EXPECT_EQ(manager_.blendSeen, ordered ? L3DEffectBlendSeenOrdered : 0u);
        manager_.StopAll();
    }
    // Cleared by the next task; a part without an image sets nothing.
    play(loadRoot({event(0, L3DEffectEventPosition, {F(1), F(1), F(1)}), end(2)}));
    // Preset to non-zero, so a 0 afterwards shows that Task cleared the word rather than simply
    // not setting it.
    manager_.blendSeen = L3DEffectBlendSeenOrdered;
    manager_.Task();
    EXPECT_EQ(manager_.blendSeen, 0u);
}

}  // namespace
}  // namespace tessera::test
