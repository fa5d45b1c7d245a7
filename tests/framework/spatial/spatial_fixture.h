#pragma once
// The spatial trees' tests: the framework started with the cell pools, an object type holding
// its box, and a result array.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <vector>

#include "framework/core/core.h"
#include "framework/spatial/spatial.h"

namespace tessera::test {

struct Thing {
    int id = 0;
    PEL_SPATIAL_LINK link{};
    int32_t low[3] = {0, 0, 0};
    int32_t high[3] = {0, 0, 0};
};

constexpr size_t kLinkOffset = offsetof(Thing, link);

// The ids of the objects in a result array, in its order.
inline std::vector<int> idsOf(const PEL_ARRAY& result) {
    std::vector<int> out;
    for (uint32_t i = 0; i < result.count; ++i)
        out.push_back(static_cast<Thing**>(result.data)[i]->id);
    return out;
}

// A query of either tree kind over the box [low, high] with `mask`: the ids it returns, in order.
template <typename Tree>
std::vector<int> collectIds(Tree& tree, const int32_t* low, const int32_t* high, uint32_t mask,
                            PEL_ARRAY* result) {
    if constexpr (std::is_same_v<Tree, PEL_QUADTREE>)
        pelQuadtreeCollect(low, result, &tree, high, mask);
    else
        pelOctreeCollect(low, result, &tree, high, mask);
    return idsOf(*result);
}

class SpatialTrees : public testing::Test {
protected:
    void SetUp() override {
        pelFinalize();
        pelSpatialRegisterModule();
        pelInitialize();
        pelArrayInit(&result_, sizeof(void*), 16);
    }
    void TearDown() override {
        pelArrayDestroy(&result_);
        pelFinalize();
    }

    // The ids of the objects in the result, in its order.
    std::vector<int> ids() const { return idsOf(result_); }

    PEL_ARRAY result_{};
};

}  // namespace tessera::test
