// 256 walkers on a generated terrain of 20,000 land triangles with ramps, walls and a lift
// going up and down, for 600 frames: the time of a moveLand call, against the collects of the
// object index and the mesh index over the same boxes in the same run (collect_us). Target:
// moveLand within 8 times the collects (ratio at most 8). "moving" is the share of the calls that
// moved their walker.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/time_against.h"
#include "engine/field/collision/coll_part.h"
#include "engine/field/collision/map_collision.h"
#include "engine/field/collision/move_requests.h"
#include "engine/script/script_vm.h"
#include "framework/core/core.h"
#include "framework/file/file.h"
#include "framework/spatial/spatial.h"
#include "tests/engine/field/support/lift_model.h"
#include "tests/engine/field/support/scenario.h"
#include "tests/engine/field/support/test_entity.h"

namespace {

using kel::FixedVec3;
using vor::test::Scenario;

constexpr int32_t kUnit = 1024;
constexpr int kCells = 100;  // 100 x 100 cells of 2 units: 20,000 land triangles
constexpr int kCell = 2;
constexpr int kWalkers = 256;
constexpr int kFrames = 600;
constexpr int kWalls = 200;

// Gentle hills, with ramps rising along z in every tenth band of columns.
std::vector<int32_t> terrainHeights(std::mt19937& random) {
    std::uniform_int_distribution<int32_t> bump(-kUnit / 8, kUnit / 8);
    std::vector<int32_t> heights;
    for (int row = 0; row <= kCells; ++row)
        for (int column = 0; column <= kCells; ++column)
            heights.push_back(column % 10 < 3 ? (row % 20) * kUnit / 2 : bump(random));
    return heights;
}

struct World {
    World() {
        pelSpatialRegisterModule();
        pelFileRegisterModule();
        pelInitialize();
        std::mt19937 random(59);
        Scenario scene;
        scene.heightGrid(0, 0, kCells, kCells, kCell, terrainHeights(random));
        std::uniform_int_distribution<int> at(2, kCells * kCell - 6);
        for (int i = 0; i < kWalls; ++i) {
            const int x = at(random), z = at(random);
            if (i % 2) {
                scene.wall(x, z, x, z + 4, -2, 12);
            } else {
                scene.wall(x + 4, z, x, z, -2, 12);
            }
        }
        const std::string directory = "/tmp/tessera-bench-move-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(directory);
        std::ofstream(directory + "terrain.cpvm", std::ios::binary)
            << tools::writers::writeCpvm(scene.file());
        map.loadData(std::u16string(directory.begin(), directory.end()).c_str(), u"terrain",
                     vm.vm(), objects);
        std::filesystem::remove_all(directory);

        vor::MapSpace space = this->space();
        mirel::rcptr<L3DObjectData> model = vor::test::liftModel({vor::test::platformPiece(6)});
        lift = vor::CollPart::loadModel(space, *model, {100 * kUnit, 0, 100 * kUnit}, 0);
        lift->setEnabled(space, true);

        std::uniform_real_distribution<float> spot(4.0f, kCells * kCell - 4.0f);
        std::uniform_int_distribution<int32_t> angle(0, 6433);
        for (int i = 0; i < kWalkers; ++i) {
            FixedVec3 start, on;
            start.setFromFloat({spot(random), 20.0f, spot(random)});
            vor::CollTriangle* land = map.mesh.putOnLand(start, on);
            auto entity =
                std::make_unique<vor::test::TestEntity>(objects, on, kUnit / 2, 2 * kUnit);
            entity->setLandTriangle(land, on);
            vor::LandMoveRequest r;
            r.entity = &entity->body;
            r.radius = kUnit / 2;
            r.height = 2 * kUnit;
            r.angle = angle(random);
            r.budget = kUnit / 5;
            r.options = vor::kSlideLimitValid | vor::kSlipLimitValid;
            r.slideLimit = 0;
            r.slipLimit = 900;
            r.slipFall = kUnit / 4;
            walkers.push_back(std::move(entity));
            requests.push_back(r);
        }
    }

    vor::MapSpace space() { return {map, objects, retryCounter}; }

    // One frame: the lift moves, then every walker walks and takes its new seat; a walker that
    // is stopped turns to a new direction.
    void frame(int number) {
        vor::MapSpace s = space();
        vor::MapMoveRequest move;
        move.verticalMove = (number / 60) % 2 ? -kUnit / 10 : kUnit / 10;
        lift->moveMap(s, move);
        for (size_t i = 0; i < walkers.size(); ++i) {
            vor::LandMoveRequest& r = requests[i];
            r.triangle = walkers[i]->land();
            r.position = walkers[i]->position();
            if (!r.triangle) continue;
            vor::moveLand(s, r);
            moving += r.resultPosition != r.position;
            ++calls;
            walkers[i]->setLandTriangle(r.resultTriangle, r.resultPosition);
            if (r.resultFlags) r.angle = (r.angle + 2000 + static_cast<int32_t>(i)) % 6434;
        }
    }

    // The collects a walk needs at least, over the boxes of this frame's steps.
    size_t collects() {
        size_t found = 0;
        for (size_t i = 0; i < walkers.size(); ++i) {
            const FixedVec3& p = walkers[i]->position();
            const int32_t reach = requests[i].radius + requests[i].budget;
            const FixedVec3 low{p.x - reach, p.y, p.z - reach};
            const FixedVec3 high{p.x + reach, p.y + requests[i].height, p.z + reach};
            found += objects.indexCollect(low, high, vor::kIndexLanded, vor::IndexNode::Kind::Body)
                         .size();
            found += map.mesh.query(low, high, vor::KindWall).size();
        }
        return found;
    }

    ScriptVM vm;
    vor::ObjectIndex objects;
    vor::MapCollision map;
    uint32_t retryCounter = 0;
    vor::CollPart* lift = nullptr;
    std::vector<std::unique_ptr<vor::test::TestEntity>> walkers;
    std::vector<vor::LandMoveRequest> requests;
    size_t calls = 0, moving = 0;
};

void MoveLand(benchmark::State& state) {
    static World* world = new World();
    int number = 0;
    size_t found = 0;
    tessera::bench::timeAgainst(
        state, [&] { world->frame(number++); }, [&] { found += world->collects(); }, "collect_us");
    state.counters["moveLand_us"] =
        state.counters["ratio"] * state.counters["collect_us"] / kWalkers;
    state.counters["collect_us"] = state.counters["collect_us"] / kWalkers;
    // The share of the calls that moved their walker, to show the walk does its work.
    state.counters["moving"] =
        static_cast<double>(world->moving) / static_cast<double>(world->calls);
    benchmark::DoNotOptimize(found);
}

BENCHMARK(MoveLand)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
