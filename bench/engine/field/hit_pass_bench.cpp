// The search of the hit pass: 100 objects with two receivers of 4 spheres each against 1,000
// bullets of one sphere each, scattered over a 100 x 100 field, through the object index
// (collect by box and mask, bounding spheres, then the sphere pairs), against testing every
// pair of receiver and bullet spheres in the same run (all_pairs_us). Target: the index search
// at least 10 times faster (ratio at most 0.1). "contacts" counts the receiver-bullet pairs
// that touch; both searches find the same ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/time_against.h"
#include "engine/field/hit_search.h"
#include "framework/core/core.h"
#include "framework/spatial/spatial.h"

namespace {

using kel::FixedVec3;

constexpr int kObjects = 100;
constexpr int kBullets = 1000;
constexpr float kField = 100.0f;
constexpr uint32_t kMask = 1;

// The volume of spheres around the centre: the bounding sphere and the box one unit wider.
void setVolume(vor::HitVolume& volume, const LVec& centre, const std::vector<LVec>& offsets,
               float radius) {
    float reach = 0.0f;
    for (const LVec& o : offsets) {
        vor::HitSphere s{};
        const float at[3] = {centre.x + o.x, centre.y + o.y, centre.z + o.z};
        std::copy(at, at + 3, s.previous);
        std::copy(at, at + 3, s.current);
        s.radius = radius;
        volume.spheres.push_back(s);
        reach = std::max(reach, std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) + radius);
    }
    volume.radius = reach;
    volume.bounds.centre[0] = centre.x;
    volume.bounds.centre[1] = centre.y;
    volume.bounds.centre[2] = centre.z;
    volume.bounds.radius = reach;
    volume.boxMin.setFromFloat({centre.x - reach - 1, centre.y - reach - 1, centre.z - reach - 1});
    volume.boxMax.setFromFloat({centre.x + reach + 1, centre.y + reach + 1, centre.z + reach + 1});
}

struct Field {
    Field() {
        pelSpatialRegisterModule();
        pelInitialize();
        index.buildObjectIndex({-1024, -10 * 1024, -1024},
                               {static_cast<int32_t>(kField * 1024) + 1024, 10 * 1024,
                                static_cast<int32_t>(kField * 1024) + 1024},
                               vor::ObjectIndex::Quadtree, 5);
        std::mt19937 random(62);
        std::uniform_real_distribution<float> spot(0.0f, kField);
        const std::vector<LVec> body = {{0, 0.5f, 0}, {0, 1.0f, 0}, {0, 1.5f, 0}, {0, 2.0f, 0}};
        const std::vector<LVec> arm = {{0.5f, 1, 0}, {1, 1, 0}, {1.5f, 1, 0}, {2, 1, 0}};
        receivers.resize(2 * kObjects);
        for (int i = 0; i < kObjects; ++i) {
            const LVec at{spot(random), 0, spot(random)};
            for (int r = 0; r < 2; ++r) {
                vor::HitReceiver& receiver = receivers[2 * i + r];
                receiver.mask = kMask;
                setVolume(receiver.volume, at, r == 0 ? body : arm, 0.4f);
            }
        }
        for (int i = 0; i < kBullets; ++i) {
            shots.push_back(std::make_unique<vor::Shot>());
            vor::Shot& shot = *shots.back();
            shot.flags = vor::Shot::kIndexed | vor::Shot::kBullet;
            shot.node.owner = &shot;
            setVolume(shot.volume, {spot(random), spot(random) * 0.03f, spot(random)}, {{0, 0, 0}},
                      0.3f);
            index.indexSetMask(kMask, shot.node);
            index.indexInsert(shot.volume.boxMin, shot.volume.boxMax, shot.node);
        }
    }
    ~Field() {
        for (const std::unique_ptr<vor::Shot>& shot : shots) index.indexRemove(shot->node);
    }

    int searchIndexed() {
        int contacts = 0;
        for (const vor::HitReceiver& receiver : receivers) {
            vor::shotsNear(index, receiver, near);
            for (const vor::Shot* shot : near) {
                float value = 0;
                contacts += vor::closestContact(receiver.volume, shot->volume, false, value);
            }
        }
        return contacts;
    }

    int searchAllPairs() const {
        int contacts = 0;
        for (const vor::HitReceiver& receiver : receivers) {
            for (const std::unique_ptr<vor::Shot>& shot : shots) {
                float value = 0;
                contacts += vor::closestContact(receiver.volume, shot->volume, false, value);
            }
        }
        return contacts;
    }

    vor::ObjectIndex index;
    std::vector<vor::HitReceiver> receivers;
    std::vector<std::unique_ptr<vor::Shot>> shots;
    std::vector<vor::Shot*> near;
};

void BM_HitPassSearch(benchmark::State& state) {
    Field field;
    int indexed = 0, allPairs = 0;
    tessera::bench::timeAgainst(
        state, [&] { indexed = field.searchIndexed(); }, [&] { allPairs = field.searchAllPairs(); },
        "all_pairs_us");
    state.counters["contacts"] = indexed;
    if (indexed != allPairs) state.SkipWithError("the searches found different contacts");
}
BENCHMARK(BM_HitPassSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
