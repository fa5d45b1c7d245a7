/*
 * Runs one fighter through each frame: `update` reads the controller, runs the script and computes
 * the move. The engine can then clip the move with `clipMoveToBox` and `separatePlayers`.
 * `postUpdate` applies the move and rebuilds the body and attack sphere sets and the centre point,
 * and `checkAttack` then lands an armed attack on the other player through `applyDamage`. Ids in
 * the three handle tables refer to objects owned by `attackDefinitions` and `model`, so
 * `releaseDefinitions` removes the ids before those objects are freed.
 */
#include "engine/action/player.h"

#include <cmath>

#include "engine/action/action_engine.h"
#include "engine/action/bullet_manager.h"
#include "engine/action/damage_notify.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/rotation.h"
#include "foundation/DMathTrig.h"
#include "model3d/L3DGroupData.h"
#include "model3d/L3DObjectInstance.h"

namespace kel {

namespace {

// The largest move along one axis from `from` that does not take `from + move` past `limit`
// when the move is positive (or below it when negative); never turns the move around.
int32_t clipUp(int32_t move, int64_t from, int64_t limit) {
    // Example: a move of 500 from 1000 toward a limit of 1200 becomes 200; from 1300, already past
    // the limit, it becomes 0.
    if (move <= 0 || from + move <= limit) return move;
    return static_cast<int32_t>(limit > from ? limit - from : 0);
}
int32_t clipDown(int32_t move, int64_t from, int64_t limit) {
    if (move >= 0 || from + move >= limit) return move;
    return static_cast<int32_t>(limit < from ? limit - from : 0);
}

int32_t clipAxis(int32_t move, int64_t position, int64_t lowOffset, int64_t highOffset, int32_t min,
                 int32_t max) {
    // The upper edge (position plus the high offset) is checked against max, and then the lower
    // edge against min.
    move = clipUp(move, position + highOffset, max);
    return clipDown(move, position + lowOffset, min);
}

}  // namespace

Player::Player() = default;

Player::~Player() {
    // Teardown order is fixed: the script task first, then the attack definitions and geometries,
    // then the controller.
    task_.reset();
    releaseDefinitions();
    controller_.reset();
}

void Player::init(int32_t startAngle, Engine& engine, int32_t slot, const char16_t* directory,
                  std::unique_ptr<Controller> controller, const FixedVec3& startPosition) {
    engine_ = &engine;
    directory_ = directory;
    position = startPosition;
    // Speed, target and accel start at zero, and the bias at 1.0 on every axis.
    setSpeed(0, 0, 0);
    controller_ = std::move(controller);
    slot_ = slot;
    setRotation(startAngle);
    trackAngle = angle;
    // The player starts linked and registered and is not hidden.
    linkFlags = kLinkLinked | kLinkRegistered;
    start();
}

void Player::start() {
    // A restart also releases this slot's side of the bullets and everything the previous script
    // created.
    if (BulletManager* bullets = engine_->bulletManager()) bullets->releaseSide(slot_);
    releaseDefinitions();
    task_.reset();
    parameters.clear();
    for (const ParameterDefinition& definition : engine_->playerParameterDefinitions())
        parameters.push_back(recordFromDefinition(definition));
    // A zero radius makes `update` measure the cylinder again once a geometry is current.
    cylinder = Cylinder{};
    body.fromModel(nullptr, kBodyGroup, position);
    attack.fromModel(nullptr, kAttackGroup, position);
    centre = position;
    damaged = false;
    damageAngle = 0;
    task_ = std::make_unique<ScriptTask>(*engine_->vm(), engine_->context(Context::Player));
    task_->runFile(directory_, u"main", engine_, this);
}

void Player::update() {
    // The controller is refreshed before the script runs, so the script reads this frame's input.
    // `damaged` is cleared only after the script, so the script still sees damage from the last
    // check.
    if (controller_) controller_->refresh();
    if (task_) task_->update();
    if (cylinder.radius == 0) measureCylinder();
    damaged = false;
    cylinder.position = position;
    computeMove();
}

void Player::measureCylinder() {
    if (!model.current || !model.current->model.data) return;
    L3DSphereReach reach;
    if (!l3dSphereReach(*model.current->model.data, kCylinderGroup, reach)) return;
    cylinder.radius = toFixed(reach.radius);
    // The square is computed in 64 bits, so large radii do not overflow.
    cylinder.radiusSquared = int64_t{cylinder.radius} * cylinder.radius;
    cylinder.top = toFixed(reach.top);
    cylinder.bottom = toFixed(reach.bottom);
}

void Player::postUpdate() {
    // The move is applied first, so the sphere sets are built at the new position.
    applyMove();
    const L3DObjectInstance* instance = model.instance();
    body.fromModel(instance, kBodyGroup, position);
    if (body.bounds.radius != 0) {
        centre = body.bounds.centre;
    } else {
        // Without body spheres, the centre is the middle of the cylinder's height. Example: y 0,
        // top 2048, bottom 0 give 1024.
        centre =
            FixedVec3{position.x,
                      saturate(int64_t{position.y} + (cylinder.top + int64_t{cylinder.bottom}) / 2),
                      position.z};
    }
    if (armedAttack) attack.fromModel(instance, kAttackGroup, position);
}

void Player::checkAttack(Player& victim) {
    if (!armedAttack || attack.empty() || victim.body.empty() || !intersects(attack, victim.body))
        return;
    // The direction points from the attacker to the victim; each component is computed in 64 bits
    // and then saturated.
    const FixedVec3 direction{saturate(int64_t{victim.position.x} - position.x),
                              saturate(int64_t{victim.position.y} - position.y),
                              saturate(int64_t{victim.position.z} - position.z)};
    victim.applyDamage(armedAttack->damage.notifyPlayers, direction);
    // Disarming makes each arming hit at most once.
    armedAttack = nullptr;
}

uint32_t Player::addAttackDefinition(const DamageNotify& definition) {
    auto added = std::make_unique<AttackDefinition>();
    added->damage = definition;
    added->id = attackIds.insert(added.get());
    // The definition lives on the heap, so the pointer in `attackIds` stays valid as the vector
    // grows.
    attackDefinitions.push_back(std::move(added));
    return attackDefinitions.back()->id;
}

void Player::releaseDefinitions() {
    armedAttack = nullptr;
    for (const std::unique_ptr<AttackDefinition>& definition : attackDefinitions)
        attackIds.remove(definition->id);
    attackDefinitions.clear();
    for (const std::unique_ptr<Geometry>& geometry : model.geometries) {
        geometryIds.remove(geometry->id);
        animationIds.remove(geometry->defaultEntry.id);
        for (const std::unique_ptr<AnimationEntry>& entry : geometry->animations)
            animationIds.remove(entry->id);
    }
    model.clear();
}

void Player::clipMoveToBox(const Box& box) {
    appliedMove.x = clipAxis(appliedMove.x, position.x, -int64_t{cylinder.radius}, cylinder.radius,
                             box.min.x, box.max.x);
    appliedMove.z = clipAxis(appliedMove.z, position.z, -int64_t{cylinder.radius}, cylinder.radius,
                             box.min.z, box.max.z);
    appliedMove.y =
        clipAxis(appliedMove.y, position.y, cylinder.bottom, cylinder.top, box.min.y, box.max.y);
}

void Player::applyDamage(std::span<const NotifyPair> pairs, const FixedVec3& direction) {
    damaged = true;
    for (const NotifyPair& pair : pairs) {
        // A negative index ends the list; an index past the parameters skips only that pair.
        // `damaged` is set even when no pair applies.
        if (pair.index < 0) break;
        if (static_cast<size_t>(pair.index) >= parameters.size()) continue;
        ParameterRecord& record = parameters[static_cast<size_t>(pair.index)];
        if (conditionSum(record, parameters) < record.conditionLimit)
            record.setValue(saturate(int64_t{record.value} + pair.delta));
    }
    if (direction.x == 0 && direction.z == 0) {
        damageAngle = angle;
        return;
    }
    float radians =
        mirel::DMathAtan2(-static_cast<float>(direction.x), -static_cast<float>(direction.z));
    if (radians < 0.0f) radians += kFullTurnRadians;
    if (radians >= kFullTurnRadians) radians -= kFullTurnRadians;
    damageAngle = roundToInt32(radians * 1024.0f);
}

// The angle is wrapped first, and the rotation is the quaternion about y for that wrapped angle.
void Player::setRotation(int32_t newAngle) {
    angle = wrapAngle(newAngle);
    rotation = yRotation(angle);
}

}  // namespace kel
