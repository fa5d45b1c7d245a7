/*
 * One bullet of the field engine. allocate binds it to its type's model and animations; start
 * resets it from an add request; each update handles the ending states, runs the motion program,
 * moves the bullet, follows the owner's yaw when attached, clips against the map, runs the
 * generator steps, adjusts the speed and places the model and hit volume. The phase goes from
 * flying to hitting or fading; ending frames play until the ending animation's last frame. release
 * stops the effects and sounds keyed on the model instance and unlinks the bullet.
 */
#include "engine/field/bullet.h"

#include "effects/L3DEffectManager.h"
#include "engine/field/bullet_manager.h"
#include "engine/field/collision/coll_mesh.h"
#include "engine/field/field_engine.h"
#include "engine/field/map.h"
#include "engine/field/object.h"
#include "engine/field/resources/instance_placement.h"
#include "engine/field/resources/model_cache.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/rotation.h"
#include "model3d/L3DAnimData.h"
#include "render3d/L3DRenderer.h"

namespace vor {

namespace {

// Indexed by BulletAnim, so the order must match AnimNormal, AnimFadeout and AnimHit.
constexpr const char16_t* kAnimNames[AnimCount] = {u"normal", u"fadeout", u"hit"};
constexpr int32_t kHalfTurn = 3217;
// The draw-flag bit a material that reads the frame buffer sets.
constexpr uint32_t kBulletReadsFrameBufferFlag = 1u << 3;

FixedVec3 fixedOf(const LVec& units) {
    FixedVec3 out;
    out.setFromFloat(units);
    return out;
}

// Into -3217 to 3217 by whole turns.
int32_t wrapHalf(int32_t angle) {
    // Widened to 64 bits so stepping by whole turns cannot overflow near the ends of int32_t.
    int64_t a = angle;
    while (a > kHalfTurn) a -= kel::kFullTurn;
    while (a < -kHalfTurn) a += kel::kFullTurn;
    return static_cast<int32_t>(a);
}

void forwardInstance(Engine& engine, L3DObjectInstance& instance) {
    instance.ForwardAnimFrame();
    if (instance.materialFlags & L3DObjectInstance::MaterialReadsFrameBuffer)
        engine.setFrameFlags(engine.frameFlags() | kBulletReadsFrameBufferFlag);
}

}  // namespace

void Bullet::allocate(BulletType& owner) {
    type = &owner;
    // Without a model or an instance the bullet has no animations at all; an animation the model
    // lacks leaves its slot unset.
    if (!owner.model) return;
    owner.model->instantiate(model);
    if (!model.instance) return;
    for (uint32_t a = 0; a < AnimCount; ++a) {
        const mirel::rcptr<L3DAnimData> data = owner.model->findAnimation(kAnimNames[a]);
        if (data) animations[a] = model.instance->FindAnimInstance(data);
    }
    model.instance->SetCurrentAnim(animations[AnimNormal], 1);
    if (owner.flags & BulletType::kCanHit) state |= kCanHit;
}

void Bullet::start(const BulletAddRequest& request) {
    // Keeps only the type's hit ability; every bit of the previous flight goes.
    state &= kCanHit;
    motion = request.motion;
    collAttackMask = request.collAttackMask;
    // Runs before the new target is taken, so it drops the previous flight's target and effects,
    // not the new ones.
    release();
    phase = kFlying;
    if (model.instance) model.instance->SetCurrentAnim(animations[AnimNormal], 1);
    // A type that cannot hit gets an empty collision mask.
    const uint32_t mask = (state & kCanHit) ? request.collAttackMask : 0u;
    init(motion->flag, motion->timeout, motion->notifies, request.owner, mask, true);
    // -1 in the request means the motion's own timeout.
    timeout = request.timeout != -1 ? request.timeout : motion->timeout;
    target = request.target;
    // The reference is given back in release, or in runProgram once the target stops being active.
    if (target) target->addRef();
    localPosition = request.position;
    program = kel::MotionState{};
    program.base = request.rotation;
    program.lockonBias = request.lockonBias;
    // Attachment needs an owner; without one the local frame is the world frame.
    if ((request.flags & BulletAddRequest::kAttached) && owner) {
        state |= kAttached;
        trackRotLimit = request.trackRotLimit;
        ownerTrackAngle = request.ownerTrackAngle;
        applyOwnerFrame(ownerTrackAngle);
    } else {
        worldPosition = localPosition;
        worldRotation = program.base;
        trackRotLimit = 0;
        ownerTrackAngle = 0;
    }
    targetOffset = request.targetOffset;
    if (request.flags & BulletAddRequest::kFixedOffset) state |= kFixedOffset;
}

void Bullet::release() {
    // Clears the attachment and the second byte of the state.
    state &= ~(kAttached | 0xFF00u);
    releaseObject(target);
    if (manager && model.instance) {
        L3DRenderer* renderer =
            manager->engine().system() ? manager->engine().system()->renderer().Get() : nullptr;
        const void* key = model.instance.Get();
        if (renderer && renderer->effectManager) renderer->effectManager->StopByKey(key);
        if (renderer && renderer->seManager) renderer->seManager->StopOwner(key);
    }
    unlink();
}

// World position is the owner's position plus the local position turned by the yaw; world rotation
// is that yaw applied to the program's base rotation.
void Bullet::applyOwnerFrame(int32_t angle) {
    const LQuat turn = kel::yRotation(angle);
    const LVec at = owner->position().toFloat();
    const LVec offset = kel::rotateVector(turn, localPosition);
    worldPosition = {at.x + offset.x, at.y + offset.y, at.z + offset.z};
    worldRotation = kel::product(turn, program.base);
}

// False when the bullet lacks that animation, which makes update end the bullet at once. The
// counter restarts to count ending frames.
bool Bullet::startEnding(BulletAnim anim) {
    release();
    phase = anim == AnimHit ? kHitting : kFading;
    program.counter = 0;
    if (!animations[anim]) return false;
    model.instance->SetCurrentAnim(animations[anim], 1);
    return true;
}

// Plays while counter ≤ endFrame: with endFrame 10 it returns true for counters 0 to 10, 11
// frames, then false.
bool Bullet::updateEnding(Engine& engine) {
    const L3DAnimInstance& current = *animations[phase == kHitting ? AnimHit : AnimFadeout];
    if (current.anim->endFrame < static_cast<uint32_t>(program.counter)) return false;
    ++program.counter;
    forwardInstance(engine, *model.instance);
    return true;
}

void Bullet::runProgram(Engine& engine) {
    // An inactive target is dropped before aiming, so the aim never uses it.
    if (target && target->state != Object::Active) releaseObject(target);
    kel::FieldAim aim;
    if (target) {
        aim.position = target->position().toFloat();
        aim.offset = targetOffset;
        aim.offsetFixed = (state & kFixedOffset) != 0;
        aim.offsetTurned = (state & kOffsetFixed) != 0;
    }
    kel::runFieldProgram(program, motion->steps, engine.seededRandom(), localPosition,
                         target ? &aim : nullptr);
    // The first turned offset is kept and kOffsetFixed set, so later frames ask for it unturned.
    if (target && aim.offsetTurned && !(state & kOffsetFixed)) {
        targetOffset = aim.offset;
        state |= kOffsetFixed;
    }
}

bool Bullet::runGenerator(Engine& engine, uint32_t surfacesMet) {
    kel::FieldParent parent;
    parent.local = {localPosition, program.base};
    parent.world = {worldPosition, worldRotation};
    parent.hasOwner = owner != nullptr;
    // The manager knows the spawning parent only for the span of the generator run.
    manager->setSpawningParent(this);
    const bool ends = kel::runFieldGeneration(
        program, parent, surfacesMet, (state & kTimedOut) != 0, engine.seededRandom(), *manager);
    manager->setSpawningParent(nullptr);
    return ends;
}

bool Bullet::update(Engine& engine) {
    // An attached bullet whose owner is gone detaches and fades out.
    if (!activeOwner() && (state & kAttached)) {
        state &= ~kAttached;
        state |= kEnding;
    }
    if (chosen) {
        // A "hit" collision generator spawns as the bullet starts its hit.
        if (program.generation == kel::StepKind::GenColl && program.collAxis == 3)
            runGenerator(engine, kel::kMetReceiver);
        if (!startEnding(AnimHit)) return false;
    } else if (state & kEnding) {
        if ((state & kTimedOut) && program.generation == kel::StepKind::GenTimeout)
            runGenerator(engine, 0);
        if (!startEnding(AnimFadeout)) return false;
    }
    if (phase != kFlying) return updateEnding(engine);

    // With timeout 30 the ending is flagged as the counter reaches 29; it takes effect at the
    // start of the next update. A timeout of 0 or below never ends the bullet.
    if (timeout > 0 && program.counter + 1 >= timeout) state |= kEnding | kTimedOut;
    runProgram(engine);
    const LVec before = worldPosition;
    ++program.counter;
    // The speed is in 1/1024 units per frame along the base rotation's z axis.
    const LVec forward =
        kel::rotateVector(program.base, {0, 0, static_cast<float>(program.forwardSpeed) / 1024.0f});
    localPosition = {localPosition.x + forward.x, localPosition.y + forward.y,
                     localPosition.z + forward.z};
    if (state & kAttached) {
        const int32_t limit = trackRotLimit;
        // The yaw gap is wrapped into a half turn and clamped per frame: limit 100 and a gap of
        // 250 move the bullet 100.
        int32_t d = wrapHalf(static_cast<int32_t>(int64_t{owner->trackAngle} - ownerTrackAngle));
        d = d > limit ? limit : d < -limit ? -limit : d;
        ownerTrackAngle = kel::wrapAngle(static_cast<int32_t>(int64_t{ownerTrackAngle} + d));
        applyOwnerFrame(ownerTrackAngle);
    } else {
        worldPosition = localPosition;
        worldRotation = program.base;
    }
    // The ray runs from last frame's world position to the new one; the hit point replaces the
    // position, and a land-to-ceiling layer ends the bullet with that surface's bit set.
    if ((motion->flag & kMotionMapCollision) && engine.world()) {
        BulletRay ray;
        ray.from = before;
        ray.to = worldPosition;
        engine.world()->map->collision.mesh.hitBullet(ray);
        worldPosition = ray.hitPoint;
        if (ray.hitLayer >= LayerLand && ray.hitLayer <= LayerCeiling)
            state |= kEnding | (kHitLand << ray.hitLayer);
    }
    const LVec moved{worldPosition.x - before.x, worldPosition.y - before.y,
                     worldPosition.z - before.z};
    // The surfaces met so far are read from state bit 24 up; a generator that ends the bullet
    // removes it at once.
    if (runGenerator(engine, (state >> 24) & (kel::kMetLand | kel::kMetWall | kel::kMetCeiling)))
        return false;
    kel::stepSpeedToward(program.forwardSpeed, program.targetSpeed, program.speedAccel);
    if (model.instance) {
        placeInstance(*model.instance, worldPosition, worldRotation, {1, 1, 1});
        forwardInstance(engine, *model.instance);
    }
    // step is the movement actually made after the map clip, not the planned one.
    step = moved;
    updateHitVolume(model.instance ? &model : nullptr, fixedOf(worldPosition));
    return true;
}

}  // namespace vor
