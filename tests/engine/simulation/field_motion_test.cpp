// The field engine's dialect of the motion language: its words, its binds and their draws, its
// generators, and its lock-on with the strict roll, run through the shared interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/simulation/bullet_motion.h"
#include "engine/simulation/field_binds.h"
#include "engine/simulation/motion_interpreter.h"
#include "engine/simulation/pattern_sets.h"
#include "tests/engine/simulation/motion_test_helpers.h"

namespace kel {
namespace {

LMat matrixOf(const LQuat& q) {
    LMat m;
    LQuat::ToMatrix(q, m);
    return m;
}

LVec rowOf(const LQuat& q, int i) {
    const LMat m = matrixOf(q);
    return {m.m[i][0], m.m[i][1], m.m[i][2]};
}

LVec unit(const LVec& v) {
    LVec out;
    LVec::Normalize(v, out);
    return out;
}

// The turn angle of a unit quaternion in degrees, 0 to 360.
float angleDegrees(const LQuat& q) { return 2.0f * std::acos(std::fmin(1.0f, q.w)) / kDegree; }

std::vector<MotionStep> compileField(const std::vector<EventRow>& rows) {
    return compileMotionSteps(rows, fieldDialect());
}

// A bind of the motion, with no ranges.
FieldBindText bindText(uint32_t motion, uint32_t flags = 0) {
    FieldBindText text;
    text.motion = motion;
    text.flags = flags;
    return text;
}

std::vector<FieldBindText> bindTexts(int count) {
    std::vector<FieldBindText> out;
    for (int i = 0; i < count; ++i) out.push_back(bindText(static_cast<uint32_t>(i + 1)));
    return out;
}

struct FieldChildRecorder : FieldChildQueue {
    std::vector<FieldChild> children;
    void queueFieldChild(const FieldChild& child) override { children.push_back(child); }
};

TEST(FieldMotionCompiler, WordsOfTheDialect) {
    struct Case {
        const char16_t* lockon;
        uint32_t flags;
    } lockons[] = {
        {u"2 strict", kLockonStrict},
        {u"2 10 1 continue xz rotx strict",
         kLockonContinue | kLockonXz | kLockonRotX | kLockonStrict},
        {u"2 strict=1 xz", kLockonStrict | kLockonXz},  // "=" and its value are skipped
        {u"2 strict\uFF1D1", kLockonStrict},
        {u"2 stricter", 0},
    };
    for (const Case& c : lockons) {
        EventRow row;
        row.lockon = c.lockon;
        const std::vector<MotionStep> steps = compileField({row});
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].lockonFlags, c.flags);
    }
    // The action engine has no "strict".
    EventRow row;
    row.lockon = u"2 strict";
    EXPECT_EQ(
        compileMotionSteps(std::span<const EventRow>(&row, 1), actionDialect())[0].lockonFlags, 0u);

    struct Surface {
        const char16_t* text;
        int32_t surface;
        uint32_t flags;
    } surfaces[] = {
        {u"land", 0, 0}, {u"wall exit", 1, kGenCollExit},   {u"ceil", 2, 0}, {u"hit exit", 3, 1},
        {u"x", -1, 0},   {u"floor exit", -1, kGenCollExit},
    };
    for (const Surface& c : surfaces) {
        EventRow coll;
        coll.genColl = c.text;
        coll.fieldBinds = bindTexts(1);
        const std::vector<MotionStep> steps = compileField({coll});
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].kind, StepKind::GenColl);
        EXPECT_EQ(steps[0].axis, c.surface);
        EXPECT_EQ(steps[0].collFlags, c.flags);
    }
}

TEST(FieldMotionCompiler, GenTimeoutComesLastAndOnlyWithBinds) {
    EventRow row;
    row.frame = -4;
    row.move = u"1";
    row.genTimeout = u"0x10";
    row.genRand = u"0 3";
    EXPECT_EQ(compileField({row}).size(), 1u);  // no binds: only the move
    row.fieldBinds = bindTexts(2);
    const std::vector<MotionStep> steps = compileField({row});
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].kind, StepKind::GenRand);
    EXPECT_EQ(steps[2].kind, StepKind::GenTimeout);
    EXPECT_EQ(steps[2].count, 16);
    EXPECT_EQ(steps[2].frame, 0);
    ASSERT_EQ(steps[2].fieldBinds.size(), 2u);
    EXPECT_EQ(steps[2].fieldBinds[1].motion, 2u);
    EXPECT_TRUE(steps[2].binds.empty());
}

TEST(FieldBinds, EntryCountFollowsTheFlags) {
    struct Case {
        int32_t flags, entries;
    } cases[] = {{0, 5}, {3, 5}, {4, 6}, {8, 6}, {12, 7}, {-1, 7}};
    for (const Case& c : cases) EXPECT_EQ(fieldBindEntryCount(c.flags), c.entries) << c.flags;
}

TEST(FieldBinds, StringsCompileIntoBasesAndRanges) {
    FieldBindText text = bindText(9, kBindTimeout);
    text.position = u"1 2 3 2 4 0";
    text.rotation = u"0 1 0 30 0 1 0 60";
    text.targetOffset = u"0 1.5 0";
    text.timeout = 40;
    const FieldBind bind = compileFieldBind(text, fieldDialect().secondAngleIsRange);
    EXPECT_EQ(bind.motion, 9u);
    EXPECT_EQ(bind.flags, kBindTimeout);
    EXPECT_EQ(bind.position.base.z, 3.0f);
    EXPECT_EQ(bind.position.range.x, 1.0f);
    EXPECT_EQ(bind.position.range.y, 2.0f);
    EXPECT_EQ(bind.position.range.z, -3.0f);
    EXPECT_FLOAT_EQ(bind.rotation.angleBase, 30 * kDegree);
    EXPECT_FLOAT_EQ(bind.rotation.angleRange, 60 * kDegree);  // the second angle itself
    EXPECT_EQ(bind.targetOffset.base.y, 1.5f);
    EXPECT_EQ(bind.targetOffset.range.y, 0.0f);
    EXPECT_EQ(bind.timeout, 40);

    // Several strings compose into a fixed rotation; none at all is no turn.
    text.rotation = nullptr;
    text.rotations = {u"0 1 0 30", u"0 1 0 60"};
    const FieldBind composed = compileFieldBind(text, true);
    EXPECT_NEAR(composed.rotation.angleBase, 90 * kDegree, 1e-5f);
    EXPECT_NEAR(composed.rotation.axisBase.y, 1.0f, 1e-6f);
    EXPECT_EQ(composed.rotation.angleRange, 0.0f);
    text.rotations.clear();
    text.position = nullptr;
    const FieldBind plain = compileFieldBind(text, true);
    EXPECT_NEAR(plain.rotation.angleBase, 0.0f, 1e-6f);
    EXPECT_EQ(plain.position.base.x, 0.0f);
}

// A scripted generator: 0.1, 0.2, 0.3, ... in turn.
struct Scripted {
    int made = 0;
    UnitDraws draws() {
        return [this] { return 0.1f * static_cast<float>(++made); };
    }
};

TEST(FieldBinds, SpawnDrawsXFromTheThirdYFromTheSecondZFromTheFirst) {
    FieldBind bind;
    bind.position.range = {10.0f, 100.0f, 1000.0f};
    bind.rotation.angleBase = 90 * kDegree;
    bind.rotation.axisRange = {1.0f, 0.0f, 0.0f};  // only x varies: x = the axis's third draw
    bind.rotation.axisBase = {0.0f, 1.0f, 0.0f};
    bind.targetOffset.range = {1.0f, 2.0f, 4.0f};
    Scripted script;
    const BindPlacement placed = drawBindPlacement(bind, script.draws());
    EXPECT_EQ(script.made, 10);
    // Draws 1 to 3: z, y, x of the position.
    EXPECT_FLOAT_EQ(placed.position.x, 10.0f * 0.3f);
    EXPECT_FLOAT_EQ(placed.position.y, 100.0f * 0.2f);
    EXPECT_FLOAT_EQ(placed.position.z, 1000.0f * 0.1f);
    // Draw 4 the angle (no range), draws 5 to 7 the axis: x from the seventh (0.7).
    const LQuat expected = axisRotation({0.7f, 1.0f, 0.0f}, 90 * kDegree);
    EXPECT_FLOAT_EQ(placed.rotation.x, expected.x);
    EXPECT_FLOAT_EQ(placed.rotation.y, expected.y);
    // Draws 8 to 10: z, y, x of the target offset.
    EXPECT_FLOAT_EQ(placed.targetOffset.x, 1.0f * 1.0f);
    EXPECT_FLOAT_EQ(placed.targetOffset.y, 2.0f * 0.9f);
    EXPECT_FLOAT_EQ(placed.targetOffset.z, 4.0f * 0.8f);

    // An angle that is nearly nothing takes no axis draws.
    bind.rotation.angleBase = 1e-7f;
    Scripted fewer;
    const BindPlacement still = drawBindPlacement(bind, fewer.draws());
    EXPECT_EQ(fewer.made, 7);
    EXPECT_EQ(still.rotation.w, 1.0f);
    EXPECT_FLOAT_EQ(still.targetOffset.x, 1.0f * 0.7f);
}

class FieldRun : public ::testing::Test {
protected:
    void compile(const std::vector<EventRow>& rows) { steps = compileField(rows); }
    // Runs frames as a field bullet does: program, move along the forward axis by the speed,
    // generators; returns whether the bullet ended in the last frame.
    bool run(int32_t frames, uint32_t met = 0, bool timedOut = false) {
        bool ended = false;
        for (int32_t i = 0; i < frames && !ended; ++i) {
            runFieldProgram(state, steps, random.get(), position, aim ? &*aim : nullptr);
            const LVec forward = rowOf(state.base, 2);
            const float speed = static_cast<float>(state.forwardSpeed) / 1024.0f;
            position = {position.x + forward.x * speed, position.y + forward.y * speed,
                        position.z + forward.z * speed};
            parent.world = {position, state.base};
            ended = runFieldGeneration(state, parent, met, timedOut, random.get(), queue);
            ++state.counter;
        }
        return ended;
    }
    // How many draws the generator has made since the start, found by stepping a twin seeded
    // alike until both agree on the next output.
    int drawsMade() {
        Random probe(pelRandCreate(7));
        *probe = *random;
        const uint32_t next = pelRandNext(probe.get());
        Random twin(pelRandCreate(7));
        for (int n = 0; n < 1000; ++n)
            if (pelRandNext(twin.get()) == next) return n;
        return -1;
    }

    Random random{pelRandCreate(7)};
    std::vector<MotionStep> steps;
    MotionState state;
    LVec position{0.0f, 0.0f, 0.0f};
    std::unique_ptr<FieldAim> aim;
    FieldParent parent;
    FieldChildRecorder queue;
};

TEST_F(FieldRun, RotationRangeIsTheSecondAngleItself) {
    EventRow row;
    row.rot = u"0 1 0 30 0 1 0 60";
    compile({row});
    float smallest = 360.0f, largest = 0.0f;
    for (int i = 0; i < 400; ++i) {
        state = MotionState{};
        run(1);
        const float angle = angleDegrees(state.base);
        EXPECT_GE(angle, 30.0f - 1e-3f);
        EXPECT_LE(angle, 90.0f + 1e-3f);
        EXPECT_NEAR(std::fabs(state.base.y), std::sin(angle * kDegree / 2), 1e-5f);  // about y
        smallest = std::fmin(smallest, angle);
        largest = std::fmax(largest, angle);
    }
    // The draws cover the whole range, beyond the action engine's 30 to 60.
    EXPECT_LT(smallest, 35.0f);
    EXPECT_GT(largest, 85.0f);
}

TEST_F(FieldRun, RandomRotationOfANearZeroAngleDrawsOnce) {
    struct Case {
        const char16_t* rot;
        int draws;
    } cases[] = {
        {u"0 1 0 0.00000001", 1},  // the angle alone
        {u"0 0 0 90", 4},          // an angle, then the axis even when it vanishes
        {u"0 1 0 90", 4},
    };
    for (const Case& c : cases) {
        random.reset(pelRandCreate(7));
        state = MotionState{};
        EventRow row;
        row.rot = c.rot;
        compile({row});
        run(1);
        EXPECT_EQ(drawsMade(), c.draws);
    }
}

TEST_F(FieldRun, GenRandWithIntervalZeroSpawnsEveryChildAtOnce) {
    EventRow row;
    row.genRand = u"0 5";
    row.fieldBinds = bindTexts(3);
    compile({row});
    run(1);
    ASSERT_EQ(queue.children.size(), 5u);
    for (const FieldChild& child : queue.children) {
        EXPECT_GE(child.motion, 1u);
        EXPECT_LE(child.motion, 3u);
    }
    run(10);
    EXPECT_EQ(queue.children.size(), 5u);
}

TEST_F(FieldRun, CountedGeneratorsKeepTheirInterval) {
    EventRow row;
    row.genSet = u"2 4";
    row.fieldBinds = bindTexts(3);
    compile({row});
    std::vector<size_t> counts;
    for (int i = 0; i < 8; ++i) {
        run(1);
        counts.push_back(queue.children.size());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 2, 2, 3, 3, 4, 4}));
    // genSet takes the binds in turn and wraps.
    std::vector<uint32_t> motions;
    for (const FieldChild& child : queue.children) motions.push_back(child.motion);
    EXPECT_EQ(motions, (std::vector<uint32_t>{1, 2, 3, 1}));
}

TEST_F(FieldRun, GenTimeoutSpawnsItsCountInTheTimeoutFrameAndEnds) {
    EventRow row;
    row.genTimeout = u"5";
    row.fieldBinds = bindTexts(2);
    compile({row});
    EXPECT_FALSE(run(3));
    EXPECT_TRUE(queue.children.empty());
    EXPECT_TRUE(run(1, 0, true));
    std::vector<uint32_t> motions;
    for (const FieldChild& child : queue.children) motions.push_back(child.motion);
    EXPECT_EQ(motions, (std::vector<uint32_t>{1, 2, 1, 2, 1}));
    EXPECT_EQ(state.generation, StepKind::None);
}

TEST_F(FieldRun, HugeCountsSpawnAtMostOnePoolAFrame) {
    struct Case {
        const char16_t* genRand;
        const char16_t* genTimeout;
        bool ends;
    } cases[] = {{u"0 100000000", nullptr, false}, {nullptr, u"100000000", true}};
    for (const Case& c : cases) {
        state = MotionState{};
        queue.children.clear();
        EventRow row;
        row.genRand = c.genRand;
        row.genTimeout = c.genTimeout;
        row.fieldBinds = bindTexts(2);
        compile({row});
        EXPECT_EQ(run(1, 0, true), c.ends);
        EXPECT_EQ(queue.children.size(), static_cast<size_t>(kMaxFieldChildrenPerFrame));
    }
}

TEST_F(FieldRun, GenPatTurnsEachChildByItsDirection) {
    const LQuat parentTurn = axisRotation({0.0f, 1.0f, 0.0f}, 90 * kDegree);
    state.base = parentTurn;
    FieldBindText text = bindText(1);
    text.rotation = u"1 0 0 30";
    EventRow row;
    row.genPat = u"0 1 r2";
    row.fieldBinds = {text};
    compile({row});
    run(1);
    const std::span<const LQuat> directions = patternRotations(1);
    ASSERT_EQ(queue.children.size(), directions.size());
    const LQuat bindTurn = axisRotation({1.0f, 0.0f, 0.0f}, 30 * kDegree);
    for (size_t i = 0; i < directions.size(); ++i) {
        LQuat withDirection, expected;
        LQuat::Multiply(withDirection, parentTurn, directions[i]);
        LQuat::Multiply(expected, withDirection, bindTurn);
        const LQuat& got = queue.children[i].rotation;
        EXPECT_NEAR(got.x, expected.x, 1e-6f) << i;
        EXPECT_NEAR(got.y, expected.y, 1e-6f) << i;
        EXPECT_NEAR(got.z, expected.z, 1e-6f) << i;
        EXPECT_NEAR(got.w, expected.w, 1e-6f) << i;
    }
}

TEST_F(FieldRun, GenCollFiresOnlyOnItsSurface) {
    struct Case {
        const char16_t* text;
        uint32_t met;
        bool fires, ends;
    } cases[] = {
        {u"land", kMetLand, true, false},
        {u"land", kMetWall | kMetCeiling | kMetReceiver, false, false},
        {u"wall exit", kMetWall, true, true},
        {u"ceil", kMetCeiling | kMetLand, true, false},
        {u"hit exit", kMetReceiver, true, true},
        {u"floor", kMetLand | kMetWall | kMetCeiling | kMetReceiver, false, false},
        {u"exit", kMetLand, false, false},  // "exit" in the surface's place is no surface
    };
    for (const Case& c : cases) {
        state = MotionState{};
        queue.children.clear();
        EventRow row;
        row.genColl = c.text;
        row.fieldBinds = bindTexts(3);
        compile({row});
        EXPECT_EQ(run(1, c.met), c.ends) << static_cast<int>(c.text[0]);
        EXPECT_EQ(queue.children.size(), c.fires ? 3u : 0u) << static_cast<int>(c.text[0]);
        // Fired once, the generator is gone.
        if (c.fires) {
            EXPECT_FALSE(run(1, c.met));
            EXPECT_EQ(queue.children.size(), 3u);
        }
    }
}

TEST_F(FieldRun, ChildrenStartFromTheParentsFrameWithTheBindsSettings) {
    const LQuat quarterAboutY = axisRotation({0.0f, 1.0f, 0.0f}, 90 * kDegree);
    parent.local = {{1.0f, 0.0f, 0.0f}, quarterAboutY};
    parent.hasOwner = true;
    FieldBindText attached = bindText(4, kBindAttached | kBindFixedOffset | kBindTrackRotLimit);
    attached.position = u"0 0 2";
    attached.trackRotLimit = 100;
    FieldBindText free = bindText(5, kBindTimeout);
    free.position = u"0 0 2";
    free.targetOffset = u"0 1 0";
    free.timeout = 30;
    EventRow row;
    row.genColl = u"land";
    row.fieldBinds = {attached, free};
    compile({row});
    run(1, kMetLand);  // the world pose is the bullet's: at (0, 0, 0), unturned
    ASSERT_EQ(queue.children.size(), 2u);
    const FieldChild& a = queue.children[0];
    EXPECT_EQ(a.requestFlags, kChildAttached | kChildFixedOffset);
    EXPECT_NEAR(a.position.x, 3.0f, 1e-5f);  // (0, 0, 2) turned to +x, then + (1, 0, 0)
    EXPECT_NEAR(a.position.z, 0.0f, 1e-5f);
    EXPECT_NEAR(a.rotation.y, quarterAboutY.y, 1e-6f);
    EXPECT_EQ(a.trackRotLimit, 100);
    EXPECT_EQ(a.timeout, -1);
    const FieldChild& b = queue.children[1];
    EXPECT_EQ(b.requestFlags, 0u);
    EXPECT_NEAR(b.position.z, 2.0f, 1e-5f);
    EXPECT_EQ(b.targetOffset.y, 1.0f);
    EXPECT_EQ(b.trackRotLimit, kFullTurn);
    EXPECT_EQ(b.timeout, 30);

    // Without an owner an attached bind spawns nothing, though it has drawn its ten numbers.
    state = MotionState{};
    queue.children.clear();
    parent.hasOwner = false;
    random.reset(pelRandCreate(7));
    run(1, kMetLand);
    ASSERT_EQ(queue.children.size(), 1u);
    EXPECT_EQ(queue.children[0].motion, 5u);
    EXPECT_EQ(drawsMade(), 2 * 7);  // no angle in either bind: no axis draws
}

TEST_F(FieldRun, LockonWithoutContinueEndsAtARightAngleToItsFirstDirection) {
    EventRow row;
    row.move = u"0.5";
    row.lockon = u"1";
    compile({row});
    aim = std::make_unique<FieldAim>();
    aim->position = {3.0f, 0.0f, 10.0f};
    LVec first{0.0f, 0.0f, 0.0f};
    int endedAt = -1;
    for (int frame = 0; frame < 100 && endedAt < 0; ++frame) {
        const LVec toTarget = unit({aim->position.x - position.x, aim->position.y - position.y,
                                    aim->position.z - position.z});
        if (frame == 0) first = toTarget;
        run(1);
        const bool passed = LVec::Dot(first, toTarget) <= 0.0f;
        EXPECT_EQ(state.lockonState == 0, passed) << frame;
        if (passed) endedAt = frame;
    }
    // The turn of 1 degree a frame cannot bring it round: it flies past, then stops steering.
    EXPECT_GT(endedAt, 15);
    const LQuat held = state.base;
    run(5);
    EXPECT_EQ(state.base.y, held.y);

    // With "continue" it keeps steering.
    state = MotionState{};
    position = {0.0f, 0.0f, 0.0f};
    row.lockon = u"1 continue";
    compile({row});
    run(60);
    EXPECT_NE(state.lockonState, 0u);
}

TEST_F(FieldRun, StrictLockonKeepsTheBulletsRoll) {
    // A level bullet turns up and to the side toward its target at once: the plain turn tilts
    // its up axis sideways, the strict one keeps it in the plane of its new forward axis and
    // its old up axis, though the new forward axis climbs steeply.
    struct Result {
        float upright;
        LVec forward;
    };
    const auto turnOnce = [&](const char16_t* lockon) {
        state = MotionState{};
        const LVec oldUp = rowOf(state.base, 1);
        EventRow row;
        row.lockon = lockon;
        compile({row});
        aim = std::make_unique<FieldAim>();
        aim->position = {10.0f, 10.0f, 2.0f};
        position = {0.0f, 0.0f, 0.0f};
        runFieldProgram(state, steps, random.get(), position, aim.get());
        const LVec f = rowOf(state.base, 2);
        const float along = LVec::Dot(f, oldUp);
        const LVec wanted =
            unit({oldUp.x - f.x * along, oldUp.y - f.y * along, oldUp.z - f.z * along});
        return Result{LVec::Dot(rowOf(state.base, 1), wanted), f};
    };
    const Result plain = turnOnce(u"90");
    const Result strict = turnOnce(u"90 strict");
    EXPECT_LT(plain.upright, 0.8f);
    EXPECT_GT(strict.upright, 0.99999f);
    // The roll leaves the forward axis where the turn put it.
    EXPECT_NEAR(strict.forward.x, plain.forward.x, 1e-5f);
    EXPECT_NEAR(strict.forward.y, plain.forward.y, 1e-5f);
    EXPECT_NEAR(strict.forward.z, plain.forward.z, 1e-5f);
    // Already upright, the strict turn adds no roll: a level bullet turning flat stays level.
    state = MotionState{};
    EventRow flat;
    flat.lockon = u"20 strict";
    compile({flat});
    aim->position = {10.0f, 0.0f, 10.0f};
    runFieldProgram(state, steps, random.get(), position, aim.get());
    EXPECT_NEAR(rowOf(state.base, 1).y, 1.0f, 1e-6f);
}

TEST_F(FieldRun, AFixedTargetOffsetTurnsOnceAndStays) {
    EventRow row;
    row.lockon = u"0.5 continue";
    compile({row});
    state.base = axisRotation({0.0f, 1.0f, 0.0f}, 90 * kDegree);  // local +z is world +x
    aim = std::make_unique<FieldAim>();
    aim->position = {0.0f, 0.0f, 50.0f};
    aim->offset = {0.0f, 0.0f, 2.0f};
    aim->offsetFixed = true;
    run(1);
    EXPECT_TRUE(aim->offsetTurned);
    EXPECT_NEAR(aim->offset.x, 2.0f, 1e-5f);
    EXPECT_NEAR(aim->offset.z, 0.0f, 1e-5f);
    run(10);  // the bullet turns on, the offset does not
    EXPECT_NEAR(aim->offset.x, 2.0f, 1e-5f);
    // A loose offset is never stored back.
    aim->offsetFixed = false;
    aim->offset = {0.0f, 0.0f, 2.0f};
    run(3);
    EXPECT_EQ(aim->offset.z, 2.0f);
}

}  // namespace
}  // namespace kel
