// The motion interpreter: due steps, turns, lock-on, generators and the random draws they make,
// counted against a twin of the generator seeded alike.
#include "engine/simulation/motion_interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/simulation/pattern_sets.h"
#include "tests/engine/simulation/motion_test_helpers.h"

namespace kel {
namespace {

// Keeps every queued child without a cap, so tests can count and inspect what the generators
// queued over several frames.
struct ChildRecorder : ChildQueue {
    std::vector<ChildSpawn> children;
    void queueChild(const ChildSpawn& child) override { children.push_back(child); }
};

// Row 2 of the matrix is where the rotation carries +z, which is the axis a bullet flies along.
LVec forwardOf(const LQuat& q) {
    LMat m;
    LQuat::ToMatrix(q, m);
    return {m.m[2][0], m.m[2][1], m.m[2][2]};
}

// The yaw of the forward axis in degrees (0 along +z, 90 along +x).
float yawDegrees(const LQuat& q) {
    const LVec f = forwardOf(q);
    return std::atan2(f.x, f.z) / kDegree;
}

class MotionRun : public ::testing::Test {
protected:
    // Compiles the rows and runs `frames` frames from the current state, counting frames as a
    // bullet does; each frame's generation sees the given move result.
    void run(int32_t frames, uint32_t moveResult = 0, const MotionTarget* target = nullptr) {
        // Steps come before generation in each frame, and the counter rises last because steps
        // fall due by the counter. ended holds only the last frame's answer.
        for (int32_t i = 0; i < frames; ++i) {
            runMotionSteps(state, steps, random.get(), position, target);
            ended = runGeneration(state, position, state.base, moveResult, random.get(), queue);
            ++state.counter;
        }
    }
    void compile(const std::vector<EventRow>& rows) {
        steps = compileMotionSteps(rows, actionDialect());
    }
    // How many draws the engine's generator has made since the start, found by stepping a twin
    // seeded alike until both agree on the next output.
    int drawsMade() {
        // The copy is drawn from in place of the engine's generator, so asking does not move the
        // engine's sequence.
        Random probe(pelRandCreate(7));
        *probe = *random;
        const uint32_t next = pelRandNext(probe.get());
        // The search advances the twin, so a test that counts again resets both generators first.
        for (int n = 0; n < 1000; ++n)
            if (pelRandNext(twin.get()) == next) return n;
        return -1;
    }

    // Both generators start from seed 7, so they agree until the engine draws.
    Random random{pelRandCreate(7)};
    Random twin{pelRandCreate(7)};
    std::vector<MotionStep> steps;
    MotionState state;
    FixedVec3 position;
    ChildRecorder queue;
    bool ended = false;
};

std::vector<MotionBind> binds(int count) {
    std::vector<MotionBind> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Motions are numbered from 1, because a motion of 0 spawns nothing. Each offset is one
        // unit along +z.
        out[static_cast<size_t>(i)].motion = static_cast<uint32_t>(i + 1);
        out[static_cast<size_t>(i)].offset = {0, 0, 1024};
    }
    return out;
}

TEST_F(MotionRun, StepsOfOneFrameRunInRowOrderAndPastStepsAtTheFirstFrame) {
    std::vector<EventRow> rows(3);
    rows[0].frame = 0;
    rows[0].move = u"1";
    rows[1].frame = 0;
    rows[1].move = u"2";
    rows[2].frame = 4;
    rows[2].move = u"3";
    compile(rows);
    run(1);
    // A move of "2" gives a speed of 2048, so the second frame-0 row overrides the first.
    EXPECT_EQ(state.forwardSpeed, 2048);
    EXPECT_EQ(state.stepIndex, 2);
    run(3);
    EXPECT_EQ(state.forwardSpeed, 2048);
    run(1);
    EXPECT_EQ(state.forwardSpeed, 3072);
    // A bullet first interpreted at frame 9 runs every past step in that frame.
    state = MotionState{};
    state.counter = 9;
    run(1);
    EXPECT_EQ(state.forwardSpeed, 3072);
    EXPECT_EQ(state.stepIndex, 3);
}

TEST_F(MotionRun, RotTurnsOnceAndDrotEveryFrame) {
    std::vector<EventRow> rows(2);
    rows[0].rot = u"0 1 0 90";
    rows[1].frame = 2;
    rows[1].drot = u"0 1 0 1";
    compile(rows);
    run(1);
    EXPECT_NEAR(yawDegrees(state.base), 90.0f, 1e-3f);
    run(1);
    EXPECT_NEAR(yawDegrees(state.base), 90.0f, 1e-3f);
    run(1);  // frame 2: the first per-frame degree
    // The rot gave 90 at frame 0. The drot then adds one degree per frame from frame 2, so frames
    // 2 through 11 reach 100.
    EXPECT_NEAR(yawDegrees(state.base), 91.0f, 1e-3f);
    run(9);
    EXPECT_NEAR(yawDegrees(state.base), 100.0f, 1e-3f);
}

TEST_F(MotionRun, ARotationDrawsOnceForNoAngleAndFourTimesOtherwise) {
    struct Case {
        const char16_t* text;
        int draws;
    } cases[] = {{u"0 1 0 0", 1}, {u"0 1 0 90", 4}, {u"0 0 0 90", 4}, {u"1 0 0 0 1 1 0 0", 1}};
    for (const Case& c : cases) {
        // Both generators and the state are reset for each case, so the count covers only this
        // case's frame.
        random.reset(pelRandCreate(7));
        twin.reset(pelRandCreate(7));
        state = MotionState{};
        EventRow row;
        row.drot = c.text;
        compile({row});
        run(1);
        // The message shows the character code at index 6, which is the angle's first digit in the
        // four-number texts.
        EXPECT_EQ(drawsMade(), c.draws) << static_cast<int>(c.text[6]);
    }
}

TEST_F(MotionRun, RotYTopRightsTheUpAxis) {
    EventRow row;
    row.rot = u"1 0 0 60";
    EventRow right;
    right.frame = 1;
    right.rotYTop = true;
    compile({row, right});
    run(2);
    LMat m;
    LQuat::ToMatrix(state.base, m);
    // The 60-degree pitch tilts the up axis. After rotYTop at frame 1, row 1 of the matrix points
    // along +y again.
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-5f);
}

TEST_F(MotionRun, LockonTurnGrowsByItsDeltaUpToTheLimitAndContinuesPastTheTarget) {
    EventRow row;
    row.lockon = u"2 10 1 continue";
    compile({row});
    // The target stands far off along +x; the bullet faces +z.
    MotionTarget target{{1024 * 1000, 0, 0}, {0, 0, 0}};
    // The turns per frame run 3, 4, 5 and onward to 10, stay capped at 10, then take a last step
    // of 8 that ends at yaw 90, where the +x target lies. After that the yaw holds.
    const float expected[] = {3, 7, 12, 18, 25, 33, 42, 52, 62, 72, 82, 90, 90};
    for (float yaw : expected) {
        run(1, 0, &target);
        EXPECT_NEAR(yawDegrees(state.base), yaw, 1e-2f);
    }
    // Past the target (now behind the bullet's side) it keeps turning.
    target.point = {-1024 * 1000, 0, 1};
    run(1, 0, &target);
    EXPECT_EQ(state.lockonState & kLockonActive, kLockonActive);
}

TEST_F(MotionRun, LockonWithoutContinueEndsOncePassedAndWithoutTurnAtOnce) {
    EventRow row;
    row.lockon = u"1";
    compile({row});
    MotionTarget target{{0, 0, 10240}, {0, 0, 0}};
    run(1, 0, &target);
    // Facing a target straight ahead, the lock-on becomes active and records it. Once the target
    // is behind, it clears to 0.
    EXPECT_EQ(state.lockonState, kLockonActive | kLockonRecorded);
    target.point = {0, 0, -10240};
    run(1, 0, &target);
    EXPECT_EQ(state.lockonState, 0u);

    state = MotionState{};
    EventRow none;
    none.lockon = u"0";
    compile({none});
    run(1, 0, &target);
    EXPECT_EQ(state.lockonState, 0u);
}

TEST_F(MotionRun, GenRandMakesEveryChildAtOnceWithIntervalZero) {
    EventRow row;
    row.genRand = u"0 5";
    row.binds = binds(3);
    compile({row});
    run(1);
    // An interval of 0 queues all five children in the first frame. Each child draws one bind at
    // random, which gives five draws.
    ASSERT_EQ(queue.children.size(), 5u);
    for (const ChildSpawn& child : queue.children) {
        EXPECT_GE(child.motion, 1u);
        EXPECT_LE(child.motion, 3u);
        // Each child sits at the bullet's position, the origin, plus the bind's one-unit +z
        // offset.
        EXPECT_EQ(child.position, (FixedVec3{0, 0, 1024}));
    }
    EXPECT_EQ(drawsMade(), 5);
    run(3);
    // The generator does not fire again in later frames.
    EXPECT_EQ(queue.children.size(), 5u);
}

TEST_F(MotionRun, GenSetTakesBindsInTurnEveryIntervalFrames) {
    EventRow row;
    row.genSet = u"2 4";
    row.binds = binds(3);
    compile({row});
    std::vector<int32_t> frames;
    for (int32_t frame = 0; frame < 10; ++frame) {
        const size_t before = queue.children.size();
        run(1);
        if (queue.children.size() > before) frames.push_back(frame);
    }
    // An interval of 2 fires at frames 0, 2, 4 and 6 until four children exist, and the binds are
    // taken in order 1, 2, 3 and then 1 again.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 2, 4, 6}));
    ASSERT_EQ(queue.children.size(), 4u);
    EXPECT_EQ(queue.children[0].motion, 1u);
    EXPECT_EQ(queue.children[2].motion, 3u);
    EXPECT_EQ(queue.children[3].motion, 1u);
}

TEST_F(MotionRun, GenPatMakesOneChildPerDirectionTurnedByThePattern) {
    EventRow row;
    row.genPat = u"0 1 r2";
    row.binds = binds(1);
    compile({row});
    run(1);
    // There is one child per direction, and six is also the size of set 1 in the pattern test
    // below.
    ASSERT_EQ(queue.children.size(), 6u);
    // The first octahedron direction is -y: the child's offset (0, 0, 1) is turned onto it.
    const LVec f = forwardOf(queue.children[0].rotation);
    EXPECT_NEAR(f.y, -1.0f, 1e-5f);
}

TEST_F(MotionRun, GenCollFiresOnceOnItsAxisAndExitEndsTheBullet) {
    struct Case {
        const char16_t* text;
        uint32_t moveResult;
        size_t children;
        bool ends;
    } cases[] = {
        {u"xz exit", 64, 2, true}, {u"xz", 1, 2, false},     {u"xz", 8, 0, false},
        {u"y", 8, 2, false},       {u"z exit", 1, 0, false},
    };
    for (const Case& c : cases) {
        state = MotionState{};
        queue.children.clear();
        EventRow row;
        row.genColl = c.text;
        row.binds = binds(2);
        compile({row});
        run(1, c.moveResult);
        // One child is made per bind.
        EXPECT_EQ(queue.children.size(), c.children);
        EXPECT_EQ(ended, c.ends);
        run(1, c.moveResult);  // fired at most once
        EXPECT_EQ(queue.children.size(), c.children);
    }
}

TEST_F(MotionRun, ABindWithoutMotionSpawnsNothingButKeepsItsPlaceInTheDraws) {
    EventRow row;
    row.genRand = u"0 40";
    row.binds = binds(2);
    row.binds[0].motion = 0;
    compile({row});
    run(1);
    // All 40 draws are made even though bind 1 has no motion, so only bind 2's children appear.
    EXPECT_EQ(drawsMade(), 40);
    EXPECT_GT(queue.children.size(), 0u);
    EXPECT_LT(queue.children.size(), 40u);
    for (const ChildSpawn& child : queue.children) EXPECT_EQ(child.motion, 2u);
}

TEST_F(MotionRun, AHugeCountWithIntervalZeroIsSpreadOverFrames) {
    EventRow row;
    row.genSet = u"0 2147483647";
    row.binds = binds(1);
    compile({row});
    run(1);
    // The count is capped at kMaxChildrenPerFrame children a frame, and the rest carry over to the
    // next frame.
    EXPECT_EQ(queue.children.size(), static_cast<size_t>(kMaxChildrenPerFrame));
    run(1);
    EXPECT_EQ(queue.children.size(), 2 * static_cast<size_t>(kMaxChildrenPerFrame));
}

TEST(PatternSets, EachRotationCarriesPlusZOntoItsDirection) {
    // These are the expected direction counts for each set, in index order.
    const size_t sizes[kPatternSetCount] = {4, 6, 8, 20, 12};
    for (int32_t set = 0; set < kPatternSetCount; ++set) {
        const std::span<const LVec> directions = patternDirections(set);
        const std::span<const LQuat> rotations = patternRotations(set);
        ASSERT_EQ(directions.size(), sizes[set]);
        ASSERT_EQ(rotations.size(), sizes[set]);
        for (size_t i = 0; i < directions.size(); ++i) {
            const LVec f = forwardOf(rotations[i]);
            EXPECT_NEAR(f.x, directions[i].x, 1e-5f) << set << " " << i;
            EXPECT_NEAR(f.y, directions[i].y, 1e-5f) << set << " " << i;
            EXPECT_NEAR(f.z, directions[i].z, 1e-5f) << set << " " << i;
        }
    }
    // Index 5, past the last set, gives an empty span.
    EXPECT_TRUE(patternRotations(5).empty());
}

}  // namespace
}  // namespace kel
