/*
 * Keeps a world's bullets: script definitions become types, motions and dynamic definitions
 * reached through handle-table ids, and add queues requests that update starts after advancing the
 * bullets already flying. Each queued request reserves an idle bullet through its type's pending
 * count. A started bullet runs its first frame at once, and a bullet whose update returns false is
 * retired to removed_ and returns to its type's pool only at the next update or removeAll. Retired
 * dynamic attacks and recorded remove histories are double-buffered the same way, changing hands
 * when update flips currentRelease_ and current_.
 */
#include "engine/field/bullet_manager.h"

#include "engine/field/collision/vec_math.h"
#include "engine/field/field_engine.h"
#include "engine/field/map.h"
#include "engine/field/object.h"
#include "engine/field/resources/model_cache.h"
#include "engine/script/script_vm.h"
#include "engine/simulation/rotation.h"
#include "framework/core/report.h"
#include "framework/file/path.h"
#include "render3d/L3DRenderer.h"

namespace vor {

namespace {

// Model paths are resolved into at most this many characters.
constexpr size_t kModelPathSize = 128;

}  // namespace

// Sixty-four dynamic attacks are made up front, each pointing back to this manager, and all start
// free.
BulletManager::BulletManager(Engine& engine) : engine_(&engine) {
    for (size_t i = 0; i < kInitialDynamicAttacks; ++i) {
        dynamicAttacks_.push_back(std::make_unique<DynamicAttack>());
        dynamicAttacks_.back()->manager = this;
        dynamicFree_.push_back(dynamicAttacks_.back().get());
    }
}

// Bullets are cleared before the type's model is released, since each holds its own instance of
// that model.
BulletManager::~BulletManager() {
    removeAll(false);
    for (DynamicAttack* attack : dynamicInUse_) attack->unlink();
    for (const std::unique_ptr<BulletType>& type : types_) {
        type->bullets.clear();
        if (type->model) engine_->releaseModel(*type->model);
    }
}

uint32_t BulletManager::defineType(const BulletTypeDef& definition) {
    auto type = std::make_unique<BulletType>();
    type->notifies = definition.notifies;
    // A null or empty geometry name leaves the type without a model and without kCanHit.
    const char16_t* name = definition.geometryName ? definition.geometryName : u"";
    if (name[0] != u'\0') {
        char16_t path[kModelPathSize];
        // The name is resolved against the base directory into the fixed 128-character buffer.
        pelPathResolve(path, definition.baseDirectory ? definition.baseDirectory : u"",
                       kModelPathSize, name);
        L3D_SEGROUPLIST groups;
        groups.count = 4;
        groups.groups.Allocate(groups.count);
        // The sound groups are the engine's effect and voice groups, then the map's, which are
        // null when there is no world or map.
        const Map* map = engine_->world() ? engine_->world()->map.get() : nullptr;
        groups.groups[0] = engine_->seGroup();
        groups.groups[1] = engine_->voiceGroup();
        groups.groups[2] = map ? map->seGroup() : nullptr;
        groups.groups[3] = map ? map->voiceGroup() : nullptr;
        type->model = &engine_->acquireModel(path, groups);
        // kCanHit needs both a "normal" animation and a collision group of the bullet hit type.
        if (type->model->findAnimation(u"normal") &&
            type->model->hasCollGroupType(HitVolume::kBulletType))
            type->flags |= BulletType::kCanHit;
    }
    type->count = definition.count;
    // Out-of-range counts are reported and clamped: -5 becomes 0 and 5000 becomes 4096. A count of
    // 0 makes a type that add always refuses.
    if (type->count < 0 || type->count > kMaxBulletsPerType) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: count out of range(%d)", u"bulletDefineType",
                          type->count);
        type->count = type->count < 0 ? 0 : kMaxBulletsPerType;
    }
    allocatePool(*type);
    type->id = typeIds_.insert(type.get());
    types_.push_back(std::move(type));
    return types_.back()->id;
}

void BulletManager::shareType(BulletType& type) {
    // Bullets already made are counted. With a count of 2048, the first share reaches 4096 and is
    // allowed; the second would reach 6144 and is refused without growing.
    if (static_cast<int64_t>(type.bullets.size()) + type.count > kMaxBulletsPerType) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: more than %d bullets in a type",
                          u"bulletShareType", kMaxBulletsPerType);
        return;
    }
    allocatePool(type);
}

void BulletManager::allocatePool(BulletType& type) {
    for (int32_t i = 0; i < type.count; ++i) {
        type.bullets.push_back(std::make_unique<Bullet>());
        Bullet& bullet = *type.bullets.back();
        bullet.manager = this;
        bullet.allocate(type);
        // New bullets go to the back of the idle deque, so the bullets that have been idle longest
        // are taken first.
        type.pool.push_back(&bullet);
    }
}

uint32_t BulletManager::compileMotion(BulletType& type, uint32_t flag, int32_t timeout,
                                      const ScriptObject& notifies,
                                      std::span<const kel::EventRow> rows) {
    auto motion = std::make_unique<BulletMotion>();
    motion->type = &type;
    motion->flag = flag;
    motion->timeout = timeout;
    motion->notifies = notifies.isNull() ? type.notifies : notifies;
    motion->steps = kel::compileMotionSteps(rows, kel::fieldDialect());
    motion->id = motionIds_.insert(motion.get());
    motions_.push_back(std::move(motion));
    return motions_.back()->id;
}

uint32_t BulletManager::defineDynamic(uint32_t flag, int32_t timeout,
                                      const ScriptObject& notifies) {
    auto definition = std::make_unique<DynamicDef>();
    definition->flag = flag;
    definition->timeout = timeout;
    definition->notifies = notifies;
    definition->id = dynamicIds_.insert(definition.get());
    dynamics_.push_back(std::move(definition));
    return dynamics_.back()->id;
}

BulletAddRequest* BulletManager::takeRequest() {
    if (freeRequests_.empty()) {
        // Requests come in blocks of 256 records, at most 256 blocks. Past that, takeRequest
        // reports and returns null, and add refuses.
        if (requestBlocks_.size() >= kMaxRequestBlocks) {
            pelReport(PEL_REPORT_ERROR, u"Error: [%s] メモリプールの空きが無くなった",
                      "pelMempoolAllocateBlock");
            return nullptr;
        }
        requestBlocks_.push_back(std::make_unique<std::array<BulletAddRequest, kRequestBlock>>());
        for (BulletAddRequest& record : *requestBlocks_.back()) freeRequests_.push_back(&record);
    }
    // Records are reused last-freed first.
    BulletAddRequest* record = freeRequests_.back();
    freeRequests_.pop_back();
    return record;
}

bool BulletManager::add(const BulletAddRequest& request) {
    BulletType& type = *request.motion->type;
    // pending counts this type's requests already queued, so a request is accepted only while
    // every queued one still has an idle bullet. With 3 idle and 3 pending, the fourth is refused.
    if (int64_t{type.pending} + 1 > static_cast<int64_t>(type.pool.size())) return false;
    BulletAddRequest* record = takeRequest();
    if (!record) return false;
    ++type.pending;
    *record = request;
    // The references taken here are released by dropRequest, whether or not the request starts a
    // bullet.
    if (record->owner) record->owner->addRef();
    if (record->target) record->target->addRef();
    requests_.push_back(record);
    return true;
}

void BulletManager::queueFieldChild(const kel::FieldChild& child) {
    BulletMotion* childMotion = motion(child.motion);
    // Without a running parent, or with an unknown motion id, the child is dropped silently; add's
    // refusal is ignored as well.
    if (!parent_ || !childMotion) return;
    BulletAddRequest request;
    request.motion = childMotion;
    request.flags = child.requestFlags;
    request.position = child.position;
    request.rotation = child.rotation;
    // Owner, attack mask, owner track angle, target and lock-on bias come from the parent.
    // Placement, flags, tracking limit, offset and timeout come from the child.
    request.owner = parent_->owner;
    request.collAttackMask = parent_->collAttackMask;
    request.trackRotLimit = child.trackRotLimit;
    request.ownerTrackAngle = parent_->ownerTrackAngle;
    request.target = parent_->target;
    request.targetOffset = child.targetOffset;
    request.lockonBias = parent_->program.lockonBias;
    request.timeout = child.timeout;
    add(request);
}

void BulletManager::dropRequest(BulletAddRequest& request) {
    releaseObject(request.owner);
    releaseObject(request.target);
    freeRequests_.push_back(&request);
}

void BulletManager::retire(Bullet& bullet) {
    bullet.release();
    removed_.push_back(&bullet);
}

void BulletManager::recycleDynamicAttacks(std::list<DynamicAttack*>& list) {
    dynamicFree_.splice(dynamicFree_.end(), list);
}

void BulletManager::removeAll(bool record) {
    // The record goes to the buffer that is not current, so removeHistory keeps returning the
    // previous one until the next update flips current_. A second recorded removeAll before then
    // appends to the same array.
    ScriptObject& history = history_[current_ ^ 1u];
    HSQUIRRELVM vm = engine_->vm()->vm();
    for (Bullet* bullet : flying_) {
        if (record) {
            if (history.isNull()) history = ScriptObject::newArray(vm, 0);
            ScriptObject at = ScriptObject::newTable(vm);
            at.setFloat(u"x", bullet->worldPosition.x);
            at.setFloat(u"y", bullet->worldPosition.y);
            at.setFloat(u"z", bullet->worldPosition.z);
            ScriptObject entry = ScriptObject::newTable(vm);
            // Each history entry is a table holding, under the engine's Pos key, a table of the
            // bullet's x, y and z.
            entry.setObjectByKey(engine_->keys()[FieldKey::Pos], at);
            history.append(entry);
        }
        retire(*bullet);
    }
    flying_.clear();
    // Unlike in update, bullets retired here and earlier in this frame go back to their pools at
    // once.
    for (Bullet* bullet : removed_) {
        bullet->motion = nullptr;
        bullet->type->pool.push_back(bullet);
    }
    removed_.clear();
    // Both release lists are emptied into the free list, not just the older one.
    for (std::list<DynamicAttack*>& list : releaseLists_) recycleDynamicAttacks(list);
    for (BulletAddRequest* request : requests_) dropRequest(*request);
    requests_.clear();
    // Every request has been dropped, so no idle bullet stays reserved.
    for (const std::unique_ptr<BulletType>& type : types_) type->pending = 0;
}

void BulletManager::startRequest(BulletAddRequest& request) {
    BulletType& type = *request.motion->type;
    // pending is decremented first, so the reservation made by add is returned even when no bullet
    // is left.
    --type.pending;
    if (type.pool.empty()) return;
    Bullet& bullet = *type.pool.front();
    type.pool.pop_front();
    flying_.push_back(&bullet);
    // The slot is kept before the first update, so the bullet can be erased without a search if
    // that frame ends it.
    const auto slot = std::prev(flying_.end());
    BulletAddRequest placed = request;
    // A relative, unattached request is turned into world space here. Attached bullets keep the
    // request's values unchanged.
    if (!(request.flags & BulletAddRequest::kAttached) &&
        (request.flags & BulletAddRequest::kRelative) && request.owner) {
        // Placed once in the owner's frame at its track angle, then left alone.
        const LQuat turn = kel::yRotation(request.owner->trackAngle);
        placed.position = vor::add(request.owner->position().toFloat(),
                                   kel::rotateVector(turn, request.position));
        placed.rotation = kel::product(turn, request.rotation);
    }
    bullet.start(placed);
    // The new bullet runs its first frame immediately, because the loop over flying bullets has
    // already passed.
    if (!bullet.update(*engine_)) {
        flying_.erase(slot);
        retire(bullet);
    }
}

void BulletManager::update() {
    // The history shown since the last flip is released, then current_ moves to the buffer that
    // removeAll may have just filled.
    history_[current_].reset();
    current_ ^= 1u;
    // Bullets retired during the previous update return to the back of their pools now, so a
    // bullet retired by update is not reused before the next update.
    for (Bullet* bullet : removed_) {
        bullet->motion = nullptr;
        bullet->type->pool.push_back(bullet);
    }
    removed_.clear();
    // The list flipped to was filled two flips ago, so a retired dynamic attack stays out of use
    // for at least one whole update.
    currentRelease_ ^= 1u;
    recycleDynamicAttacks(releaseLists_[currentRelease_]);
    for (auto it = flying_.begin(); it != flying_.end();) {
        Bullet& bullet = **it;
        // The iterator moves on before update runs, so erasing the finished bullet leaves it
        // valid.
        const auto here = it++;
        if (bullet.update(*engine_)) continue;
        flying_.erase(here);
        retire(bullet);
    }
    // Children that starting bullets queue join the end and start in this same loop.
    while (!requests_.empty()) {
        BulletAddRequest* request = requests_.front();
        requests_.pop_front();
        startRequest(*request);
        // The record is dropped after starting, which releases the request's references; start has
        // already copied what it uses.
        dropRequest(*request);
    }
}

void BulletManager::draw(L3DRenderer& renderer, const LVec& light, const float colour1[4],
                         const float colour2[4]) const {
    // The light is normalised once for all bullets.
    const LVec unit = normalise(light);
    const float direction[3] = {unit.x, unit.y, unit.z};
    // Option 2 is passed only when the engine's frame flags are zero.
    const uint32_t option = engine_->frameFlags() == 0 ? 2 : 0;
    for (const Bullet* bullet : flying_) {
        if (!bullet->model.instance) continue;
        renderer.SetLightDir(direction);
        renderer.DrawObjectInstance(l3dPartDraws(*bullet->model.instance), colour1, colour2,
                                    option);
    }
}

DynamicAttack& BulletManager::takeDynamicAttack(const DynamicDef& definition, Object& owner,
                                                uint32_t mask) {
    // Unlike requests, dynamic attacks have no cap: the free list grows by one whenever it is
    // empty.
    if (dynamicFree_.empty()) {
        dynamicAttacks_.push_back(std::make_unique<DynamicAttack>());
        dynamicAttacks_.back()->manager = this;
        dynamicFree_.push_back(dynamicAttacks_.back().get());
    }
    DynamicAttack& attack = *dynamicFree_.front();
    // The attack moves from the front of the free list to the end of the in-use list by splice,
    // without allocation.
    dynamicInUse_.splice(dynamicInUse_.end(), dynamicFree_, dynamicFree_.begin());
    attack.init(definition.flag, definition.timeout, definition.notifies, &owner, mask, false);
    attack.counter = 0;
    return attack;
}

void BulletManager::retireDynamicAttack(DynamicAttack& attack) {
    attack.unlink();
    // This is a linear search. An attack not in the in-use list is only unlinked.
    for (auto it = dynamicInUse_.begin(); it != dynamicInUse_.end(); ++it) {
        if (*it != &attack) continue;
        releaseLists_[currentRelease_].splice(releaseLists_[currentRelease_].end(), dynamicInUse_,
                                              it);
        return;
    }
}

int32_t BulletManager::nextSerial() {
    const int32_t serial = serial_;
    // Unsigned arithmetic wraps INT32_MAX to INT32_MIN without signed overflow, and -1 goes
    // straight to 1, so 0 is skipped: a serial of -1 is returned and the next call gives 1.
    serial_ =
        serial_ == -1 ? kFirstSerial : static_cast<int32_t>(static_cast<uint32_t>(serial_) + 1u);
    return serial;
}

}  // namespace vor
