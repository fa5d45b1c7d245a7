#pragma once
// Bullets: pre-built geometry carriers of a bullet type that fly a compiled motion while they
// are live, hit the other side's player and bullets, and end through their "fadeout", "hit" or
// "erase" animations (or at once when their geometry lacks the animation).
#include <array>
#include <cstdint>

#include "engine/action/object.h"
#include "engine/action/shapes/sphere_set.h"
#include "engine/simulation/motion_interpreter.h"

namespace kel {

class BulletManager;
struct BulletMotion;
struct BulletType;
struct LevelNode;
class Player;

// Placement modes of a spawn.
inline constexpr int32_t kPlaceWorld = 0;
inline constexpr int32_t kPlaceRelative = 1;
inline constexpr int32_t kPlaceFollowing = 2;

// Pending events, taken at the next update: a hit wins over a fade, a fade over an erase.
inline constexpr uint32_t kPendingHit = 0x1;
inline constexpr uint32_t kPendingFade = 0x2;
inline constexpr uint32_t kPendingErase = 0x4;

// Animation states; the index of each state's animation.
enum class BulletState : int32_t { Normal = 0, Fadeout = 1, Hit = 2, Erase = 3 };

class Bullet : public Object {
public:
    // Takes the type's model (the first instance loads it, the others share it) and the four
    // animations.
    void init(BulletType& owner, Engine& engine, const char16_t* directory,
              const char16_t* geometryName, const Bullet* first);

    // Where and how it starts: world, relative to the owner (placed once) or following it.
    void spawn(BulletMotion& newMotion, int32_t mode, const Player* owner, const FixedVec3& at,
               const LQuat& turn, Player* newTarget, const FixedVec3& newTargetOffset,
               float lockonBias);
    // One frame: pending events, timeout, the motion (or the end animation), the move, the
    // attack spheres and the generators. False when the bullet has ended.
    bool update(BulletManager& manager);
    // Starts the animation of the state (the bullet ends when it lacks it): no more collisions.
    bool startEnding(BulletState state);

    BulletType* type = nullptr;
    BulletMotion* motion = nullptr;
    std::array<AnimationEntry*, 4> animations{};  // normal, fadeout, hit, erase (null: missing)
    int32_t trackSlot = 2;                        // the owner slot while following it
    Player* target = nullptr;
    LVec targetOffset{0.0f, 0.0f, 0.0f};  // world units
    FixedVec3 localOffset;
    FixedVec3 lastMove;
    bool collidable = false;
    uint32_t pendingEvents = 0;
    BulletState state = BulletState::Normal;
    MotionState motionState;  // the frame counter, speeds, base rotation, lock-on, generators
    SphereSet attack;
    int32_t erosionLeft = 0;
    LevelNode* victimNode = nullptr;
    LevelNode* erosionNode = nullptr;

private:
    void moveFollowing(const Player& owner);
    bool runEnding();
};

}  // namespace kel
