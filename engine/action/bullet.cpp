/*
 * Runs one bullet from spawn to end. spawn places it in the world, relative to its owner, or
 * following the owner, and resets its per-flight state. Each update first handles pending ending
 * events and the timeout. It then runs either the compiled motion steps or the current end
 * animation, builds a move, and clips that move to the stage's bullet box while the generation is
 * GenColl. After applying the move it records the distance actually travelled, eases the speed,
 * rebuilds the attack spheres from the model and runs the generators. init must come before spawn,
 * and spawn before update.
 */
#include "engine/action/bullet.h"

#include "engine/action/action_engine.h"
#include "engine/action/bullet_manager.h"
#include "engine/action/player.h"
#include "engine/action/stage.h"
#include "engine/simulation/rotation.h"
#include "model3d/L3DObjectInstance.h"

namespace kel {

namespace {

// Indexed by BulletState, so the order must match the enum: index 0 is Normal and index 3 is
// Erase.
constexpr const char16_t* kAnimationNames[] = {u"normal", u"fadeout", u"hit", u"erase"};

LMat matrixOf(const LQuat& q) {
    LMat m;
    LQuat::ToMatrix(q, m);
    return m;
}

// The addition happens in 64 bits, so the sum cannot wrap before saturate narrows it back to
// int32.
int32_t addClamped(int64_t a, int64_t b) { return saturate(a + b); }

// from + round(v x M) per axis.
FixedVec3 turnedFrom(const FixedVec3& from, const FixedVec3& v, const LMat& m) {
    // Each result axis is v dotted with a column of m. An identity matrix gives from + v, for
    // example (10,0,0) + (0,0,5) = (10,0,5).
    const float x = static_cast<float>(v.x), y = static_cast<float>(v.y),
                z = static_cast<float>(v.z);
    return {addClamped(from.x, roundToInt32(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0])),
            addClamped(from.y, roundToInt32(x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1])),
            addClamped(from.z, roundToInt32(x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2]))};
}

// The move along one axis stopped at the box's faces.
int32_t clipToBox(int32_t move, int32_t from, int32_t min, int32_t max) {
    // The target is computed in 64 bits so from + move cannot overflow. With from=90, max=100 and
    // move=25, the target is 115, so the move becomes 10. If from is already past max, the move
    // becomes 0: the bullet stops but is not pushed back.
    const int64_t to = int64_t{from} + move;
    if (move > 0 && to > max) return static_cast<int32_t>(max > from ? int64_t{max} - from : 0);
    if (move < 0 && to < min) return static_cast<int32_t>(min < from ? int64_t{min} - from : 0);
    return move;
}

}  // namespace

void Bullet::init(BulletType& owner, Engine& engine, const char16_t* directory,
                  const char16_t* geometryName, const Bullet* first) {
    type = &owner;
    // A later instance shares the first one's geometry only if the first actually got one;
    // otherwise it tries to load again.
    Geometry* geometry = first && first->model.current
                             ? model.share(*first->model.current)
                             : model.load(engine, directory, geometryName);
    model.current = geometry;
    // Without geometry all four animations stay null, so every ending ends the bullet at once.
    if (!geometry) return;
    for (size_t i = 0; i < animations.size(); ++i) {
        AnimationEntry* entry = geometry->findAnimation(kAnimationNames[i]);
        // Another animation than "normal" that falls back on the default is missing.
        const bool missing = i != 0 && (entry == &geometry->defaultEntry ||
                                        entry->animation == geometry->defaultEntry.animation);
        // Normal keeps whatever findAnimation returns, even the default entry; only the end
        // animations count as missing.
        animations[i] = missing ? nullptr : entry;
    }
}

void Bullet::spawn(BulletMotion& newMotion, int32_t mode, const Player* owner, const FixedVec3& at,
                   const LQuat& turn, Player* newTarget, const FixedVec3& newTargetOffset,
                   float lockonBias) {
    motion = &newMotion;
    // Slot 2 means "not following"; update only looks up an owner when trackSlot is not 2.
    trackSlot = 2;
    LQuat base = turn;
    // Placement is tested as bits, so following wins when both bits are set. A mode without an
    // owner falls through to world placement.
    if ((mode & kPlaceFollowing) && owner) {
        trackSlot = owner->slot();
        localOffset = at;
        // A following bullet keeps its offset in the owner's frame and uses only the owner's yaw.
        // Its base stays turn.
        position = turnedFrom(owner->position, at, matrixOf(yRotation(owner->trackAngle)));
    } else if ((mode & kPlaceRelative) && owner) {
        position = turnedFrom(owner->position, at, matrixOf(owner->rotation));
        // A relative bullet is placed once with the owner's full rotation, and its base becomes
        // the owner's rotation times turn.
        LQuat::Multiply(base, owner->rotation, turn);
    } else {
        position = at;
    }
    rotation = base;
    setSpeed(0, 0, 0);
    moveFlags = 0;
    target = newTarget;
    targetOffset = newTargetOffset.toFloat();
    lastMove = FixedVec3{};
    // spawnQueued sets the erosion budget after spawn when the motion has an erosion node.
    erosionLeft = 0;
    collidable = true;
    pendingEvents = 0;
    state = BulletState::Normal;
    motionState = MotionState{};
    motionState.base = base;
    motionState.lockonBias = lockonBias;
    model.setAnimation(animations[0]);
}

bool Bullet::startEnding(BulletState ending) {
    // Collision and the level lists are left even when the animation is missing, so a false return
    // leaves a bullet that hits nothing and is about to be freed.
    collidable = false;
    leaveLevels(*this);
    AnimationEntry* entry = animations[static_cast<size_t>(ending)];
    if (!entry) return false;
    state = ending;
    // The counter restarts so update can compare it against the end animation's last frame.
    motionState.counter = 0;
    model.setAnimation(entry);
    return true;
}

bool Bullet::runEnding() {
    if (pendingEvents) {
        // A hit outranks a fade, and a fade outranks an erase. All pending bits are cleared
        // together, so the losing events are dropped.
        const BulletState ending = (pendingEvents & kPendingHit)    ? BulletState::Hit
                                   : (pendingEvents & kPendingFade) ? BulletState::Fadeout
                                                                    : BulletState::Erase;
        pendingEvents = 0;
        if (!startEnding(ending)) return false;
    }
    // The timeout applies only while Normal; a timeout of zero or less disables it.
    if (state == BulletState::Normal && motion->timeout > 0 &&
        motionState.counter >= motion->timeout && !startEnding(BulletState::Fadeout))
        return false;
    return true;
}

void Bullet::moveFollowing(const Player& owner) {
    // The offset advances by forwardSpeed along the base rotation inside the owner's frame. The
    // result is then carried into the world with the owner's current yaw.
    const FixedVec3 forward{0, 0, motionState.forwardSpeed};
    localOffset = turnedFrom(localOffset, forward, matrixOf(motionState.base));
    const LQuat track = yRotation(owner.trackAngle);
    const FixedVec3 world = turnedFrom(owner.position, localOffset, matrixOf(track));
    LQuat::Multiply(rotation, track, motionState.base);
    // The move is the gap from the current position, so applying it lands the bullet on the
    // followed point even if the owner has moved.
    move = {saturate(int64_t{world.x} - position.x), saturate(int64_t{world.y} - position.y),
            saturate(int64_t{world.z} - position.z)};
    appliedMove = move;
}

bool Bullet::update(BulletManager& manager) {
    Engine& engine = manager.engine();
    if (!runEnding()) return false;
    PEL_RAND* random = engine.seededRandom();
    if (state != BulletState::Normal) {
        // In an end state the animation is non-null, because startEnding only switches state when
        // the entry exists. The bullet ends once the counter passes that animation's last frame.
        if (motionState.counter > animations[static_cast<size_t>(state)]->lastFrame()) return false;
    } else {
        MotionTarget aim;
        if (target) aim = MotionTarget{target->centre, targetOffset};
        // Aim data is passed only when there is a target; otherwise the steps get null.
        runMotionSteps(motionState, motion->steps, random, position, target ? &aim : nullptr);
    }
    const Player* owner = trackSlot != 2 ? engine.player(trackSlot) : nullptr;
    if (owner) {
        moveFollowing(*owner);
    } else {
        setSpeed(0, 0, motionState.forwardSpeed);
        rotation = motionState.base;
        computeMove();
    }
    // Only appliedMove is clipped; move keeps the unclipped value.
    if (motionState.generation == StepKind::GenColl && engine.stage()) {
        const Box& box = engine.stage()->bulletBox;
        appliedMove.x = clipToBox(appliedMove.x, position.x, box.min.x, box.max.x);
        appliedMove.y = clipToBox(appliedMove.y, position.y, box.min.y, box.max.y);
        appliedMove.z = clipToBox(appliedMove.z, position.z, box.min.z, box.max.z);
    }
    const FixedVec3 before = position;
    applyMove();
    // This is the real displacement after clipping, which is the value passed to applyDamage when
    // this bullet hits a player.
    lastMove = {saturate(int64_t{position.x} - before.x), saturate(int64_t{position.y} - before.y),
                saturate(int64_t{position.z} - before.z)};
    stepSpeedToward(motionState.forwardSpeed, motionState.targetSpeed, motionState.speedAccel);
    attack.fromModel(model.instance(), kAttackGroup, position);
    ++motionState.counter;
    // Ending bullets skip the generators. A true result from runGeneration ends the bullet.
    if (state != BulletState::Normal) return true;
    return !runGeneration(motionState, position, rotation, moveResult, random, manager);
}

}  // namespace kel
