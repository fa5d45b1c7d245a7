// Table sizes: the node count a table starts with for a size hint, at the limits of SQInteger.
#include "squirrel/sqtable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TableSizing, HintsRoundUpToAPowerOfTwoWithinTheLimit) {
    struct Case {
        SQInteger hint;
        SQInteger nodes;
    };
    const Case cases[] = {
        {INT32_MIN, 4},
        {-1, 4},
        {0, 4},
        {4, 4},
        {5, 8},
        {5000, 8192},
        {SQTable::kMaxNodes - 1, SQTable::kMaxNodes},
        {SQTable::kMaxNodes, SQTable::kMaxNodes},
        {SQTable::kMaxNodes + 1, SQTable::kMaxNodes},
        {INT32_MAX, SQTable::kMaxNodes},
    };
    for (const Case& c : cases) EXPECT_EQ(SQTable::NodesForHint(c.hint), c.nodes) << c.hint;
}

}  // namespace
