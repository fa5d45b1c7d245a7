#pragma once
// The bullets of a world: types with their pools, motions and dynamic definitions (held by ids
// scripts keep), the requests waiting for the next update, the flying bullets in the order
// they started, the bullets and dynamic attacks that wait an update or two before they are
// reused, the history of the last removeAll, and the shots the hit pass chose a receiver for.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/field/bullet.h"
#include "engine/script/handle_table.h"

class L3DRenderer;
class StateHash;

namespace vor {

class Engine;

// The values of bulletDefineType.
struct BulletTypeDef {
    const char16_t* baseDirectory = u"";
    const char16_t* geometryName = u"";
    ScriptObject notifies;
    int32_t count = 0;
};

class BulletManager : public kel::FieldChildQueue {
public:
    // Serials run from 1 to INT32_MAX, then from INT32_MIN to -1, then from 1 again.
    static constexpr int32_t kFirstSerial = 1;
    static constexpr size_t kRequestBlock = 256;
    static constexpr size_t kMaxRequestBlocks = 256;
    static constexpr size_t kInitialDynamicAttacks = 64;

    explicit BulletManager(Engine& engine);
    ~BulletManager() override;
    BulletManager(const BulletManager&) = delete;
    BulletManager& operator=(const BulletManager&) = delete;

    // A new type with its first pool; its id. The count is bounded to 0 .. 4,096 (reported).
    uint32_t defineType(const BulletTypeDef& definition);
    // The pool grows by the type's count, unless that passes 4,096 bullets (reported).
    void shareType(BulletType& type);
    // A motion of the type compiled from the rows; its id. Without notifies of its own it
    // takes the type's.
    uint32_t compileMotion(BulletType& type, uint32_t flag, int32_t timeout,
                           const ScriptObject& notifies, std::span<const kel::EventRow> rows);
    uint32_t defineDynamic(uint32_t flag, int32_t timeout, const ScriptObject& notifies);
    BulletType* type(uint32_t id) const { return typeIds_.find(id); }
    BulletMotion* motion(uint32_t id) const { return motionIds_.find(id); }
    DynamicDef* dynamic(uint32_t id) const { return dynamicIds_.find(id); }

    // Queues a request; false, queuing nothing, when the type has no idle bullet left for it.
    // Takes a reference to owner and target when queued.
    bool add(const BulletAddRequest& request);
    // A child of the bullet now running its generator (set around the run).
    void queueFieldChild(const kel::FieldChild& child) override;
    void setSpawningParent(Bullet* parent) { parent_ = parent; }

    // Removes every flying bullet (with record, their positions go to the history that
    // becomes current at the next update), drains the queues and drops every request.
    void removeAll(bool record);
    // The history array of the last recorded removeAll, or null.
    const ScriptObject& removeHistory() const { return history_[current_]; }

    void update();
    void draw(L3DRenderer& renderer, const LVec& light, const float colour1[4],
              const float colour2[4]) const;

    DynamicAttack& takeDynamicAttack(const DynamicDef& definition, Object& owner, uint32_t mask);
    void retireDynamicAttack(DynamicAttack& attack);

    // The hit list of the pass under way.
    void joinHitList(Shot& shot) { hitList_.push_back(&shot); }
    std::vector<Shot*> takeHitList() { return std::exchange(hitList_, {}); }

    int32_t nextSerial();
    // Flying bullets in list order (serial, type, position, rotation, state, counters), the
    // requests, the dynamic attacks in use and the remove history's length.
    void addStateHash(StateHash& hash) const;

    Engine& engine() const { return *engine_; }
    const std::list<Bullet*>& flying() const { return flying_; }
    const std::list<BulletAddRequest*>& requests() const { return requests_; }
    const std::list<Bullet*>& removed() const { return removed_; }
    const std::list<DynamicAttack*>& dynamicInUse() const { return dynamicInUse_; }
    size_t dynamicFree() const { return dynamicFree_.size(); }
    void setSerial(int32_t serial) { serial_ = serial; }

private:
    void allocatePool(BulletType& type);
    void retire(Bullet& bullet);
    void startRequest(BulletAddRequest& request);
    void dropRequest(BulletAddRequest& request);
    BulletAddRequest* takeRequest();
    void recycleDynamicAttacks(std::list<DynamicAttack*>& list);

    Engine* engine_;
    HandleTable<BulletType> typeIds_;
    HandleTable<BulletMotion> motionIds_;
    HandleTable<DynamicDef> dynamicIds_;
    std::vector<std::unique_ptr<BulletType>> types_;
    std::vector<std::unique_ptr<BulletMotion>> motions_;
    std::vector<std::unique_ptr<DynamicDef>> dynamics_;
    std::vector<std::unique_ptr<std::array<BulletAddRequest, kRequestBlock>>> requestBlocks_;
    std::vector<BulletAddRequest*> freeRequests_;
    std::list<BulletAddRequest*> requests_;
    std::list<Bullet*> flying_;
    std::list<Bullet*> removed_;
    std::array<ScriptObject, 2> history_;
    uint32_t current_ = 0;
    std::vector<std::unique_ptr<DynamicAttack>> dynamicAttacks_;
    std::list<DynamicAttack*> dynamicFree_;
    std::list<DynamicAttack*> dynamicInUse_;
    std::array<std::list<DynamicAttack*>, 2> releaseLists_;
    uint32_t currentRelease_ = 0;
    std::vector<Shot*> hitList_;
    int32_t serial_ = kFirstSerial;
    // The bullet whose generator is running, for its children's owner and target.
    Bullet* parent_ = nullptr;
};

}  // namespace vor
