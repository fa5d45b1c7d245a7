/*
 * Advances one bullet's motion each frame, then runs its generators. runStepsAndTurns executes the
 * steps due by the frame counter, composes the one-shot and per-frame turns into the base, and
 * advances the lock-on turn rate. The two lockOn overloads then steer the base through
 * lockOnToward. After the move, runGeneration and runFieldGeneration read the generator that
 * startGenerator armed in MotionState and hand children to a queue. runCountedGenerations holds
 * the interval-and-count timing both of them share.
 */
#include "engine/simulation/motion_interpreter.h"

#include <cmath>

#include "engine/script/core_natives.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/pattern_sets.h"
#include "engine/simulation/rotation.h"
#include "foundation/DMathTrig.h"

namespace kel {

namespace {

// Rows 0, 1 and 2 serve below as the bullet's side, up and forward axes.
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
    // The sum is taken in 64 bits so an overflow saturates instead of wrapping: INT32_MAX + 5
    // gives INT32_MAX.
    const int64_t sum = int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// position + round(offset x M) per axis.
FixedVec3 offsetBy(const FixedVec3& position, const FixedVec3& offset, const LMat& m) {
    // The offset is turned in float and each axis is rounded half away from zero before the
    // clamped add, so the child's position stays in 1/1024 units.
    const LVec turned = rotate(
        {static_cast<float>(offset.x), static_cast<float>(offset.y), static_cast<float>(offset.z)},
        m);
    return {addClamped(position.x, roundToInt32(turned.x)),
            addClamped(position.y, roundToInt32(turned.y)),
            addClamped(position.z, roundToInt32(turned.z))};
}

// Turns the base so that its up axis (second row) points along world +y.
void rightUp(MotionState& state) {
    constexpr LVec worldUp{0.0f, 1.0f, 0.0f};
    const LVec up = row(matrixOf(state.base), 1);
    const LVec axis = LVec::Cross(up, worldUp);
    // The cross product vanishes when up already runs along the world vertical; below
    // kTinyRotation the base is left unchanged, which also keeps a near-zero axis out of
    // axisRotation.
    if (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z) < kTinyRotation) return;
    state.base = product(axisRotation(axis, LVec::AngleBetween(worldUp, up)), state.base);
}

// Arms the step's generator or disarms the current one. A step without binds, or a counted kind
// with count 0, sets generation to None; GenColl and GenTimeout need no count. The binds are kept
// as spans, which do not own their elements, so the step's bind arrays must outlive the generator.
void startGenerator(MotionState& state, const MotionStep& step) {
    const bool hasBinds = !step.binds.empty() || !step.fieldBinds.empty();
    const bool needsCount = step.kind != StepKind::GenColl && step.kind != StepKind::GenTimeout;
    const bool armed = hasBinds && (!needsCount || step.count != 0);
    state.generation = armed ? step.kind : StepKind::None;
    state.generationsLeft = 0;
    if (!armed) return;
    state.binds = step.binds;
    state.fieldBinds = step.fieldBinds;
    // A collision generator keeps only its axis and flags, and generationsLeft stays 0.
    if (step.kind == StepKind::GenColl) {
        state.collAxis = step.axis;
        state.collFlags = step.collFlags;
        return;
    }
    state.generationsLeft = step.count;
    // A timeout generator needs only its count; interval, countdown and sequence keep their old
    // values.
    if (step.kind == StepKind::GenTimeout) return;
    state.interval = step.interval;
    // With countdown 0 the first generation runs at the next generation call.
    state.countdown = 0;
    // For GenPat the sequence names the pattern set; GenSet starts at bind 0.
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
        // Plain assignment drops kLockonRecorded, so a new lock-on step restarts the
        // passed-the-target check. Turn, limit and delta are all scaled by the bullet's
        // lockonBias.
        state.lockonState = kLockonActive;
        if (step.lockonFlags & kLockonContinue) state.lockonState |= kLockonKeepsOn;
        if (step.lockonFlags & kLockonXz) state.lockonState |= kLockonFlat;
        if (step.lockonFlags & kLockonRotX) state.lockonState |= kLockonNoRoll;
        if (step.lockonFlags & kLockonStrict) state.lockonState |= kLockonUpright;
        state.turn = step.turn * state.lockonBias;
        state.limit = step.limit * state.lockonBias;
        state.delta = step.delta * state.lockonBias;
        break;
    case StepKind::Rot:
        // oneShot is applied this frame only, while DRot replaces perFrame, which applies every
        // frame. If two Rot steps fall in one frame, only the last one's draw is kept.
        oneShot = drawRotation(step.rotation, drawsFrom(random), AxisDraws::InOrder);
        break;
    case StepKind::DRot:
        state.perFrame = drawRotation(step.rotation, drawsFrom(random), AxisDraws::InOrder);
        break;
    case StepKind::RotYTop:
        rightUp(state);
        break;
    case StepKind::GenRand:
    case StepKind::GenSet:
    case StepKind::GenPat:
    case StepKind::GenColl:
    case StepKind::GenTimeout:
        startGenerator(state, step);
        break;
    case StepKind::None:
        break;
    }
}

// Moves turn by delta toward limit without passing it. For example, turn 0.1, delta 0.05 and limit
// 0.12 give 0.12, not 0.15; a zero or negative delta holds turn at no less than limit.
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

// The arc cosine of a dot product clamped into [-1, 1].
float angleOfDot(float dot) {
    // The clamp keeps float rounding just past ±1 out of the arc cosine.
    if (dot >= 1.0f) return 0.0f;
    if (dot <= -1.0f) return 3.1415927f;
    return mirel::DMathAcos(dot);
}

// The roll about the turned forward axis that brings the turned up axis onto the old up axis
// without its part along the new forward axis (the bullet keeps its roll); none when the new
// forward axis runs along the old up axis. The wanted axis is normalised: unnormalised, its
// dot product would read a bullet that already stands upright as rolled whenever it climbs or
// dives, and roll it away each frame.
LQuat uprightRoll(const LQuat& turn, const LMat& m) {
    const LVec up = row(m, 1);
    const LMat t = matrixOf(turn);
    const LVec turnedUp = rotate(up, t);
    const LVec turnedForward = rotate(row(m, 2), t);
    // For a unit forward f, (f × up) × f equals up minus its part along f: the old up projected
    // off the new forward axis.
    const LVec wanted = LVec::Cross(LVec::Cross(turnedForward, up), turnedForward);
    if (std::fabs(wanted.x) + std::fabs(wanted.y) + std::fabs(wanted.z) < kTinyRotation)
        return kIdentityRotation;
    const LVec unitWanted = normalised(wanted);
    // The arc cosine gives only the size of the roll. Both signs are tried, and the one whose
    // turned up lands closer to wanted, by the larger dot, is kept.
    const float roll = angleOfDot(LVec::Dot(turnedUp, unitWanted));
    const LQuat plus = axisRotation(turnedForward, roll);
    const LQuat minus = axisRotation(turnedForward, -roll);
    const float plusDot = LVec::Dot(rotate(turnedUp, matrixOf(plus)), unitWanted);
    const float minusDot = LVec::Dot(rotate(turnedUp, matrixOf(minus)), unitWanted);
    return plusDot >= minusDot ? plus : minus;
}

// Turns the base toward the target by at most the turn of the frame, given the vector from the
// bullet to the target point, then ends the lock-on when the bullet has passed the target.
void lockOnToward(MotionState& state, const LMat& m, const LVec& toTarget) {
    const LVec direction = normalised(toTarget);
    LVec steer = direction;
    // Dropping the vertical part leaves a horizontal steer, so the turn is only about the vertical
    // axis.
    if (state.lockonState & kLockonFlat) steer = normalised({steer.x, 0.0f, steer.z});
    if (state.lockonState & kLockonNoRoll) {
        // Removing the steer's part along the side axis (row 0) keeps the turn in the bullet's
        // forward-up plane.
        const LVec side = row(m, 0);
        const float along = LVec::Dot(steer, side);
        steer = normalised(
            {steer.x - side.x * along, steer.y - side.y * along, steer.z - side.z * along});
    }
    const LVec forward = row(m, 2);
    float angle = LVec::AngleBetween(forward, steer);
    // Below kTinyRotation no turn is made, which also avoids a near-zero cross product as the
    // axis. Otherwise the angle is clamped into [-turn, turn], the turn rate of the frame.
    if (angle >= kTinyRotation) {
        if (angle > state.turn) angle = state.turn;
        if (angle < -state.turn) angle = -state.turn;
        LQuat turn = axisRotation(LVec::Cross(forward, steer), angle);
        if (state.lockonState & kLockonUpright) turn = product(uprightRoll(turn, m), turn);
        state.base = product(turn, state.base);
    }
    // Unless continue is set, the first steering frame records the direction to the target. Later,
    // a zero or negative dot with that record means the direction has swung by 90 degrees or more;
    // the bullet has passed the target, and all lock-on bits clear.
    if (state.lockonState & kLockonKeepsOn) return;
    if (!(state.lockonState & kLockonRecorded)) {
        state.recordedDirection = direction;
        state.lockonState |= kLockonRecorded;
    } else if (LVec::Dot(state.recordedDirection, direction) <= 0.0f) {
        state.lockonState = 0;
    }
}

// The action engine's aim: in 1/1024 units, the offset turned with the bullet.
void lockOn(MotionState& state, const FixedVec3& position, const MotionTarget& target) {
    const LMat m = matrixOf(state.base);
    const LVec offset = rotate(target.offset, m);
    const auto axisTo = [](int32_t point, float offsetUnits, int32_t from) {
        // Each axis adds point, offset and position in 64 bits before converting to float, so the
        // sum cannot overflow. For example, point 2048, offset 1.5 units (1536) and position 1024
        // give 2560.
        return static_cast<float>(int64_t{point} + toFixed(offsetUnits) - from);
    };
    lockOnToward(
        state, m,
        {axisTo(target.point.x, offset.x, position.x), axisTo(target.point.y, offset.y, position.y),
         axisTo(target.point.z, offset.z, position.z)});
}

// The field engine's aim: in world units, a fixed offset turned once and kept.
void lockOn(MotionState& state, const LVec& position, FieldAim& aim) {
    const LMat m = matrixOf(state.base);
    LVec offset = aim.offset;
    if (!aim.offsetFixed) {
        offset = rotate(offset, m);
    } else if (!aim.offsetTurned) {
        // The turned offset is written back to aim, so later frames reuse it unchanged instead of
        // turning it again.
        aim.offset = offset = rotate(offset, m);
        aim.offsetTurned = true;
    }
    lockOnToward(state, m,
                 {aim.position.x + offset.x - position.x, aim.position.y + offset.y - position.y,
                  aim.position.z + offset.z - position.z});
}

// The due steps and the turns of the frame; true when the lock-on goes on steering.
bool runStepsAndTurns(MotionState& state, std::span<const MotionStep> steps, PEL_RAND* random) {
    LQuat oneShot = kIdentityRotation;
    // Steps run while their frame is at or before counter. A step with a later frame holds back
    // every step listed after it, so the steps must be sorted by frame. A negative or past-the-end
    // stepIndex runs nothing.
    while (state.stepIndex >= 0 && static_cast<size_t>(state.stepIndex) < steps.size() &&
           steps[static_cast<size_t>(state.stepIndex)].frame <= state.counter) {
        runStep(state, steps[static_cast<size_t>(state.stepIndex)], random, oneShot);
        ++state.stepIndex;
    }
    // The composition runs on every frame; without a Rot step oneShot stays identity and only
    // perFrame turns the base.
    state.base = product(state.base, product(oneShot, state.perFrame));
    if (!(state.lockonState & kLockonActive)) return false;
    // The turn rate advances before the steer. With turn and delta both 0 the lock-on could never
    // turn again, so it ends.
    stepTurn(state);
    if (state.turn == 0.0f && state.delta == 0.0f) {
        state.lockonState = 0;
        return false;
    }
    return true;
}

// The child's rotation composes the parent's rotation, the generator's extra turn (identity or a
// pattern direction) and the bind's own rotation.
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

// The counted generators (GenRand, GenSet, GenPat) of one frame: while generations are left,
// a countdown above 0 is counted down and ends the frame, else one generation runs and the
// countdown restarts at the interval; at most `cap` children are asked for. spawn(bind index,
// extra turn) asks for one child.
template <class Spawn>
void runCountedGenerations(MotionState& state, size_t bindCount, int32_t cap, PEL_RAND* random,
                           Spawn&& spawn) {
    if (state.generation != StepKind::GenRand && state.generation != StepKind::GenSet &&
        state.generation != StepKind::GenPat)
        return;
    // With no binds last would be -1, but both callers return early on empty binds before reaching
    // this.
    const int32_t last = static_cast<int32_t>(bindCount) - 1;
    const auto randomIndex = [&] { return static_cast<size_t>(randomRangeInt(0, last, random)); };
    // asked counts children, not generations, and cap is checked only between generations, so a
    // GenPat generation asks for its whole pattern even if that takes asked past cap.
    for (int32_t asked = 0; state.generationsLeft > 0 && asked < cap;) {
        if (state.countdown > 0) {
            --state.countdown;
            break;
        }
        // The countdown restarts at the interval, so generations come every interval + 1 frames.
        // Interval 2 runs at frames 0, 3 and 6; interval 0 keeps generating in the same frame
        // until the count or cap runs out.
        state.countdown = state.interval;
        --state.generationsLeft;
        switch (state.generation) {
        case StepKind::GenRand:
            spawn(randomIndex(), kIdentityRotation);
            ++asked;
            break;
        case StepKind::GenSet:
            // An out-of-range sequence, such as one past the last bind or one left by a GenPat,
            // restarts at bind 0, so GenSet cycles: with 3 binds it takes 0, 1, 2, 0, and so on.
            if (state.sequence < 0 || static_cast<size_t>(state.sequence) >= bindCount)
                state.sequence = 0;
            spawn(static_cast<size_t>(state.sequence++), kIdentityRotation);
            ++asked;
            break;
        case StepKind::GenPat: {
            const std::span<const LQuat> directions = patternRotations(state.sequence);
            // Each direction of the pattern set spawns one child from a randomly chosen bind,
            // turned by that direction.
            for (const LQuat& direction : directions) spawn(randomIndex(), direction);
            asked += static_cast<int32_t>(directions.size());
            break;
        }
        default:
            break;
        }
    }
}

void queueFieldChild(const FieldBind& bind, const LQuat& turn, const FieldParent& parent,
                     PEL_RAND* random, FieldChildQueue& queue) {
    // The draws come before the refusal check, so a child that spawns nothing still consumes its
    // draws and the random sequence for later children does not change.
    const BindPlacement placed = drawBindPlacement(bind, drawsFrom(random));
    const bool attached = (bind.flags & kBindAttached) != 0;
    if (bind.motion == 0 || (attached && !parent.hasOwner)) return;
    // An attached child is placed in the owner's frame through the parent's local pose; any other
    // child is placed through its world pose.
    const FieldPose& frame = attached ? parent.local : parent.world;
    const LVec turned = rotate(placed.position, matrixOf(frame.rotation));
    FieldChild child;
    child.motion = bind.motion;
    if (bind.flags & kBindAttached) child.requestFlags |= kChildAttached;
    if (bind.flags & kBindFixedOffset) child.requestFlags |= kChildFixedOffset;
    child.position = {turned.x + frame.position.x, turned.y + frame.position.y,
                      turned.z + frame.position.z};
    child.rotation = product(product(frame.rotation, turn), placed.rotation);
    child.targetOffset = placed.targetOffset;
    if (bind.flags & kBindTrackRotLimit) child.trackRotLimit = bind.trackRotLimit;
    if (bind.flags & kBindTimeout) child.timeout = bind.timeout;
    queue.queueFieldChild(child);
}

// The surfaces a field collision generator watches: 1 << surface, none for an unknown word.
uint32_t surfaceBits(int32_t surface) { return surface >= 0 && surface <= 3 ? 1u << surface : 0u; }

}  // namespace

void stepSpeedToward(int32_t& speed, int32_t target, int32_t accel) {
    // Nothing changes when the speed already stands at or beyond the target in accel's direction.
    // Otherwise the clamped sum is held at the target if it overshoots: speed 100, target 250 and
    // accel 100 give 200, then 250 instead of 300.
    if (accel < 1 ? target >= speed : speed >= target) return;
    const int32_t next = addClamped(speed, accel);
    const bool passed = accel < 1 ? next < target : next > target;
    speed = passed ? target : next;
}

void runMotionSteps(MotionState& state, std::span<const MotionStep> steps, PEL_RAND* random,
                    const FixedVec3& position, const MotionTarget* target) {
    // The lock-on steers only when runStepsAndTurns leaves it active and a target is given; a null
    // target skips steering but not the turn-rate update.
    if (runStepsAndTurns(state, steps, random) && target) lockOn(state, position, *target);
}

void runFieldProgram(MotionState& state, std::span<const MotionStep> steps, PEL_RAND* random,
                     const LVec& localPosition, FieldAim* aim) {
    if (runStepsAndTurns(state, steps, random) && aim) lockOn(state, localPosition, *aim);
}

uint32_t collisionAxisBits(int32_t axis) {
    switch (axis) {
    case 1:
        return 8;
    case 2:
        return 64;
    case 3:
        return 65;
    // Any axis other than 1 to 3, including 0 and negative values, watches the x bit.
    default:
        return 1;
    }
}

bool runGeneration(MotionState& state, const FixedVec3& position, const LQuat& rotation,
                   uint32_t moveResult, PEL_RAND* random, ChildQueue& queue) {
    // With nothing armed or no binds, no child is queued and the bullet goes on.
    if (state.generation == StepKind::None || state.binds.empty()) return false;
    // The parent's matrix is built once and shared by all children of the frame.
    const LMat m = matrixOf(rotation);
    if (state.generation == StepKind::GenColl) {
        // A collision generator fires on the first frame whose move result has a watched bit. It
        // queues every bind with no extra turn, then disarms, so it fires at most once.
        if (!(moveResult & collisionAxisBits(state.collAxis))) return false;
        for (const MotionBind& bind : state.binds)
            queueFromBind(bind, kIdentityRotation, position, rotation, m, queue);
        state.generation = StepKind::None;
        return (state.collFlags & kGenCollExit) != 0;
    }
    runCountedGenerations(state, state.binds.size(), kMaxChildrenPerFrame, random,
                          [&](size_t index, const LQuat& turn) {
                              queueFromBind(state.binds[index], turn, position, rotation, m, queue);
                          });
    return false;
}

bool runFieldGeneration(MotionState& state, const FieldParent& parent, uint32_t surfacesMet,
                        bool timedOut, PEL_RAND* random, FieldChildQueue& queue) {
    const std::span<const FieldBind> binds = state.fieldBinds;
    if (state.generation == StepKind::None || binds.empty()) return false;
    const auto spawn = [&](size_t index, const LQuat& turn) {
        queueFieldChild(binds[index], turn, parent, random, queue);
    };
    switch (state.generation) {
    case StepKind::GenColl:
        // Here collAxis is a surface index (0 land, 1 wall, 2 ceiling, 3 receiver) read by
        // surfaceBits, not the move-result axis of collisionAxisBits.
        if (!(surfacesMet & surfaceBits(state.collAxis))) return false;
        for (size_t i = 0; i < binds.size(); ++i) spawn(i, kIdentityRotation);
        state.generation = StepKind::None;
        return (state.collFlags & kGenCollExit) != 0;
    case StepKind::GenTimeout: {
        if (!timedOut) return false;
        // At most kMaxFieldChildrenPerFrame children are spawned, with binds taken in turn: a
        // count of 5 with 2 binds uses binds 0, 1, 0, 1, 0. The generator then disarms, and the
        // bullet always ends.
        const int32_t count = state.generationsLeft < kMaxFieldChildrenPerFrame
                                  ? state.generationsLeft
                                  : kMaxFieldChildrenPerFrame;
        for (int32_t i = 0; i < count; ++i)
            spawn(static_cast<size_t>(i) % binds.size(), kIdentityRotation);
        state.generation = StepKind::None;
        state.generationsLeft = 0;
        return true;
    }
    default:
        // GenRand, GenSet and GenPat share the counted timing of the action engine, capped at the
        // field bound; any other kind returns from runCountedGenerations at once.
        runCountedGenerations(state, binds.size(), kMaxFieldChildrenPerFrame, random, spawn);
        return false;
    }
}

}  // namespace kel
