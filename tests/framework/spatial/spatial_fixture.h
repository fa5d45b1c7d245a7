#pragma once
// The spatial trees' tests: the framework started with the cell pools, an object type holding
// its box, and a result array.
#include <gtest/gtest.h>

#include <cstddef>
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
    std::vector<int> ids() const {
        std::vector<int> out;
        for (uint32_t i = 0; i < result_.count; ++i)
            out.push_back(static_cast<Thing**>(result_.data)[i]->id);
        return out;
    }

    PEL_ARRAY result_{};
};

}  // namespace tessera::test
