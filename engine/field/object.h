#pragma once
// A field object: the scripted actor of the field engine (entity kind 5). It stands on or
// floats above the map's collision mesh at a fixed-point position, turns by a facing, moves in
// one of four modes through the movement solvers, sits in the object index by its body
// cylinder, shows itself through geometries and may carry a shadow, two hit receivers and a
// collision part of its own that turns it into a piece of movable map.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/field/base.h"
#include "engine/field/collision/coll_entity.h"
#include "engine/field/collision/hit_volume.h"
#include "engine/field/collision/move_requests.h"
#include "engine/field/object_geometry.h"
#include "engine/script/handle_table.h"
#include "render3d/maths/LMat.h"
#include "sound/LSeManager.h"

class L3DRenderer;
struct L3DTexture;

namespace vor {

class CollPart;
class ObjectManager;
struct DecalHandle;
struct DynamicAttack;
struct DynamicDef;
struct Shot;

// What the creating native asks for: flags bit 0 a counted id of the new object, bit 1 put it
// on land; the position and the facing (not yet wrapped).
struct ObjectOptions {
    static constexpr uint32_t kReturnId = 1u << 0;
    static constexpr uint32_t kOnLand = 1u << 1;

    uint32_t flags = 0;
    FixedVec3 position;
    int32_t facing = 0;
};

// One of the object's two hit receivers: the mask it collects shots with (0: off), its flag
// (bit 0: strict), its volume and centre, the shots that hit it lately and what the hit pass
// leaves for the script.
struct HitReceiver {
    static constexpr uint32_t kRecentHitters = 32;

    uint32_t mask = 0;
    uint32_t flag = 0;
    HitVolume volume;
    FixedVec3 centre;
    uint32_t countdowns[kRecentHitters] = {};
    const Shot* hitters[kRecentHitters] = {};
    ScriptObject notifies;
    ScriptObject systemDamageNotify;
};

class Object final : public Base, public CollEntity {
public:
    enum State : int32_t { Active = 0, Pending = 1, Free = 2 };
    enum MoveMode : int32_t { MoveNone = 0, MoveLand = 1, MoveAir = 2, MoveMap = 3 };
    // Flags.
    static constexpr uint32_t kHidden = 1u << 0;
    static constexpr uint32_t kLandAbsolute = 1u << 1;
    static constexpr uint32_t kAirAbsolute = 1u << 2;
    static constexpr uint32_t kKeepLand = 1u << 3;
    static constexpr uint32_t kPushPending = 1u << 4;
    static constexpr uint32_t kNoIndex = 1u << 5;
    // Move result flags, rebuilt every update.
    static constexpr uint32_t kResultStuck = 1u << 0;
    static constexpr uint32_t kResultStopped = 1u << 1;
    static constexpr uint32_t kResultCeiling = 1u << 2;
    static constexpr uint32_t kResultSteep = 1u << 3;
    static constexpr uint32_t kResultMapEvent = 1u << 4;

    // An object of the group and name in the manager's directory; inert until create.
    Object(ObjectManager& manager, const char16_t* group, const char16_t* name);
    ~Object();

    // Places and turns the new object as the options say, takes the args and restarts it.
    void create(const ObjectOptions& options, const ScriptObject& args);
    // Releases what the object holds, clears its movement and starts its script afresh.
    void restart();
    // Once a frame from the manager: script, movement, index, geometries.
    void update();

    // Out of the game: pending while referenced, else to the free list.
    void retire();
    void addRef() { ++references; }
    // One reference fewer; the last one of a pending object frees it.
    void releaseRef();

    // Into 0 to 6434; the rotation follows the angle as given.
    void setFacing(int32_t angle);
    // Keeps the land triangle only when the current position lies exactly on land.
    void setPos(const FixedVec3& newPosition);
    // Put on the land under the position.
    void setPosLand(const FixedVec3& newPosition);
    const FixedVec3& position() const override { return position_; }
    void setLandTriangle(CollTriangle* triangle, const FixedVec3& newPosition) override;

    // The four move modes as the natives set them.
    void moveNone() { moveMode = MoveNone; }
    void moveLand(int32_t speedValue, int32_t directionAngle);
    void moveAir(int32_t vertical, int32_t speedValue, int32_t directionAngle, bool keep);
    void moveMap(int32_t vertical, int32_t speedValue, int32_t directionAngle, int32_t parameter);
    void setMoveLandOption(uint32_t optionFlags, int32_t slideAngle, int32_t slipAngle,
                           int32_t slipFall);
    void setMoveAirOption(uint32_t optionFlags, int32_t slideAngle);

    // The n-th enabled map event of the under triangle's group, or null.
    ScriptObject getMapEvent(uint32_t n) const;
    int32_t underLandGroup() const;

    // Hits (hit_pass.cpp). True when the shot is new to the receiver: it is remembered for
    // three more updates (countdown 4, halved each update), and while it is, it is not new.
    bool recordHitter(uint32_t receiver, const Shot& shot);
    // The table joins the receiver's notifies; a pending system damage notify goes once to the
    // engine's damage notifies.
    void notifyReceiver(uint32_t receiver, const ScriptObject& table);
    // The current dynamic attack retires; with a nonzero mask a new one of the definition is
    // taken.
    void setDynamicAttack(const DynamicDef& definition, uint32_t mask);
    void clearDynamicAttack();

    // The own collision part from the model of that name; nothing when it has one.
    void loadCollMap(const char16_t* modelName);
    void setCollMapEnable(bool enable);

    // Geometries, animations, effects, shadow and decals (object_geometry.cpp).
    Geometry* loadGeometry(const char16_t* modelName);
    Geometry* findGeometry(uint32_t id) const { return geometryIds_.find(id); }
    GeometryAnim* findAnimation(uint32_t id) const { return animationIds_.find(id); }
    void setCurrentAnimation(GeometryAnim* record);
    void addCurrentAnimation(GeometryAnim* record);
    void setExtendCount(uint32_t count);
    uint32_t extendCount() const { return static_cast<uint32_t>(extends.size()); }
    void setExtendAnimation(uint32_t slot, GeometryAnim* record);
    void addExtendAnimation(uint32_t slot, GeometryAnim* record);
    void clearGeometries();
    void showEffect(const FixedVec3& at, int32_t effect, bool firstSet, int32_t life,
                    const LQuat& effectRotation, const LVec& scale);
    void setShadow(const LVec& scale, float angle, uint32_t decal, float alpha,
                   float heightScaleValue, float heightScaleMin, float heightScaleMax);
    void clearShadow();
    bool hasShadow() const { return shadowDecal != 0; }
    // The world-to-decal matrix of the shadow, grown with the height above the ground.
    LMat shadowMatrix() const;
    void registerDecalRelative(const LVec& offset, uint32_t decal, float alpha, float angle,
                               const LVec& size, uint32_t frameStart, uint32_t frameEnd,
                               uint32_t frameDead);
    void draw(L3DRenderer& renderer, const LVec& light, const float colour1[4],
              const float colour2[4]);

    ObjectManager& manager() const { return *manager_; }
    const char16_t* group() const { return group_; }
    const char16_t* name() const { return name_; }

    State state = Active;
    int32_t references = 0;
    uint32_t flags = 0;
    mirel::LSeManager::_GROUPINFO* seGroup = nullptr;
    mirel::LSeManager::_GROUPINFO* voiceGroup = nullptr;
    std::list<std::unique_ptr<Geometry>> geometries;
    Geometry* currentGeometry = nullptr;
    GeometryAnim* currentAnimation = nullptr;
    std::vector<ExtendSlot> extends;
    uint32_t shadowDecal = 0;  // decal handle id; 0 without a shadow
    LMat shadowShape{};
    float shadowAlpha = 0;
    float heightScale = 0, heightScaleMin = 0, heightScaleMax = 0;
    int32_t facing = 0;
    LQuat rotation{0, 0, 0, 1};
    int32_t trackAngle = 0;
    CollTriangle* landTriangle = nullptr;
    CollTriangle* underTriangle = nullptr;
    int32_t groundHeight = 0;
    int32_t moveMode = MoveNone;
    uint32_t resultFlags = 0;
    LVec direction{0, 0, 1};
    LVec reflect{0, 0, 1};
    PushRequest pushRequest;
    LandMoveRequest landRequest;
    AirMoveRequest airRequest;
    int32_t mapParameter = 0;
    int32_t verticalSpeed = 0;
    int32_t speed = 0;
    int32_t moveDirection = 0;
    int32_t partRotationSpeed = 0;
    FixedVec3 partRotationCentre;
    HitReceiver receivers[2];
    DynamicAttack* dynamicAttack = nullptr;
    CollPart* collPart = nullptr;

    // The manager's bookkeeping: where the object sits in its state's list and in the shadow
    // list.
    std::list<std::unique_ptr<Object>>::iterator listSlot;
    std::list<Object*>::iterator shadowSlot;

private:
    void releaseResources();
    void updateWithPart();
    void updateMovement();
    void computeBodyCylinder();
    void moveInLand();
    void moveInAir();
    void pushFromLanded();
    // The solvers see the position raised by the cylinder's bottom on every axis.
    FixedVec3 basePosition() const;
    FixedVec3 fromBase(const FixedVec3& base) const;
    void takeMove(CollTriangle* triangle, const FixedVec3& base);
    void queryUnder();
    void placeInIndex();
    void placeGeometries();
    void buildReceivers();
    void followDynamicAttack();
    MapSpace space() const;

    ObjectManager* manager_;
    const char16_t* group_;
    const char16_t* name_;
    FixedVec3 position_;
    HandleTable<Geometry> geometryIds_;
    HandleTable<GeometryAnim> animationIds_;
};

// Drops the reference the pointer holds, if any, and clears the pointer.
inline void releaseObject(Object*& object) {
    if (object) object->releaseRef();
    object = nullptr;
}

}  // namespace vor
