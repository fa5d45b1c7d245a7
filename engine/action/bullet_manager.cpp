/*
 * Owns bullet types with their pre-built instances, compiled motions and per-side level lists, and
 * steps the live bullets of both slots. createType builds a type's instances and free list, and
 * compileMotion resolves damage inheritance and picks level nodes. queueBullet reserves an
 * instance by raising the type's pending count and stores the spawn in a pooled record. update
 * advances every live bullet and frees the ones that end, then spawns all queued records, each of
 * which gets one update straight away. parent_ holds the bullet being updated so queueChild can
 * copy its target and lock-on bias.
 */
#include "engine/action/bullet_manager.h"

#include <algorithm>

#include "engine/action/action_engine.h"
#include "engine/action/player.h"
#include "engine/simulation/state_hash_parts.h"
#include "framework/core/report.h"

namespace kel {

namespace {

// Only the first occurrence is removed; a pointer that is not in the list is ignored.
void dropFrom(std::vector<Bullet*>& list, const Bullet* bullet) {
    const auto it = std::find(list.begin(), list.end(), bullet);
    if (it != list.end()) list.erase(it);
}

}  // namespace

// Nulling both nodes makes a second call harmless, which matters because both startEnding and
// freeBullet call this.
void leaveLevels(Bullet& bullet) {
    if (bullet.victimNode) dropFrom(bullet.victimNode->bullets, &bullet);
    if (bullet.erosionNode) dropFrom(bullet.erosionNode->bullets, &bullet);
    bullet.victimNode = nullptr;
    bullet.erosionNode = nullptr;
}

const std::vector<NotifyPair>& BulletMotion::notifyPlayers() const {
    // The motion's own list wins whenever it is non-empty; otherwise the type's list is used.
    return damage.notifyPlayers.empty() ? type->damage.notifyPlayers : damage.notifyPlayers;
}

const std::vector<NotifyPair>& BulletMotion::eraseScoretips() const {
    return damage.eraseScoretips.empty() ? type->damage.eraseScoretips : damage.eraseScoretips;
}

SpawnRecord* SpawnPool::take() {
    if (free_.empty()) {
        // Once kMaxBlocks blocks exist and all records are taken, null is returned. Blocks are
        // never freed, so handed-out records keep their addresses.
        if (blocks_.size() >= kMaxBlocks) return nullptr;
        blocks_.push_back(std::make_unique<std::array<SpawnRecord, kBlockSize>>());
        // Taken from the front of the block first.
        for (size_t i = kBlockSize; i-- > 0;) free_.push_back(&(*blocks_.back())[i]);
    }
    SpawnRecord* record = free_.back();
    free_.pop_back();
    return record;
}

void SpawnPool::give(SpawnRecord* record) {
    *record = SpawnRecord{};
    free_.push_back(record);
}

BulletManager::~BulletManager() {
    // Bullets are freed while their types and level nodes still exist, since freeBullet reaches
    // through bullet.type and the node pointers.
    removeAll();
    motions_.clear();
    types_.clear();
}

LevelNode* BulletManager::levelNode(std::vector<std::unique_ptr<LevelNode>>& list, int32_t level) {
    // The list stays sorted by ascending level. With levels [1,3] and a wanted level of 2, the new
    // node is inserted between them; a level that already exists returns its node.
    auto it = std::lower_bound(list.begin(), list.end(), level,
                               [](const std::unique_ptr<LevelNode>& node, int32_t wanted) {
                                   return node->level < wanted;
                               });
    if (it != list.end() && (*it)->level == level) return it->get();
    auto node = std::make_unique<LevelNode>();
    node->level = level;
    return list.insert(it, std::move(node))->get();
}

LevelNode* BulletManager::victimNode(int32_t slot, int32_t level) {
    // A negative level or kEndless gets no victim node.
    if (level < 0 || level == kEndless) return nullptr;
    return levelNode(victimLevels_[static_cast<size_t>(slot)], level);
}

LevelNode* BulletManager::erosionNode(int32_t slot, int32_t level, int32_t cost) {
    // A level of 0 or below, or a cost below 1, gets no erosion node.
    if (level <= 0 || cost < 1) return nullptr;
    return levelNode(erosionLevels_[static_cast<size_t>(slot)], level);
}

uint32_t BulletManager::createType(const BulletTypeDefinition& definition) {
    auto type = std::make_unique<BulletType>();
    type->ownerSlot = definition.ownerSlot;
    type->damage = definition.damage;
    const DamageNotify& d = type->damage;
    // These are the type's own nodes; motions whose four damage values are all inherited reuse
    // them.
    type->victimNode = victimNode(type->ownerSlot, d.victimLevel);
    type->erosionNode = erosionNode(type->ownerSlot, d.erosionLevel, d.erosionCost);
    // The requested count is clamped to the range 0 to kMaxBulletInstances.
    const int32_t count = std::clamp(definition.count, 0, kMaxBulletInstances);
    for (int32_t i = 0; i < count; ++i) {
        auto bullet = std::make_unique<Bullet>();
        bullet->init(*type, engine_, definition.ownerDirectory, definition.geometryName,
                     type->instances.empty() ? nullptr : type->instances.front().get());
        type->instances.push_back(std::move(bullet));
    }
    // Handed out from the back: the first instance first.
    for (size_t i = type->instances.size(); i-- > 0;)
        type->freeInstances.push_back(type->instances[i].get());
    const Bullet* first = type->instances.empty() ? nullptr : type->instances.front().get();
    // A type is marked no-collision when it has no instance, no geometry, or geometry without the
    // attack flag. compileMotion copies that flag into every motion of the type.
    if (!first || !first->model.current || !(first->model.current->flags & kGeometryHasAttack))
        type->flags |= kMotionNoCollision;
    type->id = typeIds_.insert(type.get());
    types_.push_back(std::move(type));
    return types_.back()->id;
}

// Each negative number takes the type's (when all four are negative, all four do).
void BulletManager::resolveDamage(BulletMotion& motion) const {
    DamageNotify& d = motion.damage;
    const DamageNotify& t = motion.type->damage;
    if (d.victimLevel < 0) d.victimLevel = t.victimLevel;
    if (d.victimCost < 0) d.victimCost = t.victimCost;
    if (d.erosionLevel < 0) d.erosionLevel = t.erosionLevel;
    if (d.erosionCost < 0) d.erosionCost = t.erosionCost;
}

uint32_t BulletManager::compileMotion(const BulletMotionDefinition& definition,
                                      std::span<const EventRow> rows) {
    auto motion = std::make_unique<BulletMotion>();
    motion->type = definition.type;
    // A type's no-collision flag is forced onto every motion of the type.
    motion->flags = definition.flags | (definition.type->flags & kMotionNoCollision);
    motion->timeout = definition.timeout;
    motion->damage = definition.damage;
    const DamageNotify& d = motion->damage;
    // This must be taken before resolveDamage, which replaces the negative values it checks.
    const bool allInherited =
        d.victimLevel < 0 && d.victimCost < 0 && d.erosionLevel < 0 && d.erosionCost < 0;
    resolveDamage(*motion);
    const int32_t slot = motion->type->ownerSlot;
    if (allInherited) {
        motion->victimNode = motion->type->victimNode;
        motion->erosionNode = motion->type->erosionNode;
    } else {
        // The motion's own nodes are looked up from the resolved values; a level the side does not
        // have yet creates a new node.
        motion->victimNode = victimNode(slot, d.victimLevel);
        motion->erosionNode = erosionNode(slot, d.erosionLevel, d.erosionCost);
    }
    motion->steps = compileMotionSteps(rows, actionDialect());
    motion->id = motionIds_.insert(motion.get());
    motions_.push_back(std::move(motion));
    return motions_.back()->id;
}

bool BulletManager::canQueue(const BulletMotion& motion) const {
    // Free instances must exceed the pending spawns by at least one. With 3 free and 2 pending a
    // queue succeeds; with 3 pending it fails. The 64-bit sum keeps pending + 1 from overflowing.
    return static_cast<int64_t>(motion.type->freeInstances.size()) >=
           int64_t{motion.type->pending} + 1;
}

bool BulletManager::queueBullet(const LQuat& rotation, BulletMotion& motion, int32_t mode,
                                const FixedVec3& position, Player* target,
                                const FixedVec3& targetOffset, float lockonBias) {
    if (!canQueue(motion)) return false;
    SpawnRecord* record = pool_.take();
    // When the pool is empty the spawn is refused and pending is left unchanged.
    if (!record) {
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] メモリプールの空きが無くなった",
                  "pelMempoolAllocateBlock");
        return false;
    }
    // Raising pending reserves an instance, so later canQueue calls in the same frame count it.
    ++motion.type->pending;
    *record = SpawnRecord{&motion, mode, position, rotation, target, targetOffset, lockonBias};
    queue_.push_back(record);
    return true;
}

void BulletManager::queueChild(const ChildSpawn& child) {
    BulletMotion* childMotion = motion(child.motion);
    // A child is ignored when its motion id is unknown or when no bullet is being updated.
    if (!childMotion || !parent_) return;
    // Children are always placed in world mode and take the parent's target and lock-on bias.
    queueBullet(child.rotation, *childMotion, kPlaceWorld, child.position, parent_->target,
                child.targetOffset, parent_->motionState.lockonBias);
}

void BulletManager::freeBullet(Bullet& bullet) {
    bullet.model.stopKeyed();
    leaveLevels(bullet);
    bullet.collidable = false;
    // The freed bullet goes to the back of the free list, so it is the next one handed out.
    bullet.type->freeInstances.push_back(&bullet);
}

void BulletManager::update() {
    // Reports are marked stale every pass so buildReport recomputes them.
    for (BulletReport& report : reports_) report.built = false;
    for (std::vector<Bullet*>& side : live_) {
        std::vector<Bullet*> kept;
        kept.reserve(side.size());
        for (Bullet* bullet : side) {
            // During this loop bullets only queue children; live_ itself changes only in the spawn
            // loop below.
            parent_ = bullet;
            if (bullet->update(*this)) {
                kept.push_back(bullet);
            } else {
                freeBullet(*bullet);
            }
        }
        parent_ = nullptr;
        // The swap keeps the surviving bullets in their original order.
        side.swap(kept);
    }
    // Children queued by spawns of this pass join the queue behind and spawn in the same pass.
    for (size_t i = 0; i < queue_.size(); ++i) spawnQueued(*queue_[i]);
    // Records are returned only after every spawn has run, because the spawn loop reads the queue
    // by index.
    for (SpawnRecord* record : queue_) pool_.give(record);
    queue_.clear();
}

void BulletManager::spawnQueued(SpawnRecord& record) {
    BulletType& type = *record.motion->type;
    // Pending is lowered even when no instance is free, in which case the record is simply
    // dropped.
    --type.pending;
    if (type.freeInstances.empty()) return;
    Bullet* bullet = type.freeInstances.back();
    type.freeInstances.pop_back();
    const int32_t slot = type.ownerSlot;
    live_[static_cast<size_t>(slot)].push_back(bullet);
    bullet->spawn(*record.motion, record.mode, engine_.player(slot), record.position,
                  record.rotation, record.target, record.targetOffset, record.lockonBias);
    if (!(record.motion->flags & kMotionNoCollision)) {
        // Assignment inside the condition. No-collision motions join no level list and keep the
        // zero erosion budget that spawn set.
        if ((bullet->victimNode = record.motion->victimNode))
            bullet->victimNode->bullets.push_back(bullet);
        if ((bullet->erosionNode = record.motion->erosionNode)) {
            bullet->erosionNode->bullets.push_back(bullet);
            bullet->erosionLeft = record.motion->damage.erosionCost;
        }
    }
    parent_ = bullet;
    // A new bullet gets its first update in the same pass. If it ends at once, it is freed and
    // taken off the live list it was just added to.
    const bool alive = bullet->update(*this);
    parent_ = nullptr;
    if (alive) return;
    freeBullet(*bullet);
    dropFrom(live_[static_cast<size_t>(slot)], bullet);
}

void BulletManager::removeAll() {
    for (std::vector<Bullet*>& side : live_) {
        for (Bullet* bullet : side) freeBullet(*bullet);
        side.clear();
    }
    for (SpawnRecord* record : queue_) pool_.give(record);
    queue_.clear();
    // The queued records are gone, so their reservations are released as well.
    for (const std::unique_ptr<BulletType>& type : types_) type->pending = 0;
}

void BulletManager::releaseSide(int32_t slot) {
    // Live bullets of both slots are freed first, because the types, motions and level nodes this
    // call destroys must not still be referenced.
    removeAll();
    std::erase_if(motions_, [&](const std::unique_ptr<BulletMotion>& motion) {
        if (motion->type->ownerSlot != slot) return false;
        motionIds_.remove(motion->id);
        return true;
    });
    std::erase_if(types_, [&](const std::unique_ptr<BulletType>& type) {
        if (type->ownerSlot != slot) return false;
        typeIds_.remove(type->id);
        return true;
    });
    // Only this slot's nodes are destroyed; the types and motions that pointed at them were erased
    // above.
    victimLevels_[static_cast<size_t>(slot)].clear();
    erosionLevels_[static_cast<size_t>(slot)].clear();
}

void BulletManager::draw(L3DRenderer& renderer, const float lightDirection[3], const float light[4],
                         const float ambient[4]) const {
    for (const std::vector<Bullet*>& side : live_)
        for (const Bullet* bullet : side)
            bullet->model.draw(renderer, lightDirection, light, ambient);
}

void BulletManager::addStateHash(StateHash& hash) const {
    // Live bullets are hashed per side as a count followed by their fields, then the queue, then
    // each type's pending count in the order of types_.
    for (const std::vector<Bullet*>& side : live_) {
        hash.addU32(static_cast<uint32_t>(side.size()));
        for (const Bullet* b : side) {
            const MotionState& m = b->motionState;
            hash.addU32(b->type->id);
            hash.addU32(b->motion->id);
            hash.addI32(static_cast<int32_t>(b->state));
            hash.addI32(m.counter);
            addToHash(hash, b->position);
            addToHash(hash, b->rotation);
            addToHash(hash, m.base);
            addToHash(hash, m.perFrame);
            hash.addI32(m.forwardSpeed);
            hash.addI32(m.targetSpeed);
            hash.addI32(m.speedAccel);
            hash.addI32(b->erosionLeft);
            hash.addI32(m.stepIndex);
            hash.addU32(m.lockonState);
            hash.addFloat(m.turn);
            hash.addFloat(m.limit);
            hash.addFloat(m.delta);
            addToHash(hash, m.recordedDirection);
            hash.addI32(static_cast<int32_t>(m.generation));
            hash.addI32(m.generationsLeft);
            hash.addI32(m.countdown);
            hash.addI32(m.sequence);
            hash.addU32(b->pendingEvents);
            hash.addBool(b->collidable);
        }
    }
    hash.addU32(static_cast<uint32_t>(queue_.size()));
    for (const SpawnRecord* r : queue_) {
        hash.addU32(r->motion->id);
        hash.addI32(r->mode);
        addToHash(hash, r->position);
        addToHash(hash, r->rotation);
        // A missing target is hashed as -1.
        hash.addI32(r->target ? r->target->slot() : -1);
        addToHash(hash, r->targetOffset);
        hash.addFloat(r->lockonBias);
    }
    for (const std::unique_ptr<BulletType>& type : types_) hash.addI32(type->pending);
}

}  // namespace kel
