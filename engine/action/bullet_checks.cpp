// What bullets do to the other side: the bullet box, hits on the other player, erosion of the
// other side's bullets, and the report of the nearest enemy bullets.
#include <algorithm>
#include <cmath>

#include "engine/action/action_engine.h"
#include "engine/action/bullet_manager.h"
#include "engine/action/player.h"
#include "engine/action/scoretips.h"

namespace kel {

namespace {

int32_t otherSlot(int32_t slot) { return slot == 0 ? 1 : 0; }

bool outside(const Sphere& s, const Box& box) {
    const int64_t r = s.radius;
    return int64_t{s.centre.x} + r < box.min.x || int64_t{s.centre.x} - r > box.max.x ||
           int64_t{s.centre.y} + r < box.min.y || int64_t{s.centre.y} - r > box.max.y ||
           int64_t{s.centre.z} + r < box.min.z || int64_t{s.centre.z} - r > box.max.z;
}

bool canHit(const Bullet& b) { return b.collidable && !b.attack.empty(); }

}  // namespace

void BulletManager::checkBox(const Box& box) {
    for (const std::vector<Bullet*>& side : live_)
        for (Bullet* b : side)
            if (b->collidable && b->state == BulletState::Normal &&
                !(b->motion->flags & kMotionNoFade) && outside(b->attack.bounds, box))
                b->pendingEvents |= kPendingFade;
}

void BulletManager::checkPlayer(Player& victim) {
    if (victim.body.empty()) return;
    for (Bullet* b : live_[static_cast<size_t>(otherSlot(victim.slot()))]) {
        if (!canHit(*b) || (b->motion->flags & (kMotionNoCollision | kMotionNoPlayerHit)) ||
            !intersects(b->attack, victim.body))
            continue;
        if (b->state == BulletState::Normal) b->pendingEvents |= kPendingHit;
        victim.applyDamage(b->motion->notifyPlayers(), b->lastMove);
    }
}

// The bullet is erased toward the player of the slot: score tips of its motion (or type) fly
// from it to that player.
void BulletManager::erase(Bullet& bullet, int32_t toward) {
    bullet.pendingEvents |= kPendingErase;
    std::vector<ScoretipSet>& sets = engine_.scoretips().sets;
    for (const NotifyPair& pair : bullet.motion->eraseScoretips()) {
        if (pair.index < 0) break;
        if (static_cast<size_t>(pair.index) >= sets.size()) continue;
        // A script's count may be huge; a full set takes no more tips and draws nothing.
        for (int32_t i = 0; i < pair.delta; ++i)
            if (!spawnScoretip(sets[static_cast<size_t>(pair.index)], toward, bullet.position,
                               engine_.seededRandom()))
                break;
    }
}

void BulletManager::checkErosion() {
    for (int32_t i = 0; i < kPlayerSlots; ++i) {
        const int32_t j = otherSlot(i);
        for (const std::unique_ptr<LevelNode>& eroding : erosionLevels_[static_cast<size_t>(i)]) {
            for (const std::unique_ptr<LevelNode>& victims :
                 victimLevels_[static_cast<size_t>(j)]) {
                if (victims->level >= eroding->level) break;
                for (Bullet* a : eroding->bullets) {
                    for (Bullet* e : victims->bullets) {
                        // An erased bullet is erased once, and a used-up one erodes no more.
                        if (a->erosionLeft <= 0) break;
                        if (!a->collidable || !e->collidable ||
                            (e->pendingEvents & kPendingErase) || !intersects(a->attack, e->attack))
                            continue;
                        erase(*e, i);
                        if (a->erosionLeft == kEndless) continue;
                        // A negative cost adds to what is left; the sum stops below kEndless,
                        // which marks a bullet that is never used up.
                        const int64_t left = int64_t{a->erosionLeft} - e->motion->damage.victimCost;
                        if (left > 0) {
                            a->erosionLeft =
                                static_cast<int32_t>(std::min<int64_t>(left, kEndless - 1));
                        } else {
                            a->erosionLeft = 0;
                            erase(*a, j);
                        }
                    }
                }
            }
        }
    }
}

const BulletReport& BulletManager::buildReport(int32_t slot) {
    BulletReport& report = reports_[static_cast<size_t>(slot)];
    if (report.built) return report;
    report = BulletReport{};
    report.built = true;
    const Player* player = engine_.player(slot);
    if (!player) return report;
    const LVec centre = player->centre.toFloat();
    for (const Bullet* b : live_[static_cast<size_t>(otherSlot(slot))]) {
        if (!canHit(*b) || (b->motion->flags & kMotionNoCollision)) continue;
        ReportEntry entry;
        entry.position = b->position.toFloat();
        const LVec d = entry.position - centre;
        entry.squaredDistance = LVec::Dot(d, d);
        entry.distance = std::sqrt(entry.squaredDistance);
        LMat m;
        LQuat::ToMatrix(b->rotation, m);
        entry.forward = {m.m[2][0], m.m[2][1], m.m[2][2]};
        entry.speed = static_cast<float>(b->speed.z) / kFixedOne;
        // After every entry of equal distance: the bullet earlier in the list stays first.
        auto* end = report.entries.begin() + report.count;
        auto* at = std::upper_bound(
            report.entries.begin(), end, entry.squaredDistance,
            [](float value, const ReportEntry& e) { return value < e.squaredDistance; });
        if (at == report.entries.end()) continue;
        if (report.count < static_cast<int32_t>(report.entries.size())) ++report.count;
        std::move_backward(at, report.entries.begin() + report.count - 1,
                           report.entries.begin() + report.count);
        *at = entry;
    }
    return report;
}

}  // namespace kel
