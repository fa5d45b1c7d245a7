/*
 * Carries a field object through its life. Construction interns its directory, group and name.
 * Create places the object and calls restart, and restart drops every resource, resets movement
 * and hit state, reloads the object's own sound groups and starts its script. Each update runs the
 * base step, then either the collision-part path or the movement solvers, then places geometries,
 * rebuilds the hit receivers and moves the dynamic attack. Every place that changes landTriangle
 * first removes the rider from the old triangle, so a triangle never keeps a rider whose object
 * has left it.
 */
#include "engine/field/object.h"

#include <algorithm>
#include <string>

#include "engine/field/collision/coll_part.h"
#include "engine/field/field_engine.h"
#include "engine/field/map.h"
#include "engine/field/object_manager.h"
#include "engine/script/script_vm.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/fixed_point.h"
#include "engine/simulation/rotation.h"
#include "model3d/L3DGroupData.h"
#include "render3d/L3DRenderer.h"

namespace vor {

namespace {

// The collision-group type of the body spheres.
constexpr uint32_t kBodyType = 0;

// Joins the manager's directory, the group and a '/' with no separator between the first two. The
// pointer returned is the one internPath gives, not the local string, which dies on return.
const char16_t* objectDirectory(ObjectManager& manager, const char16_t* group) {
    const std::u16string path = std::u16string(manager.directory()) + (group ? group : u"") + u"/";
    return manager.engine().vm()->internPath(path.c_str());
}

// Clamps a 64-bit product or difference into int32 range: a radius of 50000 squares to 2500000000,
// which saturates to 2147483647.
int32_t saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

Object::Object(ObjectManager& manager, const char16_t* group, const char16_t* name)
    : Base(manager.engine(), BaseKind::Object, objectDirectory(manager, group)),
      manager_(&manager),
      group_(manager.engine().vm()->internName(group ? group : u"")),
      name_(manager.engine().vm()->internName(name ? name : u"")) {
    // The body's index node records this object as its owner.
    body.node.owner = this;
}

// Leaves the land triangle's riders and the object index before releasing resources, so neither
// keeps a pointer to this object.
Object::~Object() {
    if (landTriangle) landTriangle->removeRider(rider);
    landTriangle = nullptr;
    engine()->objectIndex().indexRemove(body.node);
    releaseResources();
}

MapSpace Object::space() const { return manager_->map().space(); }

void Object::create(const ObjectOptions& options, const ScriptObject& args) {
    // The reference for a returned id is taken before anything else, so the id holds the object
    // until releaseRef. Null args are not set.
    if (options.flags & ObjectOptions::kReturnId) addRef();
    if (!args.isNull()) setArgs(args);
    if (options.flags & ObjectOptions::kOnLand)
        setPosLand(options.position);
    else
        setPos(options.position);
    setFacing(options.facing);
    restart();
}

void Object::restart() {
    releaseResources();
    moveMode = MoveNone;
    resultFlags = 0;
    direction = {0, 0, 1};
    reflect = {0, 0, 1};
    pushRequest = {};
    landRequest = {};
    airRequest = {};
    // Only the movement option bits are cleared; kHidden and kNoIndex survive a restart.
    flags &= ~(kLandAbsolute | kAirAbsolute | kKeepLand | kPushPending);
    mapParameter = verticalSpeed = speed = moveDirection = 0;
    partRotationSpeed = 0;
    partRotationCentre = {};
    // The index node is saved across the reset of body so that the object keeps its link in the
    // object index.
    const IndexNode node = body.node;
    body = CollCylinder{};
    body.node = node;
    body.entity = this;
    for (HitReceiver& receiver : receivers) {
        receiver.mask = 0;
        receiver.flag = 0;
        receiver.volume = HitVolume{};
        // With an empty volume each receiver centres on the object's position until buildReceivers
        // runs.
        receiver.centre = position_;
        std::fill(std::begin(receiver.countdowns), std::end(receiver.countdowns), 0u);
        std::fill(std::begin(receiver.hitters), std::end(receiver.hitters), nullptr);
    }
    Engine& e = *engine();
    // The sound groups are named by appending "_se" and "_voice": "door" gives "door_se" and
    // "door_voice".
    const std::u16string se = std::u16string(name_) + u"_se";
    const std::u16string voice = std::u16string(name_) + u"_voice";
    seGroup = Da3dObject::loadProperties(*e.system(), se.c_str(), e.soundDirectory(), kSeGroupType,
                                         directory());
    voiceGroup = Da3dObject::loadProperties(*e.system(), voice.c_str(), e.soundDirectory(),
                                            kVoiceGroupType, directory());
    // The script starts last, after the sound groups it may play from are loaded.
    startScript(name_, e.context(Context::Object));
}

void Object::releaseResources() {
    for (HitReceiver& receiver : receivers) {
        receiver.notifies.reset();
        receiver.systemDamageNotify.reset();
    }
    clearShadow();
    clearGeometries();
    clearDynamicAttack();
    // The part is disabled in the map space before the pointer is dropped, so the map stops
    // colliding with it.
    if (collPart) {
        MapSpace s = space();
        collPart->setEnabled(s, false);
        collPart = nullptr;
    }
    L3DRenderer* renderer = engine()->system() ? engine()->system()->renderer().Get() : nullptr;
    // Both group pointers are cleared even when no renderer or sound manager is there to unload
    // them.
    for (mirel::LSeManager::_GROUPINFO** group : {&seGroup, &voiceGroup}) {
        if (*group && renderer && renderer->seManager) renderer->seManager->UnloadGroup(*group);
        *group = nullptr;
    }
}

// The dynamic attack holds a reference to its owner that only the owner's update would drop:
// it retires with the object, so a retired object is not kept pending by its own attack.
void Object::retire() {
    // A free object stays free. An active object with references waits as Pending. Any other case
    // goes to Free, including a pending object whose last releaseRef called this.
    if (state == Free) return;
    if (state == Active) clearDynamicAttack();
    manager_->moveTo(*this, state == Active && references > 0 ? Pending : Free);
}

void Object::releaseRef() {
    // A count already at zero is left alone, so extra releases do nothing.
    if (references <= 0) return;
    if (--references == 0 && state == Pending) retire();
}

void Object::setFacing(int32_t angle) {
    facing = kel::wrapAngle(angle);
    rotation = kel::yRotation(angle);
}

// The test is made at the current position, before the object moves: an object moved off land
// by this keeps its old triangle under the new position.
void Object::setPos(const FixedVec3& newPosition) {
    FixedVec3 point;
    CollTriangle* triangle = manager_->map().collision.mesh.putOnLand(position_, point);
    setLandTriangle(triangle && point == position_ ? triangle : nullptr, newPosition);
}

void Object::setPosLand(const FixedVec3& newPosition) {
    // point starts as the target, so when no land is found the object goes exactly to newPosition
    // with no footing.
    FixedVec3 point = newPosition;
    CollTriangle* triangle = manager_->map().collision.mesh.putOnLand(newPosition, point);
    setLandTriangle(triangle, triangle ? point : newPosition);
}

void Object::setLandTriangle(CollTriangle* triangle, const FixedVec3& newPosition) {
    // The position is stored first because queryUnder reads position_.
    position_ = newPosition;
    if (landTriangle) landTriangle->removeRider(rider);
    landTriangle = triangle;
    if (triangle) {
        triangle->addRider(rider);
        underTriangle = triangle;
        // Standing on a triangle, the ground height is the object's own height, so the shadow sees
        // a height of zero.
        groundHeight = newPosition.y;
    } else {
        queryUnder();
    }
    if (collPart) {
        MapSpace s = space();
        collPart->moveTo(s, newPosition);
    }
}

void Object::queryUnder() {
    // findLandBelow starts from the current ground height, and the result is written back whether
    // or not a triangle was found.
    int32_t height = groundHeight;
    underTriangle = manager_->map().collision.mesh.findLandBelow(position_, height);
    groundHeight = height;
}

void Object::moveLand(int32_t speedValue, int32_t directionAngle) {
    // A zero or negative speed sets MoveNone and leaves the stored speed and direction as they
    // were.
    if (speedValue <= 0) {
        moveMode = MoveNone;
        return;
    }
    moveMode = MoveLand;
    speed = speedValue;
    moveDirection = directionAngle;
}

void Object::moveAir(int32_t vertical, int32_t speedValue, int32_t directionAngle, bool keep) {
    // Only a zero vertical speed together with no positive horizontal speed stops the object:
    // vertical -10 with speed 0 still moves in air.
    if (vertical == 0 && speedValue <= 0) {
        moveMode = MoveNone;
        return;
    }
    verticalSpeed = vertical;
    speed = speedValue;
    moveDirection = directionAngle;
    moveMode = MoveAir;
    flags = keep ? flags | kKeepLand : flags & ~kKeepLand;
}

// Takes any values, zeros included; the parameter becomes the flags of the part's map move in
// updateWithPart.
void Object::moveMap(int32_t vertical, int32_t speedValue, int32_t directionAngle,
                     int32_t parameter) {
    verticalSpeed = vertical;
    speed = speedValue;
    moveDirection = directionAngle;
    mapParameter = parameter;
    moveMode = MoveMap;
}

void Object::setMoveLandOption(uint32_t optionFlags, int32_t slideAngle, int32_t slipAngle,
                               int32_t slipFall) {
    // Bit 0 sets absolute land moves, bit 1 enables the slide limit and bit 2 the slip limit:
    // flags 5 give absolute moves with only a slip limit. The options are rebuilt each call, so a
    // limit left out is turned off.
    flags = (optionFlags & 1u) ? flags | kLandAbsolute : flags & ~kLandAbsolute;
    landRequest.options = 0;
    if (optionFlags & 2u) {
        landRequest.slideLimit = slideAngle;
        landRequest.options |= kSlideLimitValid;
    }
    if (optionFlags & 4u) {
        landRequest.slipLimit = slipAngle;
        landRequest.slipFall = slipFall;
        landRequest.options |= kSlipLimitValid;
    }
}

void Object::setMoveAirOption(uint32_t optionFlags, int32_t slideAngle) {
    flags = (optionFlags & 1u) ? flags | kAirAbsolute : flags & ~kAirAbsolute;
    // Bit 0 sets absolute air moves and bit 1 the slide limit. Without bit 1 the limit is also
    // reset to 0.
    airRequest.options = (optionFlags & 2u) ? 1u : 0u;
    airRequest.slideLimit = (optionFlags & 2u) ? slideAngle : 0;
}

ScriptObject Object::getMapEvent(uint32_t n) const { return vor::getMapEvent(underTriangle, n); }

// -1 when nothing lies under the object.
int32_t Object::underLandGroup() const { return underTriangle ? underTriangle->landGroup : -1; }

// The part replaces the object's footing and puts the object first in the active list, so
// that it moves before the objects that ride on it.
void Object::loadCollMap(const char16_t* modelName) {
    if (collPart) return;
    if (landTriangle) landTriangle->removeRider(rider);
    landTriangle = nullptr;
    // Movement stops until a map move is asked for, the only mode updateWithPart acts on.
    moveMode = MoveNone;
    MapSpace s = space();
    collPart = CollPart::load(s, directory(), modelName, position_, facing);
    manager_->moveToFront(*this);
}

void Object::setCollMapEnable(bool enable) {
    if (!collPart) return;
    MapSpace s = space();
    collPart->setEnabled(s, enable);
}

void Object::update() {
    // trackAngle keeps the facing as it stood before this update's base step and move.
    trackAngle = facing;
    Base::update();
    if (collPart)
        updateWithPart();
    else
        updateMovement();
    // When the triangle under the object has a group with bit 31 of its group flags set, the
    // map-event result is raised after the move.
    if (underTriangle && underTriangle->group && (underTriangle->groupFlags & (1u << 31)))
        resultFlags |= kResultMapEvent;
    // Geometries are placed after the move so they show the new position. Receivers and the
    // dynamic attack follow from that placement.
    placeGeometries();
    buildReceivers();
    followDynamicAttack();
}

void Object::updateWithPart() {
    // An object with a part leaves the object index with mask 0 and gets an empty body; it
    // collides as map, not as a body.
    ObjectIndex& index = engine()->objectIndex();
    index.indexRemove(body.node);
    index.indexSetMask(0, body.node);
    const IndexNode node = body.node;
    body = CollCylinder{};
    body.node = node;
    body.entity = this;
    resultFlags = 0;
    MapSpace s = space();
    if (moveMode == MoveMap) {
        MapMoveRequest request;
        // mapParameter is handed over as the request flags.
        request.flags = static_cast<uint32_t>(mapParameter);
        request.verticalMove = verticalSpeed;
        request.horizontalMove = speed;
        request.angle = moveDirection;
        collPart->moveMap(s, request);
        // The position follows the part, and any land triangle is dropped along with its rider.
        position_ = collPart->position;
        if (landTriangle) landTriangle->removeRider(rider);
        landTriangle = nullptr;
    }
    queryUnder();
    // A nonzero part rotation speed turns the part's riders about the stored centre on every
    // update.
    if (partRotationSpeed != 0) collPart->turnRiders(s, partRotationCentre, partRotationSpeed);
}

void Object::computeBodyCylinder() {
    L3DObjectData* model = currentGeometry->object.data.Get();
    L3DSphereReach reach;
    // Without a model, or without body spheres, the previous cylinder and request sizes stay.
    if (!model || !l3dSphereReach(*model, kBodyType, reach)) return;
    body.radius = kel::toFixed(reach.radius);
    body.radiusSquared = saturate(int64_t{body.radius} * body.radius);
    body.top = kel::toFixed(reach.top);
    body.bottom = kel::toFixed(reach.bottom);
    // The height is top minus bottom, saturated: top 4096 and bottom -1024 give 5120.
    const int32_t height = saturate(int64_t{body.top} - body.bottom);
    // The push, land and air requests all get the body's size, so every solver sees the same
    // cylinder.
    pushRequest.radius = landRequest.radius = airRequest.radius = body.radius;
    pushRequest.height = landRequest.height = airRequest.height = height;
}

}  // namespace vor
