#pragma once
// One of the two fighters: a scripted object with a controller, a player script, numeric
// parameters, a collision cylinder against the stage box and the other player, and damage.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/action/object.h"
#include "engine/action/setup/parameters.h"
#include "engine/action/shapes/sphere_set.h"
#include "engine/script/handle_table.h"
#include "engine/script/script_vm.h"
#include "engine/system/controller.h"

namespace kel {

class Engine;
struct AttackDefinition;
struct DamageNotify;

// The collision cylinder in 1/1024 units: radius and the top and bottom offsets from the
// position's height. Zero until a geometry gives it a radius.
struct Cylinder {
    FixedVec3 position;
    int32_t radius = 0;
    int64_t radiusSquared = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

struct Box {
    FixedVec3 min;
    FixedVec3 max;
};

// One (parameter index, delta) pair of a damage notification; a list ends at index -1.
struct NotifyPair {
    int32_t index = -1;
    int32_t delta = 0;
};

class Player : public Object {
public:
    Player();
    ~Player() override;

    // Wraps the start angle and faces it, takes the controller, then starts.
    void init(int32_t startAngle, Engine& engine, int32_t slot, const char16_t* directory,
              std::unique_ptr<Controller> controller, const FixedVec3& startPosition);
    // Releases what an earlier start left, builds the parameters from the engine's
    // definitions and runs the script "main" of the player's directory in the player context.
    void start();
    // The controller, the script, the damaged flag, then this frame's move.
    void update();
    // Moves, rebuilds the body sphere set (and the attack set while an attack is armed), then
    // the centre point.
    void postUpdate();
    // Limits this frame's applied move so that the cylinder stays inside the box.
    void clipMoveToBox(const Box& box);
    // Every pair until index -1 changes its parameter by its delta unless the parameter's
    // condition sum has reached its limit; then the damage angle faces where the damage came
    // from (the current angle when the direction has no x or z).
    void applyDamage(std::span<const NotifyPair> pairs, const FixedVec3& direction);
    void setRotation(int32_t newAngle);
    // The armed attack hits the victim once when the two sphere sets touch: the victim is
    // damaged from the attacker's direction and the attack is disarmed.
    void checkAttack(Player& victim);
    // A copy of the definition joins the attack definitions; its id for the scripts.
    uint32_t addAttackDefinition(const DamageNotify& definition);
    // Frees every geometry and attack definition (their ids go stale).
    void releaseDefinitions();

    Controller* controller() const { return controller_.get(); }
    int32_t slot() const { return slot_; }
    const char16_t* directory() const { return directory_; }
    Engine* engine() const { return engine_; }
    ScriptTask* task() const { return task_.get(); }

    std::vector<ParameterRecord> parameters;
    int32_t angle = 0;
    int32_t trackAngle = 0;
    Cylinder cylinder;
    FixedVec3 centre;
    bool damaged = false;
    int32_t damageAngle = 0;
    SphereSet body;
    SphereSet attack;
    std::vector<std::unique_ptr<AttackDefinition>> attackDefinitions;
    AttackDefinition* armedAttack = nullptr;
    // The ids scripts hold for the player's attacks, geometries and animation entries.
    HandleTable<AttackDefinition> attackIds;
    HandleTable<Geometry> geometryIds;
    HandleTable<AnimationEntry> animationIds;

private:
    // The cylinder from the spheres of the current model's groups of type 0.
    void measureCylinder();

    Engine* engine_ = nullptr;
    const char16_t* directory_ = nullptr;
    std::unique_ptr<Controller> controller_;
    int32_t slot_ = 0;
    std::unique_ptr<ScriptTask> task_;
};

// Pushes two players whose cylinders would meet this frame apart and shares out their moves
// on x and z; nothing when their vertical extents do not overlap or they do not meet.
void separatePlayers(Player& first, Player& second);

}  // namespace kel
