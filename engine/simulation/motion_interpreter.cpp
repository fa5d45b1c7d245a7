#include "engine/simulation/motion_interpreter.h"

#include <cmath>

#include "engine/script/core_natives.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/pattern_sets.h"
#include "engine/simulation/rotation.h"

namespace kel {

namespace {

constexpr float kTiny = 0.000001f;

LVec row(const LMat& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

LMat matrixOf(const LQuat& q) {
    LMat m;
    LQuat::ToMatrix(q, m);
    return m;
}

// v x M for the row vector v.
LVec rotate(const LVec& v, const LMat& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

int32_t addClamped(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// position + round(offset x M) per axis.
FixedVec3 offsetBy(const FixedVec3& position, const FixedVec3& offset, const LMat& m) {
    const LVec turned = rotate(
        {static_cast<float>(offset.x), static_cast<float>(offset.y), static_cast<float>(offset.z)},
        m);
    return {addClamped(position.x, roundToInt32(turned.x)),
            addClamped(position.y, roundToInt32(turned.y)),
            addClamped(position.z, roundToInt32(turned.z))};
}

LQuat product(const LQuat& a, const LQuat& b) {
    LQuat out;
    LQuat::Multiply(out, a, b);
    return out;
}

// The drawn rotation of a Rot or DRot step: one draw for the angle, three more for the axis
// unless the angle is nearly zero.
LQuat drawRotation(const RandomRotation& r, PEL_RAND* random) {
    const float angleDraw = nextRandomUnit(random);
    const float angle = wrapRadians(r.angleBase + r.angleRange * angleDraw);
    if (std::fabs(angle) < kTiny) return kIdentityRotation;
    const float xDraw = nextRandomUnit(random);
    const float yDraw = nextRandomUnit(random);
    const float zDraw = nextRandomUnit(random);
    const LVec axis{xDraw * r.axisRange.x + r.axisBase.x, yDraw * r.axisRange.y + r.axisBase.y,
                    zDraw * r.axisRange.z + r.axisBase.z};
    if (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z) < kTiny) return kIdentityRotation;
    return axisRotation(axis, angle);
}

// Turns the base so that its up axis (second row) points along world +y.
void rightUp(MotionState& state) {
    constexpr LVec worldUp{0.0f, 1.0f, 0.0f};
    const LVec up = row(matrixOf(state.base), 1);
    const LVec axis = LVec::Cross(up, worldUp);
    if (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z) < kTiny) return;
    state.base = product(axisRotation(axis, LVec::AngleBetween(worldUp, up)), state.base);
}

void startGenerator(MotionState& state, const MotionStep& step) {
    const bool armed = step.kind == StepKind::GenColl ? !step.binds.empty()
                                                      : step.count != 0 && !step.binds.empty();
    state.generation = armed ? step.kind : StepKind::None;
    state.generationsLeft = 0;
    if (!armed) return;
    state.binds = step.binds;
    if (step.kind == StepKind::GenColl) {
        state.collAxis = step.axis;
        state.collFlags = step.collFlags;
        return;
    }
    state.generationsLeft = step.count;
    state.interval = step.interval;
    state.countdown = 0;
    state.sequence = step.kind == StepKind::GenPat ? step.pattern : 0;
}

// Runs one step; a Rot step leaves its turn in oneShot.
void runStep(MotionState& state, const MotionStep& step, PEL_RAND* random, LQuat& oneShot) {
    switch (step.kind) {
    case StepKind::Move:
        state.forwardSpeed = step.speed;
        state.targetSpeed = step.targetSpeed;
        state.speedAccel = step.accel;
        break;
    case StepKind::Lockon:
        state.lockonState = kLockonActive;
        if (step.lockonFlags & kLockonContinue) state.lockonState |= kLockonKeepsOn;
        if (step.lockonFlags & kLockonXz) state.lockonState |= kLockonFlat;
        if (step.lockonFlags & kLockonRotX) state.lockonState |= kLockonNoRoll;
        state.turn = step.turn * state.lockonBias;
        state.limit = step.limit * state.lockonBias;
        state.delta = step.delta * state.lockonBias;
        break;
    case StepKind::Rot:
        oneShot = drawRotation(step.rotation, random);
        break;
    case StepKind::DRot:
        state.perFrame = drawRotation(step.rotation, random);
        break;
    case StepKind::RotYTop:
        rightUp(state);
        break;
    case StepKind::GenRand:
    case StepKind::GenSet:
    case StepKind::GenPat:
    case StepKind::GenColl:
        startGenerator(state, step);
        break;
    case StepKind::None:
        break;
    }
}

void stepTurn(MotionState& state) {
    state.turn += state.delta;
    if (state.delta > 0.0f) {
        if (state.turn > state.limit) state.turn = state.limit;
    } else if (state.turn < state.limit) {
        state.turn = state.limit;
    }
}

LVec normalised(const LVec& v) {
    LVec out;
    LVec::Normalize(v, out);
    return out;
}

void lockOn(MotionState& state, const FixedVec3& position, const MotionTarget& target) {
    const LMat m = matrixOf(state.base);
    const LVec offset = rotate(target.offset, m);
    const auto axisTo = [](int32_t point, float offsetUnits, int32_t from) {
        return static_cast<float>(int64_t{point} + toFixed(offsetUnits) - from);
    };
    const LVec direction = normalised({axisTo(target.point.x, offset.x, position.x),
                                       axisTo(target.point.y, offset.y, position.y),
                                       axisTo(target.point.z, offset.z, position.z)});
    LVec steer = direction;
    if (state.lockonState & kLockonFlat) steer = normalised({steer.x, 0.0f, steer.z});
    if (state.lockonState & kLockonNoRoll) {
        const LVec side = row(m, 0);
        const float along = LVec::Dot(steer, side);
        steer = normalised(
            {steer.x - side.x * along, steer.y - side.y * along, steer.z - side.z * along});
    }
    const LVec forward = row(m, 2);
    float angle = LVec::AngleBetween(forward, steer);
    if (angle >= kTiny) {
        if (angle > state.turn) angle = state.turn;
        if (angle < -state.turn) angle = -state.turn;
        state.base = product(axisRotation(LVec::Cross(forward, steer), angle), state.base);
    }
    if (state.lockonState & kLockonKeepsOn) return;
    if (!(state.lockonState & kLockonRecorded)) {
        state.recordedDirection = direction;
        state.lockonState |= kLockonRecorded;
    } else if (LVec::Dot(state.recordedDirection, direction) <= 0.0f) {
        state.lockonState = 0;
    }
}

void queueFromBind(const MotionBind& bind, const LQuat& turn, const FixedVec3& position,
                   const LQuat& rotation, const LMat& m, ChildQueue& queue) {
    // A bind whose motion was refused when it was compiled spawns nothing.
    if (bind.motion == 0) return;
    ChildSpawn child;
    child.motion = bind.motion;
    child.position = offsetBy(position, bind.offset, m);
    child.rotation = product(rotation, product(turn, bind.rotation));
    child.targetOffset = bind.targetOffset;
    queue.queueChild(child);
}

const MotionBind& randomBind(const MotionState& state, PEL_RAND* random) {
    const int32_t last = static_cast<int32_t>(state.binds.size()) - 1;
    return state.binds[static_cast<size_t>(randomRangeInt(0, last, random))];
}

// One generation; the number of children it asked for.
int32_t generateOnce(MotionState& state, const FixedVec3& position, const LQuat& rotation,
                     const LMat& m, PEL_RAND* random, ChildQueue& queue) {
    switch (state.generation) {
    case StepKind::GenRand:
        queueFromBind(randomBind(state, random), kIdentityRotation, position, rotation, m, queue);
        return 1;
    case StepKind::GenSet:
        if (state.sequence < 0 || static_cast<size_t>(state.sequence) >= state.binds.size())
            state.sequence = 0;
        queueFromBind(state.binds[static_cast<size_t>(state.sequence++)], kIdentityRotation,
                      position, rotation, m, queue);
        return 1;
    case StepKind::GenPat: {
        const std::span<const LQuat> directions = patternRotations(state.sequence);
        for (const LQuat& direction : directions)
            queueFromBind(randomBind(state, random), direction, position, rotation, m, queue);
        return static_cast<int32_t>(directions.size());
    }
    default:
        return 0;
    }
}

}  // namespace

void stepSpeedToward(int32_t& speed, int32_t target, int32_t accel) {
    if (accel < 1 ? target >= speed : speed >= target) return;
    const int32_t next = addClamped(speed, accel);
    const bool passed = accel < 1 ? next < target : next > target;
    speed = passed ? target : next;
}

float nextRandomUnit(PEL_RAND* random) {
    return static_cast<float>(static_cast<double>(pelRandNext(random)) * 0x1p-32);
}

void runMotionSteps(MotionState& state, std::span<const MotionStep> steps, PEL_RAND* random,
                    const FixedVec3& position, const MotionTarget* target) {
    LQuat oneShot = kIdentityRotation;
    while (state.stepIndex >= 0 && static_cast<size_t>(state.stepIndex) < steps.size() &&
           steps[static_cast<size_t>(state.stepIndex)].frame <= state.counter) {
        runStep(state, steps[static_cast<size_t>(state.stepIndex)], random, oneShot);
        ++state.stepIndex;
    }
    state.base = product(state.base, product(oneShot, state.perFrame));
    if (!(state.lockonState & kLockonActive)) return;
    stepTurn(state);
    if (state.turn == 0.0f && state.delta == 0.0f) {
        state.lockonState = 0;
        return;
    }
    if (target) lockOn(state, position, *target);
}

uint32_t collisionAxisBits(int32_t axis) {
    switch (axis) {
    case 1:
        return 8;
    case 2:
        return 64;
    case 3:
        return 65;
    default:
        return 1;
    }
}

bool runGeneration(MotionState& state, const FixedVec3& position, const LQuat& rotation,
                   uint32_t moveResult, PEL_RAND* random, ChildQueue& queue) {
    if (state.generation == StepKind::None || state.binds.empty()) return false;
    const LMat m = matrixOf(rotation);
    if (state.generation == StepKind::GenColl) {
        if (!(moveResult & collisionAxisBits(state.collAxis))) return false;
        for (const MotionBind& bind : state.binds)
            queueFromBind(bind, kIdentityRotation, position, rotation, m, queue);
        state.generation = StepKind::None;
        return (state.collFlags & kGenCollExit) != 0;
    }
    for (int32_t asked = 0; state.generationsLeft > 0 && asked < kMaxChildrenPerFrame;) {
        if (state.countdown > 0) {
            --state.countdown;
            break;
        }
        state.countdown = state.interval;
        --state.generationsLeft;
        asked += generateOnce(state, position, rotation, m, random, queue);
    }
    return false;
}

}  // namespace kel
