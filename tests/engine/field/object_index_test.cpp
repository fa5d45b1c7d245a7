// The object index: entries by box and mask in either tree, and no tree at all.
#include "engine/field/collision/object_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/engine/field/field_test.h"

namespace vor {
namespace {

class ObjectIndexTest : public test::FieldTest {
protected:
    // Entries 0 to 3, each owned by its own number.
    void SetUp() override {
        FieldTest::SetUp();
        for (int i = 0; i < 4; ++i) nodes_[i].owner = &owners_[i];
    }
    // The tree's cells go back to their pool before the framework stops.
    void TearDown() override {
        index_.destroyObjectIndex();
        FieldTest::TearDown();
    }

    std::vector<int> collect(const FixedVec3& a, const FixedVec3& b, uint32_t mask,
                             IndexNode::Kind kind = IndexNode::Kind::Body) {
        std::vector<int> out;
        for (IndexNode* node : index_.indexCollect(a, b, mask, kind))
            out.push_back(static_cast<int>(static_cast<int*>(node->owner) - owners_));
        std::sort(out.begin(), out.end());
        return out;
    }

    // Bounds of +-100 units on every axis.
    const FixedVec3 min_{-102400, -102400, -102400};
    const FixedVec3 max_{102400, 102400, 102400};
    int owners_[4] = {};
    IndexNode nodes_[4];
    ObjectIndex index_;
};

// Boxes away from the centre lines, which would put them into the root cell that every
// collection lists.
TEST_F(ObjectIndexTest, QuadtreeFindsEntriesNearABoxByMaskWhateverTheirHeight) {
    index_.buildObjectIndex(min_, max_, ObjectIndex::Quadtree, 10);
    ASSERT_EQ(index_.kind(), ObjectIndex::Quadtree);
    index_.indexInsert({10240, 0, 10240}, {12288, 2048, 12288}, nodes_[0]);
    index_.indexInsert({10240, 90000, 10240}, {12288, 92000, 12288}, nodes_[1]);  // far above
    index_.indexInsert({-81000, 0, -81000}, {-80000, 2048, -80000}, nodes_[2]);   // far aside
    index_.indexSetMask(1, nodes_[0]);
    index_.indexSetMask(1, nodes_[1]);
    index_.indexSetMask(3, nodes_[2]);

    const FixedVec3 nearA{11000, 0, 11000}, nearB{11500, 0, 11500};
    EXPECT_EQ(collect(nearA, nearB, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(collect(nearA, nearB, 2), (std::vector<int>{}));
    EXPECT_EQ(collect(min_, max_, 2), (std::vector<int>{2}));
    EXPECT_EQ(collect(min_, max_, ~0u), (std::vector<int>{0, 1, 2}));

    // A second insert moves the entry; it is never listed twice.
    index_.indexInsert({-81000, 0, -81000}, {-80000, 0, -80000}, nodes_[0]);
    index_.indexInsert({-81000, 0, -81000}, {-80000, 0, -80000}, nodes_[0]);
    EXPECT_EQ(collect({-80800, 0, -80800}, {-80500, 0, -80500}, 1), (std::vector<int>{0, 2}));
    EXPECT_EQ(collect(nearA, nearB, 1), (std::vector<int>{1}));
    EXPECT_EQ(collect(min_, max_, ~0u), (std::vector<int>{0, 1, 2}));

    index_.indexRemove(nodes_[0]);
    index_.indexRemove(nodes_[0]);
    EXPECT_EQ(collect(min_, max_, ~0u), (std::vector<int>{1, 2}));
}

TEST_F(ObjectIndexTest, OctreeSeparatesEntriesByHeight) {
    index_.buildObjectIndex(min_, max_, ObjectIndex::Octree, 3);
    ASSERT_EQ(index_.kind(), ObjectIndex::Octree);
    index_.indexInsert({10240, 10240, 10240}, {12288, 12288, 12288}, nodes_[0]);
    index_.indexInsert({10240, 90000, 10240}, {12288, 92000, 12288}, nodes_[1]);
    index_.indexSetMask(1, nodes_[0]);
    index_.indexSetMask(1, nodes_[1]);
    EXPECT_EQ(collect({11000, 11000, 11000}, {11500, 11500, 11500}, 1), (std::vector<int>{0}));
    EXPECT_EQ(collect({11000, 91000, 11000}, {11500, 91000, 11500}, 1), (std::vector<int>{1}));
}

// Bodies and shots share the tree and the mask bits: a collection hands back only entries of
// the kind asked for, whatever bits their masks hold.
TEST_F(ObjectIndexTest, CollectionsHandBackOnlyTheKindAskedFor) {
    index_.buildObjectIndex(min_, max_, ObjectIndex::Quadtree, 10);
    nodes_[1].kind = IndexNode::Kind::Shot;
    nodes_[2].kind = IndexNode::Kind::Shot;
    for (int i = 0; i < 3; ++i)
        index_.indexInsert({10240, 0, 10240}, {12288, 2048, 12288}, nodes_[i]);
    index_.indexSetMask(1u << 24, nodes_[0]);
    index_.indexSetMask(~0u, nodes_[1]);
    index_.indexSetMask(1, nodes_[2]);
    EXPECT_EQ(collect(min_, max_, 1u << 24), (std::vector<int>{0}));
    EXPECT_EQ(collect(min_, max_, 1u << 24, IndexNode::Kind::Shot), (std::vector<int>{1}));
    EXPECT_EQ(collect(min_, max_, ~0u, IndexNode::Kind::Shot), (std::vector<int>{1, 2}));
}

TEST_F(ObjectIndexTest, AnEntryWhollyOutsideSitsOnTheBoundaryItCollapsesOnto) {
    index_.buildObjectIndex(min_, max_, ObjectIndex::Quadtree, 10);
    index_.indexInsert({200000, 0, -300000}, {210000, 0, -290000}, nodes_[0]);
    index_.indexSetMask(1, nodes_[0]);
    // The corner (100, -100) in units: found from a box at that corner, not from the far one.
    EXPECT_EQ(collect({102000, 0, -102400}, {102400, 0, -102000}, 1), (std::vector<int>{0}));
    EXPECT_EQ(collect({-102400, 0, 102000}, {-102000, 0, 102400}, 1), (std::vector<int>{}));
}

TEST_F(ObjectIndexTest, WithoutATreeNothingIsStoredAndCollectionsAreEmpty) {
    index_.buildObjectIndex(min_, max_, ObjectIndex::Quadtree, 10);
    index_.indexInsert({0, 0, 0}, {1024, 1024, 1024}, nodes_[0]);
    index_.indexSetMask(1, nodes_[0]);
    ASSERT_EQ(collect(min_, max_, 1), (std::vector<int>{0}));
    index_.indexRemove(nodes_[0]);

    // A file naming another kind: no tree, and the earlier collection is not handed back.
    for (int32_t kind : {2, 5, -1}) {
        index_.buildObjectIndex(min_, max_, kind, 10);
        EXPECT_EQ(index_.kind(), ObjectIndex::None);
        index_.indexInsert({0, 0, 0}, {1024, 1024, 1024}, nodes_[1]);
        index_.indexSetMask(1, nodes_[1]);
        EXPECT_EQ(nodes_[1].link.cell, nullptr);
        EXPECT_EQ(nodes_[1].link.flags, 0u);
        EXPECT_TRUE(index_.indexCollect(min_, max_, ~0u, IndexNode::Kind::Body).empty()) << kind;
        index_.indexRemove(nodes_[1]);
    }
}

}  // namespace
}  // namespace vor
