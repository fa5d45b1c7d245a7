#include "engine/action/player.h"

#include <cmath>

#include "engine/action/action_engine.h"
#include "engine/simulation/angles.h"
#include "foundation/DMathTrig.h"

namespace kel {

namespace {

// The largest move along one axis from `from` that does not take `from + move` past `limit`
// when the move is positive (or below it when negative); never turns the move around.
int32_t clipUp(int32_t move, int64_t from, int64_t limit) {
    if (move <= 0 || from + move <= limit) return move;
    return static_cast<int32_t>(limit > from ? limit - from : 0);
}
int32_t clipDown(int32_t move, int64_t from, int64_t limit) {
    if (move >= 0 || from + move >= limit) return move;
    return static_cast<int32_t>(limit < from ? limit - from : 0);
}

int32_t clipAxis(int32_t move, int64_t position, int64_t lowOffset, int64_t highOffset, int32_t min,
                 int32_t max) {
    move = clipUp(move, position + highOffset, max);
    return clipDown(move, position + lowOffset, min);
}

}  // namespace

LQuat yRotation(int32_t angle) {
    const float half = static_cast<float>(angle) / 2048.0f;
    return LQuat{0.0f, mirel::DMathSin(half), 0.0f, mirel::DMathCos(half)};
}

Player::~Player() {
    task_.reset();
    controller_.reset();
}

void Player::init(int32_t startAngle, Engine& engine, int32_t slot, const char16_t* directory,
                  std::unique_ptr<Controller> controller, const FixedVec3& startPosition) {
    engine_ = &engine;
    directory_ = directory;
    position = startPosition;
    setSpeed(0, 0, 0);
    controller_ = std::move(controller);
    slot_ = slot;
    setRotation(startAngle);
    trackAngle = angle;
    linkFlags = kLinkLinked | kLinkRegistered;
    start();
}

void Player::start() {
    task_.reset();
    parameters.clear();
    currentInstance.Reset();
    for (const ParameterDefinition& definition : engine_->playerParameterDefinitions())
        parameters.push_back(recordFromDefinition(definition));
    cylinder = Cylinder{};
    centre = position;
    damaged = false;
    damageAngle = 0;
    task_ = std::make_unique<ScriptTask>(*engine_->vm(), engine_->context(Context::Player));
    task_->runFile(directory_, u"main", engine_, this);
}

void Player::update() {
    if (controller_) controller_->refresh();
    if (task_) task_->update();
    damaged = false;
    cylinder.position = position;
    computeMove();
}

void Player::postUpdate() {
    applyMove();
    centre = FixedVec3{
        position.x, saturate(int64_t{position.y} + (cylinder.top + int64_t{cylinder.bottom}) / 2),
        position.z};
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

void Player::setRotation(int32_t newAngle) {
    angle = wrapAngle(newAngle);
    rotation = yRotation(angle);
}

}  // namespace kel
