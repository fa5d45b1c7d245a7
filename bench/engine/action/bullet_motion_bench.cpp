// 2,000 live bullets of 8 motions (lock-on toward a player, a per-frame turn, one attack sphere
// each) run through the motion interpreter, moved, and checked against the other side's player
// and the other side's bullets every frame; against a plain loop doing the same speed,
// quaternion, matrix and move steps and the same sphere tests over arrays of the same size in
// the same run. Reports the time per bullet and frame (bullet_ns), the plain loop's (plain_us
// per frame) and ratio; target: within 4 times the plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/time_against.h"
#include "engine/action/shapes/sphere_set.h"
#include "engine/simulation/bullet_motion.h"
#include "engine/simulation/motion_interpreter.h"
#include "engine/simulation/rotation.h"

namespace {

using kel::FixedVec3;

constexpr int kBullets = 2000;
constexpr int kMotions = 8;
constexpr int32_t kUnit = 1024;
constexpr int32_t kRadius = 256;

struct Refuse : kel::ChildQueue {
    void queueChild(const kel::ChildSpawn&) override {}
};

kel::SphereSet sphereAt(const FixedVec3& at, int32_t radius) {
    kel::SphereSet set;
    set.bounds = {at, radius};
    set.members = {kel::Sphere{at, radius}};
    return set;
}

FixedVec3 startOf(int i) { return {(i % 50) * kUnit, (i / 50 % 4) * kUnit, (i / 200) * kUnit}; }

struct Scene {
    Scene() {
        random = pelRandCreate(5);
        const std::u16string turns[kMotions] = {u"0 1 0 1", u"0 1 0 -1", u"1 0 0 1", u"1 0 0 -1",
                                                u"0 0 1 2", u"0 1 1 1",  u"1 1 0 1", u"0 1 0 0.5"};
        for (int m = 0; m < kMotions; ++m) {
            texts.push_back(turns[m]);
        }
        for (int m = 0; m < kMotions; ++m) {
            kel::EventRow row;
            row.move = u"0.05";
            row.lockon = u"1 3 0.1 continue";
            row.drot = texts[static_cast<size_t>(m)].c_str();
            motions.push_back(kel::compileMotionSteps(std::span(&row, 1), kel::actionDialect()));
        }
        players[0] = sphereAt({25 * kUnit, 0, -10 * kUnit}, kUnit);
        players[1] = sphereAt({25 * kUnit, 0, 20 * kUnit}, kUnit);
        reset();
    }
    ~Scene() { std::free(random); }

    void reset() {
        states.assign(kBullets, kel::MotionState{});
        positions.resize(kBullets);
        spheres.resize(kBullets);
        for (int i = 0; i < kBullets; ++i) {
            positions[static_cast<size_t>(i)] = startOf(i);
            spheres[static_cast<size_t>(i)] = sphereAt(startOf(i), kRadius);
        }
        plainPositions = positions;
        plainBases.assign(kBullets, kel::kIdentityRotation);
        plainSpheres = spheres;
    }

    // One frame of every bullet: motion, move, speed, sphere, generators; then the checks.
    void frame() {
        Refuse refuse;
        for (int i = 0; i < kBullets; ++i) {
            const size_t k = static_cast<size_t>(i);
            kel::MotionState& s = states[k];
            const kel::MotionTarget aim{players[i % 2 == 0 ? 1 : 0].bounds.centre, {0, 0, 0}};
            kel::runMotionSteps(s, motions[k % kMotions], random, positions[k], &aim);
            positions[k] = advance(positions[k], s.base, s.forwardSpeed);
            kel::stepSpeedToward(s.forwardSpeed, s.targetSpeed, s.speedAccel);
            spheres[k] = sphereAt(positions[k], kRadius);
            ++s.counter;
            kel::runGeneration(s, positions[k], s.base, 0, random, refuse);
        }
        hits += check(spheres);
    }

    // The same steps without the interpreter: a per-frame turn and the move.
    void plainFrame() {
        for (int i = 0; i < kBullets; ++i) {
            const size_t k = static_cast<size_t>(i);
            LQuat::Multiply(plainBases[k], plainBases[k], kTurn);
            plainPositions[k] = advance(plainPositions[k], plainBases[k], 51);
            plainSpheres[k] = sphereAt(plainPositions[k], kRadius);
        }
        plainHits += check(plainSpheres);
    }

    static FixedVec3 advance(const FixedVec3& at, const LQuat& base, int32_t speed) {
        LMat m;
        LQuat::ToMatrix(base, m);
        const float z = static_cast<float>(speed);
        return {at.x + kel::roundToInt32(z * m.m[2][0]), at.y + kel::roundToInt32(z * m.m[2][1]),
                at.z + kel::roundToInt32(z * m.m[2][2])};
    }

    // Even bullets are side 0, odd ones side 1: each against the other side's player, and
    // every pair of the two sides.
    int check(const std::vector<kel::SphereSet>& set) const {
        int found = 0;
        for (int i = 0; i < kBullets; ++i)
            found += kel::intersects(set[static_cast<size_t>(i)], players[i % 2 == 0 ? 1 : 0]);
        for (int i = 0; i < kBullets; i += 2)
            for (int j = 1; j < kBullets; j += 2)
                found += kel::intersects(set[static_cast<size_t>(i)], set[static_cast<size_t>(j)]);
        return found;
    }

    static inline const LQuat kTurn = kel::axisRotation({0, 1, 0}, 0.017453292f);
    PEL_RAND* random = nullptr;
    std::vector<std::u16string> texts;
    std::vector<std::vector<kel::MotionStep>> motions;
    kel::SphereSet players[2];
    std::vector<kel::MotionState> states;
    std::vector<FixedVec3> positions;
    std::vector<kel::SphereSet> spheres;
    std::vector<FixedVec3> plainPositions;
    std::vector<LQuat> plainBases;
    std::vector<kel::SphereSet> plainSpheres;
    int64_t hits = 0;
    int64_t plainHits = 0;
};

void BulletsAgainstPlainLoop(benchmark::State& state) {
    Scene scene;
    int frames = 0;
    double seconds = 0.0;
    auto measured = [&] {
        if (++frames % 600 == 0) scene.reset();
        const auto start = std::chrono::steady_clock::now();
        scene.frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto plain = [&] { scene.plainFrame(); };
    tessera::bench::timeAgainst(state, measured, plain, "plain_us");
    state.counters["bullet_ns"] =
        benchmark::Counter(seconds * 1e9 / (static_cast<double>(kBullets) * frames));
    benchmark::DoNotOptimize(scene.hits + scene.plainHits);
}
BENCHMARK(BulletsAgainstPlainLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
