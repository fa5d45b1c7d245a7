// putOnLand, findLandBelow and hitBullet on a generated terrain of about 50,000 triangles with
// walls, 20,000 seeded queries each, through the mesh index against a scan of every triangle
// with the same tests in the same run. Reports the index's time per query, the scan's
// (scan_us) and scan_over_index; target: the index at least 20 times faster. The counter
// "mismatches" counts queries whose answers differ between the two ways (0 expected).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/time_against.h"
#include "engine/field/collision/map_collision.h"
#include "engine/script/script_vm.h"
#include "framework/core/core.h"
#include "framework/file/file.h"
#include "framework/spatial/spatial.h"
#include "tools/writers/cpvm_mesh_builder.h"

namespace {

using kel::FixedVec3;
using vor::CollTriangle;

// Fixed-point units per world unit: query positions are drawn as floats in world units and turned
// into fixed values, and the spot range divides the grid size by kUnit.
constexpr int32_t kUnit = 1024;
constexpr int kCells = 158;  // 158 x 158 cells of 2 units: 49,928 land triangles
// 2048 fixed units per cell, so the grid spans 158 x 2048 = 323,584 fixed units, or 316 world
// units, along x and z.
constexpr int32_t kCell = 2 * kUnit;
constexpr int kWalls = 300;
constexpr int kQueries = 20000;

// The map, loaded once from a file the writer made.
struct Terrain {
    Terrain() {
        pelSpatialRegisterModule();
        pelFileRegisterModule();
        pelInitialize();
        // A fixed seed, so every run builds the same heights, walls, positions and rays.
        std::mt19937 random(20);
        tools::writers::CpvmMeshBuilder mesh;
        std::vector<int32_t> heights;
        std::uniform_int_distribution<int32_t> height(-2 * kUnit, 2 * kUnit);
        // One height per grid corner, (158 + 1)^2 = 25,281 of them, each from -2 to 2 units.
        for (int i = 0; i < (kCells + 1) * (kCells + 1); ++i) heights.push_back(height(random));
        mesh.addHeightGrid({0, 0, 0}, kCells, kCells, kCell, heights);
        // Wall origins stop four units short of the far edge, so a wall 4 units wide ends at most
        // at 319,488 + 4,096 = 323,584, the grid's edge.
        std::uniform_int_distribution<int32_t> at(0, kCells * kCell - 4 * kUnit);
        for (int i = 0; i < kWalls; ++i) {
            const int32_t x = at(random), z = at(random), w = 4 * kUnit;
            // Odd walls run along z and even ones along x; each reaches from -3 to 4 units, past
            // the land's range of -2 to 2.
            if (i % 2) {
                mesh.addQuad(tools::writers::CpvmWall, {x, -3 * kUnit, z}, {x, 4 * kUnit, z},
                             {x, 4 * kUnit, z + w}, {x, -3 * kUnit, z + w});
            } else {
                mesh.addQuad(tools::writers::CpvmWall, {x, -3 * kUnit, z}, {x + w, -3 * kUnit, z},
                             {x + w, 4 * kUnit, z}, {x, 4 * kUnit, z});
            }
        }
        tools::writers::CpvmFile file;
        mesh.build(file, kUnit);
        // The writer's bytes go to a file in a directory named after the process id, so parallel
        // runs do not share it; loadData reads it, and the directory is removed afterwards.
        const std::string directory = "/tmp/tessera-bench-field-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(directory);
        std::ofstream(directory + "terrain.cpvm", std::ios::binary)
            << tools::writers::writeCpvm(file);
        map.loadData(std::u16string(directory.begin(), directory.end()).c_str(), u"terrain",
                     vm.vm(), objects);
        std::filesystem::remove_all(directory);

        // Query points stay one unit inside the field's edges; heights from -2 to 4 put some below
        // the land and some above it.
        std::uniform_real_distribution<float> spot(1.0f, kCells * kCell / float(kUnit) - 1.0f);
        std::uniform_real_distribution<float> lift(-2.0f, 4.0f);
        std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
        std::uniform_real_distribution<float> step(0.5f, 3.0f);
        for (int i = 0; i < kQueries; ++i) {
            const LVec p{spot(random), lift(random), spot(random)};
            FixedVec3 fixed;
            fixed.setFromFloat(p);
            positions.push_back(fixed);
            const float angle = turn(random), length = step(random);
            // Each ray runs level from the query point, 0.5 to 3 units long, at a random heading.
            rays.push_back(
                {p, {p.x + length * std::cos(angle), p.y, p.z + length * std::sin(angle)}});
        }
    }

    // The slots of the given kind, for the scans.
    std::vector<CollTriangle*> all(uint32_t mask) {
        // Pointers into the layers' slots, kept while the map is unchanged; a slot is taken when
        // any of its kind bits overlaps the mask.
        std::vector<CollTriangle*> out;
        for (vor::TriangleLayer& layer : map.layers)
            for (uint32_t i = 0; i < layer.count; ++i)
                if (layer.slots[i].kindBits() & mask) out.push_back(&layer.slots[i]);
        return out;
    }

    ScriptVM vm;
    vor::ObjectIndex objects;
    vor::MapCollision map;
    std::vector<FixedVec3> positions;
    std::vector<vor::BulletRay> rays;
};

Terrain& terrain() {
    // Allocated on first use and never deleted, so the three benchmarks share one terrain and the
    // scans' slot pointers stay valid.
    static Terrain* t = new Terrain();
    return *t;
}

// putOnLand's tests over every land triangle.
CollTriangle* scanPutOnLand(const std::vector<CollTriangle*>& land, const vor::CollMesh& mesh,
                            const FixedVec3& p) {
    // A vertical segment through p across the whole mesh height; the land hit closest to p.y wins,
    // above or below, and on a tie the earlier triangle stays.
    const FixedVec3 bottom{p.x, mesh.boundsMinimum().y, p.z};
    const FixedVec3 top{p.x, mesh.boundsMaximum().y, p.z};
    CollTriangle* best = nullptr;
    int64_t bestGap = 0;
    for (CollTriangle* t : land) {
        float along = 0;
        LVec hit;
        // A hit needs both the segment crossing the plane and the point lying inside the triangle.
        if (!t->intersectSegment(bottom, top, along, hit) || !t->containsPoint(hit)) continue;
        const int64_t gap = std::llabs(int64_t{kel::toFixed(hit.y)} - p.y);
        if (!best || gap < bestGap) {
            best = t;
            bestGap = gap;
        }
    }
    return best;
}

// findLandBelow's tests over every land triangle.
CollTriangle* scanLandBelow(const std::vector<CollTriangle*>& land, const vor::CollMesh& mesh,
                            const FixedVec3& p) {
    // This segment ends at p, so only land below p is met; drop >= 0 keeps hits at or under p and
    // the smallest drop wins.
    const FixedVec3 bottom{p.x, mesh.boundsMinimum().y, p.z};
    CollTriangle* best = nullptr;
    int64_t bestDrop = 0;
    for (CollTriangle* t : land) {
        float along = 0;
        LVec hit;
        if (!t->intersectSegment(bottom, p, along, hit) || !t->containsPoint(hit)) continue;
        const int64_t drop = int64_t{p.y} - kel::toFixed(hit.y);
        if (drop >= 0 && (!best || drop < bestDrop)) {
            best = t;
            bestDrop = drop;
        }
    }
    return best;
}

// hitBullet's tests over every bullet-solid triangle; returns the layer met.
int32_t scanBullet(const std::vector<CollTriangle*>& solid, const vor::BulletRay& ray) {
    LVec direction;
    LVec::Normalize(ray.to - ray.from, direction);
    int32_t layer = vor::LayerNone;
    float best = 0;
    for (CollTriangle* t : solid) {
        const float facing = LVec::Dot(t->normal, direction);
        // Only triangles facing against the ray count; written as a negated test so a NaN facing
        // is skipped too.
        if (!(facing < 0.0f)) continue;
        const float along = -LVec::Dot(t->normal, ray.from - t->af) / facing;
        if (!(along >= 0.0f && along <= 1.0f)) continue;
        const LVec p{ray.from.x + direction.x * along, ray.from.y + direction.y * along,
                     ray.from.z + direction.z * along};
        if (!t->containsPoint(p)) continue;
        const LVec offset = p - ray.from;
        const float distance = LVec::Dot(offset, offset);
        // Squared distances are compared; the nearest triangle's layer wins, and on a tie the
        // first one found stays.
        if (layer == vor::LayerNone || distance < best) {
            best = distance;
            layer = t->layer;
        }
    }
    return layer;
}

// The scan takes the first tenth of the queries (it is slow); the index all of them, timed per
// query on both sides.
constexpr int kScanQueries = kQueries / 10;

// The index answers all 20,000 queries and the scan the first 2,000; timeAgainst leaves the scan's
// total time in scan_us and index time over scan time in ratio.
template <typename Indexed, typename Scanned>
void compare(benchmark::State& state, Indexed&& indexed, Scanned&& scanned) {
    Terrain& t = terrain();
    std::vector<int> indexAnswers(kQueries), scanAnswers(kScanQueries);
    tessera::bench::timeAgainst(
        state,
        [&] {
            for (int i = 0; i < kQueries; ++i) indexAnswers[i] = indexed(t, i);
        },
        [&] {
            for (int i = 0; i < kScanQueries; ++i) scanAnswers[i] = scanned(t, i);
        },
        "scan_us");
    int mismatches = 0;
    // Only the first kScanQueries answers exist on both sides, so only those are compared.
    for (int i = 0; i < kScanQueries; ++i) mismatches += indexAnswers[i] != scanAnswers[i];
    // Per query on both sides: the index ran 10 times the queries of the scan.
    const double scanPerQuery = state.counters["scan_us"] / kScanQueries;
    // Index total is ratio x scan_us; for example scan_us 2,000 and ratio 0.5 give 0.05 us per
    // index query against 1 us per scan query, so scan_over_index is 20.
    const double indexPerQuery = state.counters["ratio"] * state.counters["scan_us"] / kQueries;
    state.counters["scan_us"] = scanPerQuery;
    state.counters["index_us"] = indexPerQuery;
    state.counters["scan_over_index"] = scanPerQuery / indexPerQuery;
    state.counters.erase("ratio");
    state.counters["mismatches"] = mismatches;
}

// The height of the land found right below or above the position, or a marker for none.
int32_t heightAt(const CollTriangle* triangle, const FixedVec3& p) {
    // Both sides map "no triangle" to INT32_MIN, so a query finding nothing matches on both.
    if (!triangle) return INT32_MIN;
    float along = 0;
    LVec hit;
    // Answers are compared as heights under p rather than as triangle pointers.
    triangle->intersectSegment({p.x, p.y - kUnit, p.z}, p, along, hit);
    return kel::toFixed(hit.y);
}

void PutOnLand(benchmark::State& state) {
    // Built once per process on first call; the scan lambda reads it without capturing it because
    // it is static.
    static const std::vector<CollTriangle*> land = terrain().all(vor::KindLand);
    compare(
        state,
        [](Terrain& t, int i) {
            FixedVec3 point;
            // Only the returned triangle is compared; the point putOnLand writes is not used.
            return heightAt(t.map.mesh.putOnLand(t.positions[i], point), t.positions[i]);
        },
        [](Terrain& t, int i) {
            return heightAt(scanPutOnLand(land, t.map.mesh, t.positions[i]), t.positions[i]);
        });
}

void FindLandBelow(benchmark::State& state) {
    static const std::vector<CollTriangle*> land = terrain().all(vor::KindLand);
    compare(
        state,
        [](Terrain& t, int i) {
            int32_t height = 0;
            // Only the returned triangle is compared; the height findLandBelow writes is not used.
            return heightAt(t.map.mesh.findLandBelow(t.positions[i], height), t.positions[i]);
        },
        [](Terrain& t, int i) {
            return heightAt(scanLandBelow(land, t.map.mesh, t.positions[i]), t.positions[i]);
        });
}

void HitBullet(benchmark::State& state) {
    static const std::vector<CollTriangle*> solid = terrain().all(vor::KindBullet);
    compare(
        state,
        [](Terrain& t, int i) {
            // hitBullet writes the result into the ray, so a copy keeps t.rays unchanged for later
            // iterations.
            vor::BulletRay ray = t.rays[i];
            t.map.mesh.hitBullet(ray);
            return int(ray.hitLayer);
        },
        [](Terrain& t, int i) { return scanBullet(solid, t.rays[i]); });
}

// Each iteration already runs 22,000 queries, so the count is fixed at three.
BENCHMARK(PutOnLand)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(FindLandBelow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(HitBullet)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
