// The trees against a plain model of their cell rule, written without Morton codes or a cell
// array: where a box goes, which cells exist, and what a query lists and in which order.
// Random insertions, moves, removals, flag changes and runs of queries over an unchanged tree
// must give the very same results and leave the very same cells as the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <type_traits>
#include <vector>

#include "tests/framework/spatial/spatial_fixture.h"

namespace tessera::test {
namespace {

constexpr uint32_t kNowhere = UINT32_MAX;

// The rule spelled out: a cell of level l covers 2^(L - l) finest units per axis; a box goes
// to the deepest level at which both corners fall into the same cell on every axis.
class Model {
public:
    Model(int axes, uint32_t levels, const int32_t* minimum, const int32_t* unit)
        : axes_(axes), levels_(levels), children_(1u << axes) {
        uint32_t cells = 0;
        for (uint32_t level = 0, width = 1; level <= levels; ++level, width *= children_) {
            offsets_.push_back(cells);
            cells += width;
        }
        live_.assign(cells, false);
        objects_.resize(cells);
        for (int axis = 0; axis < axes; ++axis) {
            minimum_[axis] = minimum[axis];
            unit_[axis] = unit[axis];
        }
    }

    uint32_t cellOf(const int32_t* cornerA, const int32_t* cornerB) const {
        uint32_t a[3], b[3];
        for (int axis = 0; axis < axes_; ++axis) {
            a[axis] = finestCell(cornerA[axis], axis);
            b[axis] = finestCell(cornerB[axis], axis);
        }
        uint32_t level = levels_;
        while (level > 0 && !sameCell(a, b, level)) --level;
        // The cell's number within its level: its coordinates' bits interleaved, x lowest;
        // bits of the finest coordinates above the levels still count, and a number past
        // the array ends in its last cell.
        const uint32_t shift = levels_ - level;
        uint64_t number = 0;
        for (int bit = 0; bit < 16; ++bit) {
            for (int axis = 0; axis < axes_; ++axis)
                number |= uint64_t{((a[axis] >> shift) >> bit) & 1u} << (bit * axes_ + axis);
        }
        const uint64_t index = offsets_[level] + number;
        return static_cast<uint32_t>(std::min<uint64_t>(index, live_.size() - 1));
    }

    void insert(Thing& thing, uint32_t cell) {
        remove(thing);
        for (uint32_t c = cell;; c = (c - 1) / children_) {
            live_[c] = true;
            if (c == 0) break;
        }
        objects_[cell].push_back(&thing);
    }

    void remove(Thing& thing) {
        for (std::vector<Thing*>& list : objects_) std::erase(list, &thing);
    }

    std::vector<int> collect(uint32_t cell, uint32_t mask) {
        std::vector<int> out;
        if (live_[cell]) visit(cell, mask, out);
        for (uint32_t c = cell; c > 0;) {
            c = (c - 1) / children_;
            if (live_[c]) append(c, mask, out);
        }
        return out;
    }

    uint32_t cellHolding(const Thing& thing) const {
        for (uint32_t c = 0; c < objects_.size(); ++c)
            if (std::ranges::count(objects_[c], &thing)) return c;
        return kNowhere;
    }

    const std::vector<bool>& live() const { return live_; }

private:
    uint32_t finestCell(int32_t value, int axis) const {
        const int64_t cell = (int64_t{value} - minimum_[axis]) / (unit_[axis] ? unit_[axis] : 1);
        return static_cast<uint32_t>(cell) & (axes_ == 2 ? 0xFFFFu : 0xFFu);
    }

    bool sameCell(const uint32_t* a, const uint32_t* b, uint32_t level) const {
        const uint32_t inLevels = (1u << levels_) - 1;
        for (int axis = 0; axis < axes_; ++axis) {
            if (((a[axis] ^ b[axis]) & inLevels) >> (levels_ - level)) return false;
        }
        return true;
    }

    // Children first, then the cell's own objects; an empty cell with nothing below goes.
    bool visit(uint32_t cell, uint32_t mask, std::vector<int>& out) {
        bool occupied = false;
        const uint64_t first = uint64_t{cell} * children_ + 1;
        for (uint32_t k = 0; first + k < live_.size() && k < children_; ++k) {
            if (live_[first + k] && visit(static_cast<uint32_t>(first + k), mask, out))
                occupied = true;
        }
        if (!objects_[cell].empty()) {
            append(cell, mask, out);
            return true;
        }
        if (!occupied) live_[cell] = false;
        return occupied;
    }

    void append(uint32_t cell, uint32_t mask, std::vector<int>& out) const {
        for (const Thing* thing : objects_[cell])
            if (thing->link.flags & mask) out.push_back(thing->id);
    }

    int axes_;
    uint32_t levels_;
    uint32_t children_;
    int32_t minimum_[3] = {};
    int32_t unit_[3] = {};
    std::vector<uint32_t> offsets_;
    std::vector<bool> live_;
    std::vector<std::vector<Thing*>> objects_;
};

struct Scenario {
    const char* name;
    bool octree;
    uint32_t levels;
    int objects;
    int32_t sizeDivisor;  // boxes up to this fraction of the side
    uint32_t seed;
};

template <typename Tree>
void runScenario(const Scenario& s, PEL_ARRAY* result) {
    constexpr bool quad = std::is_same_v<Tree, PEL_QUADTREE>;
    constexpr int axes = quad ? 2 : 3;
    const int32_t minimum[3] = {-5000, 0, 100};
    const int32_t maximum[3] = {5000, 20000, 9001};
    Tree tree{};
    if constexpr (quad)
        pelQuadtreeCreate(s.levels, &tree, kLinkOffset, minimum, maximum);
    else
        pelOctreeCreate(s.levels, &tree, kLinkOffset, minimum, maximum);
    Model model(axes, tree.levels, minimum, tree.unit);
    std::mt19937 random(s.seed);

    // Mostly inside the tree's box; now and then a corner a little outside it.
    auto randomBox = [&](int32_t* low, int32_t* high, int32_t divisor) {
        for (int axis = 0; axis < axes; ++axis) {
            const int32_t side = maximum[axis] - minimum[axis];
            std::uniform_int_distribution<int32_t> at(minimum[axis] - side / 50,
                                                      maximum[axis] + side / 50);
            low[axis] =
                random() % 10 ? std::clamp(at(random), minimum[axis], maximum[axis]) : at(random);
            high[axis] = low[axis] + static_cast<int32_t>(random() % (side / divisor + 1));
        }
    };
    auto insert = [&](Thing& thing) {
        int32_t low[3], high[3];
        randomBox(low, high, s.sizeDivisor);
        PEL_LIST* cell;
        if constexpr (quad)
            cell = pelQuadtreeInsert(&tree, &thing, low, high);
        else
            cell = pelOctreeInsert(&tree, &thing, low, high);
        const uint32_t expected = model.cellOf(low, high);
        model.insert(thing, expected);
        ASSERT_EQ(cell, pelSpatialCellAt(&tree, expected));
    };
    auto query = [&](int step) {
        int32_t low[3], high[3];
        randomBox(low, high, random() % 2 ? s.sizeDivisor : 4);
        const uint32_t mask = random() % 8 ? static_cast<uint32_t>(random() % 8) : ~0u;
        const std::vector<int> found = collectIds(tree, low, high, mask, result);
        ASSERT_EQ(found, model.collect(model.cellOf(low, high), mask)) << "step " << step;
    };
    auto sameCells = [&](int step) {
        uint32_t live = 0;
        for (uint32_t c = 0; c < tree.cellCount; ++c) {
            ASSERT_EQ(pelSpatialCellAt(&tree, c) != nullptr, model.live()[c])
                << "step " << step << " cell " << c;
            live += model.live()[c];
        }
        ASSERT_EQ(tree.liveCellCount, live) << "step " << step;
    };

    std::vector<Thing> things(s.objects);
    for (size_t i = 0; i < things.size(); ++i) {
        things[i].id = static_cast<int>(i);
        things[i].link.flags = 1u << (random() % 3);
        ASSERT_NO_FATAL_FAILURE(insert(things[i]));
    }
    for (int step = 0; step < 600; ++step) {
        Thing& thing = things[random() % things.size()];
        switch (random() % 6) {
        case 0:
            pelSpatialRemove(&tree, &thing);
            model.remove(thing);
            break;
        case 1:
        case 2:
            ASSERT_NO_FATAL_FAILURE(insert(thing));
            break;
        case 3:  // flags change under an unchanged tree
            thing.link.flags = static_cast<uint32_t>(random() % 8);
            break;
        case 4:  // a run of queries over an unchanged tree
            for (int run = 0; run < 30; ++run) ASSERT_NO_FATAL_FAILURE(query(step));
            break;
        default:
            ASSERT_NO_FATAL_FAILURE(query(step));
        }
        ASSERT_NO_FATAL_FAILURE(sameCells(step));
    }
    for (const Thing& thing : things) {
        const uint32_t cell = model.cellHolding(thing);
        EXPECT_EQ(thing.link.cell, cell == kNowhere ? nullptr : pelSpatialCellAt(&tree, cell))
            << thing.id;
    }
    if constexpr (quad)
        pelQuadtreeDestroy(&tree);
    else
        pelOctreeDestroy(&tree);
}

TEST_F(SpatialTrees, QueriesMatchAPlainModelOfTheCellRule) {
    const Scenario scenarios[] = {
        {"quadtree, one cell", false, 0, 20, 8, 1},
        {"quadtree, few levels, big boxes", false, 2, 60, 3, 2},
        {"quadtree, 6 levels, small boxes", false, 6, 300, 200, 3},
        {"quadtree, 6 levels, mixed boxes", false, 6, 300, 16, 4},
        {"quadtree, 7 levels, sparse", false, 7, 40, 500, 5},
        {"octree, one level", true, 1, 30, 4, 6},
        {"octree, 4 levels, small boxes", true, 4, 300, 100, 7},
        {"octree, 4 levels, mixed boxes", true, 4, 200, 10, 8},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        if (s.octree)
            runScenario<PEL_OCTREE>(s, &result_);
        else
            runScenario<PEL_QUADTREE>(s, &result_);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace tessera::test
