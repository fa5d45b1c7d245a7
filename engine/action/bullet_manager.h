#pragma once
// Everything that flies: bullet types and motions (held by ids scripts keep), the queue of
// bullets waiting to spawn, the live bullets of each side, the level lists by which bullets of
// the two sides cancel, and the per-player report of the nearest enemy bullets for AI brains.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/action/bullet_types.h"
#include "engine/action/setup/engine_setup.h"
#include "engine/script/handle_table.h"
#include "engine/simulation/motion_interpreter.h"

class StateHash;

namespace kel {

class Engine;
struct Box;

// A bullet waiting for the next update.
struct SpawnRecord {
    BulletMotion* motion = nullptr;
    int32_t mode = kPlaceWorld;
    FixedVec3 position;
    LQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Player* target = nullptr;
    FixedVec3 targetOffset;
    float lockonBias = 1.0f;
};

// Spawn records come from blocks of 256 that are kept once made.
class SpawnPool {
public:
    static constexpr size_t kBlockSize = 256;
    // Blocks beyond this many are refused: the pool cannot grow.
    static constexpr size_t kMaxBlocks = 256;

    // A free record, or null when the pool cannot grow.
    SpawnRecord* take();
    void give(SpawnRecord* record);

private:
    std::vector<std::unique_ptr<std::array<SpawnRecord, kBlockSize>>> blocks_;
    std::vector<SpawnRecord*> free_;
};

// One reported bullet, in world units.
struct ReportEntry {
    float squaredDistance = 0.0f;
    float distance = 0.0f;
    LVec position{0.0f, 0.0f, 0.0f};
    LVec forward{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
};

struct BulletReport {
    bool built = false;
    int32_t count = 0;
    std::array<ReportEntry, 4> entries{};
};

// The values of a bullet type's definition.
struct BulletTypeDefinition {
    int32_t ownerSlot = 0;
    const char16_t* ownerDirectory = nullptr;
    const char16_t* geometryName = nullptr;
    DamageNotify damage;
    int32_t count = 0;
};

// The values of a motion's definition besides its rows.
struct BulletMotionDefinition {
    BulletType* type = nullptr;
    int32_t flags = 0;
    int32_t timeout = 0;
    DamageNotify damage;  // read with inherit
};

class BulletManager : public ChildQueue {
public:
    explicit BulletManager(Engine& engine) : engine_(engine) {}
    ~BulletManager() override;
    BulletManager(const BulletManager&) = delete;
    BulletManager& operator=(const BulletManager&) = delete;

    // A new type with its instances (the count bounded to 0 .. 1,024); its id.
    uint32_t createType(const BulletTypeDefinition& definition);
    // A compiled motion of the type; its id.
    uint32_t compileMotion(const BulletMotionDefinition& definition,
                           std::span<const EventRow> rows);
    BulletType* type(uint32_t id) const { return typeIds_.find(id); }
    BulletMotion* motion(uint32_t id) const { return motionIds_.find(id); }

    // Whether one more bullet of the motion's type can be queued now.
    bool canQueue(const BulletMotion& motion) const;
    // Queues a spawn; false when the type has no free instance left for it.
    bool queueBullet(const LQuat& rotation, BulletMotion& motion, int32_t mode,
                     const FixedVec3& position, Player* target, const FixedVec3& targetOffset,
                     float lockonBias);
    void queueChild(const ChildSpawn& child) override;

    // Every live bullet, then every queued spawn (each updated at once).
    void update();
    // Collidable bullets in their normal state wholly outside the box fade (unless their motion
    // says they stay).
    void checkBox(const Box& box);
    // The other side's bullets that touch the victim's body hit it.
    void checkPlayer(Player& victim);
    // Bullets of each side erase the other side's bullets of lower victim levels.
    void checkErosion();
    void draw(L3DRenderer& renderer, const float lightDirection[3], const Color& light,
              const Color& ambient) const;
    // The up to 4 nearest collidable enemy bullets of the slot, built once per frame.
    const BulletReport& buildReport(int32_t slot);
    // Every bullet freed, then the slot's motions and types with their instances.
    void releaseSide(int32_t slot);
    // Every live bullet freed, the queue emptied, every pending count reset.
    void removeAll();

    void addStateHash(StateHash& hash) const;

    Engine& engine() const { return engine_; }
    const std::vector<Bullet*>& live(int32_t slot) const { return live_[slot]; }
    size_t queued() const { return queue_.size(); }

private:
    LevelNode* levelNode(std::vector<std::unique_ptr<LevelNode>>& list, int32_t level);
    LevelNode* victimNode(int32_t slot, int32_t level);
    LevelNode* erosionNode(int32_t slot, int32_t level, int32_t cost);
    void resolveDamage(BulletMotion& motion) const;
    void spawnQueued(SpawnRecord& record);
    void freeBullet(Bullet& bullet);
    void erase(Bullet& bullet, int32_t toward);

    Engine& engine_;
    HandleTable<BulletType> typeIds_;
    HandleTable<BulletMotion> motionIds_;
    std::vector<std::unique_ptr<BulletType>> types_;
    std::vector<std::unique_ptr<BulletMotion>> motions_;
    SpawnPool pool_;
    std::vector<SpawnRecord*> queue_;
    std::array<std::vector<Bullet*>, kPlayerSlots> live_;
    std::array<std::vector<std::unique_ptr<LevelNode>>, kPlayerSlots> victimLevels_;
    std::array<std::vector<std::unique_ptr<LevelNode>>, kPlayerSlots> erosionLevels_;
    std::array<BulletReport, kPlayerSlots> reports_;
    // The bullet whose generators queue children now.
    const Bullet* parent_ = nullptr;
};

// Leaves both level nodes it is in.
void leaveLevels(Bullet& bullet);

}  // namespace kel
