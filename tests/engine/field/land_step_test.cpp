// One step of the land walk inside a triangle, and the choice of the next triangle around a
// vertex, on loaded floors.
#include "engine/field/movement/land_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/field/field_test.h"
#include "tests/engine/field/support/units.h"
#include "tools/writers/cpvm_mesh_builder.h"

namespace vor {
namespace {

using test::kUnit;
using tools::writers::CpvmFile;
using tools::writers::CpvmLand;
using tools::writers::CpvmMeshBuilder;

// The floor of two triangles over -10 to 10: triangle 0 where x <= z, triangle 1 where x >= z,
// the diagonal between them; the outer edges have no neighbours; the bounds reach a unit beyond.
CpvmFile floorWithUnitMargin() {
    CpvmMeshBuilder mesh;
    const int32_t u = kUnit;
    mesh.addTriangle(CpvmLand, {-10 * u, 0, -10 * u}, {-10 * u, 0, 10 * u}, {10 * u, 0, 10 * u});
    mesh.addTriangle(CpvmLand, {-10 * u, 0, -10 * u}, {10 * u, 0, 10 * u}, {10 * u, 0, -10 * u});
    CpvmFile file;
    mesh.build(file, kUnit);
    return file;
}

LVec unit(float x, float z) {
    const float length = std::sqrt(x * x + z * z);
    return {x / length, 0, z / length};
}

using LandStepTest = test::MapTest;

TEST_F(LandStepTest, StepsEndInsideOnAnEdgeOrOnAVertex) {
    load(floorWithUnitMargin());
    CollTriangle* t0 = &map_->layers[LayerLand].slots[0];
    CollTriangle* t1 = &map_->layers[LayerLand].slots[1];
    const int32_t u = kUnit;
    struct Case {
        const char* what;
        FixedVec3 from;
        LVec direction;
        int32_t budget;
        bool moved;
        FixedVec3 end;
        int32_t cost;
        CollTriangle* next;
    } cases[] = {
        {"inside", {-8 * u, 0, 5 * u}, {0, 0, 1}, 2 * u, true, {-8 * u, 0, 7 * u}, 2 * u, nullptr},
        {"edge without neighbour",
         {-8 * u, 0, 5 * u},
         {0, 0, 1},
         8 * u,
         true,
         {-8 * u, 0, 10 * u},
         5 * u,
         nullptr},
        {"across the diagonal", {-2 * u, 0, 0}, {1, 0, 0}, 4 * u, true, {u, 0, u}, 3238, t1},
        {"on the diagonal going out", {0, 0, 0}, {1, 0, 0}, 4 * u, false, {}, 0, t1},
        {"edge projection past its end",
         {9 * u, 0, 9728},
         unit(2, 2.5f),
         3278,
         true,
         {10 * u, 0, 10 * u},
         1145,
         nullptr},
        {"corner from inside",
         {-8 * u, 0, 8 * u},
         unit(-1, 1),
         10 * u,
         true,
         {-10 * u, 0, 10 * u},
         2896,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkState state;
        state.triangle = t0;
        state.position = c.from;
        state.direction = c.direction;
        state.budget = c.budget;
        WalkVisitor visitor = plainWalkVisitor();
        const LandStep step = stepInTriangle(state, visitor);
        EXPECT_EQ(step.moved, c.moved);
        EXPECT_EQ(step.next, c.next);
        if (c.moved) {
            EXPECT_EQ(step.end, c.end);
            EXPECT_EQ(step.cost, c.cost);
        }
    }
}

// The ranks of the fan choice: a triangle the direction runs negative along two of its edges
// is taken at once, in fan order; otherwise the last of the best rank wins; visited triangles
// are passed over.
TEST_F(LandStepTest, TheFanChoiceRanksTrianglesByTheirEdgeNormals) {
    CpvmMeshBuilder mesh;
    mesh.addHeightGrid({0, 0, 0}, 2, 2, 2 * kUnit, std::vector<int32_t>(9, 0));
    CpvmFile file;
    mesh.build(file, kUnit);
    load(file);
    // The centre vertex (2, 0, 2) is corner C of triangle 0; its fan holds 1, 2, 5, 6 and 7.
    CollTriangle* slots = map_->layers[LayerLand].slots.get();
    ASSERT_EQ(slots[0].c, (FixedVec3{2 * kUnit, 0, 2 * kUnit}));
    struct Case {
        LVec direction;
        std::vector<int> order;  // the choices as each one joins the visited list
    } cases[] = {
        // 1, 5 and 7 run negative along two edges, 2 and 6 along one only.
        {unit(1, 0.3f), {1, 5, 7, 6, 2}},
        // Negative along one edge and 0 along another everywhere: the last wins.
        {{1, 0, 0}, {7, 6, 5, 2, 1}},
    };
    for (const Case& c : cases) {
        WalkState state;
        state.triangle = &slots[0];
        state.direction = c.direction;
        WalkVisitor visitor = plainWalkVisitor();
        std::vector<int> order;
        while (CollTriangle* chosen = chooseFromFan(slots[0].fans[2], state, visitor)) {
            order.push_back(static_cast<int>(chosen - slots));
            visitor.visited[visitor.visitedCount++] = chosen;
        }
        EXPECT_EQ(order, c.order) << c.direction.x;
    }
}

}  // namespace
}  // namespace vor
