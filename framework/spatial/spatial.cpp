#include "framework/spatial/spatial.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/core.h"
#include "framework/core/mempool.h"
#include "framework/core/report.h"

static_assert(offsetof(PEL_SPATIAL_LINK, link) == sizeof(PEL_LIST*),
              "a cell list links objects through the words after the cell pointer");

namespace {

constexpr uint32_t kCellsPerBlock = 4096;

// A cell: the list of its objects, which the cell array and the objects' links point at, then
// its place in the tree and where its objects lie in the tree's walk order.
struct Cell {
    PEL_LIST list;
    Cell* parent;
    uint32_t index;         // its slot in the cell array
    uint32_t subtreeBegin;  // the subtree's objects run from here to end
    uint32_t ownBegin;      // the cell's own objects run from here to end
    uint32_t end;
    // Objects came or went in the subtree since the walk order was built (or the cell is
    // newer): the ranges above mean nothing. A changed cell's ancestors are all changed.
    bool changed;
    // When the walk order was built, no cell of the subtree (this one included) was empty with
    // nothing below it, so a walk of the subtree would delete nothing.
    bool nothingToPrune;
};
static_assert(offsetof(Cell, list) == 0, "a cell's list pointer is the cell's pointer");

PEL_MEMPOOL quadtreeCells;
PEL_MEMPOOL octreeCells;

void startPools() {
    pelMempoolInit(&quadtreeCells, kCellsPerBlock, sizeof(Cell), PEL_MEMPOOL_GROWABLE);
    pelMempoolInit(&octreeCells, kCellsPerBlock, sizeof(Cell), PEL_MEMPOOL_GROWABLE);
}

void stopPools() {
    pelMempoolDestroy(&octreeCells);
    pelMempoolDestroy(&quadtreeCells);
}

// What differs between the two kinds of tree.
template <typename Tree>
struct Kind;

template <>
struct Kind<PEL_QUADTREE> {
    static constexpr int kAxes = 2;
    static constexpr uint32_t kCoordinateMask = 0xFFFF;
    static PEL_MEMPOOL& pool() { return quadtreeCells; }
};

template <>
struct Kind<PEL_OCTREE> {
    static constexpr int kAxes = 3;
    static constexpr uint32_t kCoordinateMask = 0xFF;
    static PEL_MEMPOOL& pool() { return octreeCells; }
};

template <typename Tree>
constexpr uint32_t kChildren = 1u << Kind<Tree>::kAxes;

PEL_SPATIAL_LINK* linkOf(const PEL_SPATIAL_TREE* tree, void* object) {
    return reinterpret_cast<PEL_SPATIAL_LINK*>(static_cast<char*>(object) + tree->linkOffset);
}

constexpr uint32_t kSlotPageShift = 10;
constexpr uint32_t kSlotsPerPage = 1u << kSlotPageShift;

uint32_t slotPageCount(uint32_t cellCount) {
    return (cellCount + kSlotsPerPage - 1) >> kSlotPageShift;
}

Cell* cellAt(const PEL_SPATIAL_TREE* tree, uint32_t index) {
    PEL_LIST** page = tree->slotPages[index >> kSlotPageShift];
    return page ? reinterpret_cast<Cell*>(page[index & (kSlotsPerPage - 1)]) : nullptr;
}

// Puts the cell (or NULL) into its slot, allocating the slot's page first if need be; false
// when that fails.
bool setCellAt(PEL_SPATIAL_TREE* tree, uint32_t index, Cell* cell) {
    PEL_LIST**& page = tree->slotPages[index >> kSlotPageShift];
    if (!page) {
        if (!cell) return true;
        page =
            pelCheckAlloc(static_cast<PEL_LIST**>(std::calloc(kSlotsPerPage, sizeof(PEL_LIST*))));
        if (!page) return false;
    }
    page[index & (kSlotsPerPage - 1)] = cell ? &cell->list : nullptr;
    return true;
}

// Objects came or went in the cell: it and its ancestors up to the first already changed
// one no longer match the walk order.
void markChanged(Cell* cell) {
    for (; cell && !cell->changed; cell = cell->parent) cell->changed = true;
}

template <typename Tree>
void create(uint32_t levels, Tree* tree, size_t linkOffset, const int32_t* minimum,
            const int32_t* maximum) {
    constexpr int axes = Kind<Tree>::kAxes;
    if (levels > Tree::kMaxLevels) levels = Tree::kMaxLevels;
    tree->levels = levels;
    uint32_t cellsOfLevel = 1;
    uint32_t offset = 0;
    for (uint32_t level = 0; level <= levels; ++level) {
        tree->levelOffsets[level] = offset;
        offset += cellsOfLevel;
        cellsOfLevel *= kChildren<Tree>;
    }
    tree->cellCount = offset;
    tree->liveCellCount = 0;
    tree->linkOffset = linkOffset;
    tree->objectCount = 0;
    tree->walkOrder = nullptr;
    tree->walkOrderCapacity = 0;
    tree->cellsWalkedSinceBuild = 0;
    for (int axis = 0; axis < axes; ++axis) {
        tree->minimum[axis] = minimum[axis];
        tree->maximum[axis] = maximum[axis];
        // Widened so that the maximum falls inside the last unit.
        const int64_t span = static_cast<int64_t>(maximum[axis]) - minimum[axis];
        tree->unit[axis] = static_cast<int32_t>(span / (int64_t{1} << levels) + 1);
    }
    tree->slotPages = pelCheckAlloc(
        static_cast<PEL_LIST***>(std::calloc(slotPageCount(tree->cellCount), sizeof(PEL_LIST**))));
    if (!tree->slotPages) tree->cellCount = 0;
}

template <typename Tree>
uint32_t mortonCode(const Tree* tree, const int32_t* point) {
    constexpr int axes = Kind<Tree>::kAxes;
    uint32_t code = 0;
    for (int axis = 0; axis < axes; ++axis) {
        const int64_t unit = tree->unit[axis] != 0 ? tree->unit[axis] : 1;
        const int64_t cell = (static_cast<int64_t>(point[axis]) - tree->minimum[axis]) / unit;
        const uint32_t bits = static_cast<uint32_t>(cell) & Kind<Tree>::kCoordinateMask;
        for (int bit = 0; bits >> bit != 0; ++bit)
            code |= ((bits >> bit) & 1u) << (bit * axes + axis);
    }
    return code;
}

// The smallest cell holding the box: its level is set by the highest group of bits where the
// corners' codes differ. Points outside the box land in the last cell at worst.
template <typename Tree>
uint32_t cellIndex(const Tree* tree, const int32_t* cornerA, const int32_t* cornerB) {
    constexpr int axes = Kind<Tree>::kAxes;
    const uint32_t code = mortonCode(tree, cornerA);
    const uint32_t differing = code ^ mortonCode(tree, cornerB);
    const uint32_t levels = tree->levels;
    uint32_t level = levels;
    for (uint32_t group = 0; group < levels; ++group) {
        if ((differing >> (group * axes)) & (kChildren<Tree> - 1)) level = levels - group - 1;
    }
    const uint64_t index =
        uint64_t{tree->levelOffsets[level]} + (code >> ((levels - level) * axes));
    return index < tree->cellCount ? static_cast<uint32_t>(index) : tree->cellCount - 1;
}

// Returns an existing cell and every existing cell below it to the pool. A cell exists only
// while its parent does (insertion creates missing ancestors, collection frees a cell only
// after its whole subtree), so walking down from the root reaches every cell without reading
// the millions of empty slots of a deep tree.
template <typename Tree>
void freeSubtree(Tree* tree, uint32_t index) {
    const uint64_t firstChild = uint64_t{index} * kChildren<Tree> + 1;
    if (firstChild < tree->cellCount) {
        for (uint32_t child = 0; child < kChildren<Tree>; ++child) {
            const uint32_t childIndex = static_cast<uint32_t>(firstChild) + child;
            if (cellAt(tree, childIndex)) freeSubtree(tree, childIndex);
        }
    }
    pelMempoolFreeBlock(cellAt(tree, index), &Kind<Tree>::pool());
    setCellAt(tree, index, nullptr);
}

template <typename Tree>
void destroy(Tree* tree) {
    if (tree->slotPages) {
        if (cellAt(tree, 0)) freeSubtree(tree, 0);
        for (uint32_t page = 0; page < slotPageCount(tree->cellCount); ++page)
            std::free(tree->slotPages[page]);
        std::free(tree->slotPages);
    }
    tree->slotPages = nullptr;
    tree->cellCount = 0;
    tree->liveCellCount = 0;
    tree->objectCount = 0;
    std::free(tree->walkOrder);
    tree->walkOrder = nullptr;
    tree->walkOrderCapacity = 0;
    tree->cellsWalkedSinceBuild = 0;
}

// The cell at the index, created with its missing ancestors (from the root down, so that each
// new cell finds its parent); NULL when the pool has none left.
template <typename Tree>
Cell* cellFor(Tree* tree, uint32_t index) {
    if (Cell* cell = cellAt(tree, index)) return cell;
    Cell* parent = nullptr;
    if (index > 0) {
        parent = cellFor(tree, (index - 1) / kChildren<Tree>);
        if (!parent) return nullptr;
    }
    auto* cell = static_cast<Cell*>(pelMempoolAllocateBlock(&Kind<Tree>::pool()));
    if (!cell) return nullptr;
    if (!setCellAt(tree, index, cell)) {
        pelMempoolFreeBlock(cell, &Kind<Tree>::pool());
        return nullptr;
    }
    pelListInit(&cell->list, tree->linkOffset + sizeof(PEL_LIST*), nullptr, nullptr);
    cell->parent = parent;
    cell->index = index;
    cell->changed = true;
    markChanged(parent);
    ++tree->liveCellCount;
    return cell;
}

template <typename Tree>
PEL_LIST* insert(Tree* tree, void* object, const int32_t* cornerA, const int32_t* cornerB) {
    pelSpatialRemove(tree, object);
    if (!tree->slotPages) return nullptr;
    Cell* cell = cellFor(tree, cellIndex(tree, cornerA, cornerB));
    if (!cell) return nullptr;
    pelListAppend(&cell->list, object);
    linkOf(tree, object)->cell = &cell->list;
    ++tree->objectCount;
    markChanged(cell);
    return &cell->list;
}

// Room for up to `more` further results: returns the array's elements (the count left as it
// was), or NULL when it cannot grow.
void** reserveResults(PEL_ARRAY* result, uint32_t more) {
    const uint32_t count = result->count;
    auto* data = static_cast<void**>(pelArrayResize(result, count + more));
    if (data) result->count = count;
    return data;
}

void appendMatching(PEL_ARRAY* result, PEL_LIST* cell, uint32_t mask) {
    void** data = reserveResults(result, cell->count);
    if (!data) return;
    uint32_t count = result->count;
    for (PEL_LIST_LINK* link = cell->head.next; link != pelListEnd(cell); link = link->next) {
        auto* spatial = reinterpret_cast<PEL_SPATIAL_LINK*>(reinterpret_cast<char*>(link) -
                                                            offsetof(PEL_SPATIAL_LINK, link));
        if (spatial->flags & mask) data[count++] = pelListElement(cell, link);
    }
    result->count = count;
}

// The walk order from begin to end, filtered by the mask.
void appendOrdered(const PEL_SPATIAL_TREE* tree, PEL_ARRAY* result, uint32_t begin, uint32_t end,
                   uint32_t mask) {
    void** data = reserveResults(result, end - begin);
    if (!data) return;
    uint32_t count = result->count;
    for (uint32_t at = begin; at < end; ++at) {
        void* object = tree->walkOrder[at];
        if (linkOf(tree, object)->flags & mask) data[count++] = object;
    }
    result->count = count;
}

// The cell's own objects: from the walk order while that matches the cell, else its list.
void appendOwn(const PEL_SPATIAL_TREE* tree, PEL_ARRAY* result, Cell* cell, uint32_t mask) {
    if (cell->changed)
        appendMatching(result, &cell->list, mask);
    else
        appendOrdered(tree, result, cell->ownBegin, cell->end, mask);
}

// Appends an existing cell's subtree, children first, and deletes the cells that hold nothing
// and have nothing below them; true when the subtree holds objects. A subtree that matches the
// walk order and has nothing to delete is copied from it; the others are walked, and the
// cells walked are counted.
template <typename Tree>
bool collectSubtree(Tree* tree, Cell* cell, PEL_ARRAY* result, uint32_t mask, uint32_t& walked) {
    if (!cell->changed && cell->nothingToPrune) {
        appendOrdered(tree, result, cell->subtreeBegin, cell->end, mask);
        return true;
    }
    ++walked;
    bool occupied = false;
    const uint64_t firstChild = uint64_t{cell->index} * kChildren<Tree> + 1;
    if (firstChild < tree->cellCount) {
        for (uint32_t child = 0; child < kChildren<Tree>; ++child) {
            Cell* below = cellAt(tree, static_cast<uint32_t>(firstChild) + child);
            if (below && collectSubtree(tree, below, result, mask, walked)) occupied = true;
        }
    }
    if (cell->list.count > 0) {
        appendOwn(tree, result, cell, mask);
        occupied = true;
    } else if (!occupied) {
        setCellAt(tree, cell->index, nullptr);
        pelMempoolFreeBlock(cell, &Kind<Tree>::pool());
        --tree->liveCellCount;
        return false;
    }
    // Whatever there was to delete below is gone.
    cell->nothingToPrune = true;
    return true;
}

// Lists an existing cell's subtree into the walk order, in the order a walk appends it, and
// records the cells' ranges. A cell whose objects do not fit (the object count rules that out)
// stays changed, and so do its ancestors.
template <typename Tree>
bool orderSubtree(Tree* tree, Cell* cell, uint32_t& next) {
    cell->subtreeBegin = next;
    bool complete = true;
    bool nothingToPrune = true;
    const uint64_t firstChild = uint64_t{cell->index} * kChildren<Tree> + 1;
    if (firstChild < tree->cellCount) {
        for (uint32_t child = 0; child < kChildren<Tree>; ++child) {
            Cell* below = cellAt(tree, static_cast<uint32_t>(firstChild) + child);
            if (!below) continue;
            complete = orderSubtree(tree, below, next) && complete;
            nothingToPrune = nothingToPrune && below->nothingToPrune;
        }
    }
    cell->ownBegin = next;
    PEL_LIST* list = &cell->list;
    if (list->count <= tree->walkOrderCapacity - next) {
        for (PEL_LIST_LINK* link = list->head.next; link != pelListEnd(list); link = link->next)
            tree->walkOrder[next++] = pelListElement(list, link);
    } else {
        complete = false;
    }
    cell->end = next;
    cell->nothingToPrune = nothingToPrune && next > cell->subtreeBegin;
    cell->changed = !complete;
    return complete;
}

template <typename Tree>
void buildWalkOrder(Tree* tree) {
    tree->cellsWalkedSinceBuild = 0;
    if (tree->objectCount > tree->walkOrderCapacity) {
        void* grown =
            pelCheckAlloc(std::realloc(tree->walkOrder, tree->objectCount * sizeof(void*)));
        if (!grown) return;
        tree->walkOrder = static_cast<void**>(grown);
        tree->walkOrderCapacity = tree->objectCount;
    }
    uint32_t next = 0;
    if (Cell* root = cellAt(tree, 0)) orderSubtree(tree, root, next);
}

// Queries copy what has not changed since the walk order was built and walk the rest. The
// order is rebuilt once the walks since the last build have visited as many cells as the tree
// holds, about what a build costs, so a tree that changes between every query costs at most
// about twice a plain walk, and an unchanged one only its copies.
template <typename Tree>
void collect(const int32_t* cornerA, PEL_ARRAY* result, Tree* tree, const int32_t* cornerB,
             uint32_t mask) {
    pelArrayResize(result, 0);
    if (!tree->slotPages) return;
    const uint32_t index = cellIndex(tree, cornerA, cornerB);
    if (tree->cellsWalkedSinceBuild >= tree->liveCellCount && tree->liveCellCount > 0)
        buildWalkOrder(tree);
    if (Cell* cell = cellAt(tree, index)) {
        uint32_t walked = 0;
        collectSubtree(tree, cell, result, mask, walked);
        tree->cellsWalkedSinceBuild += std::min(walked, UINT32_MAX - tree->cellsWalkedSinceBuild);
    }
    for (uint32_t ancestor = index; ancestor > 0;) {
        ancestor = (ancestor - 1) / kChildren<Tree>;
        if (Cell* cell = cellAt(tree, ancestor)) appendOwn(tree, result, cell, mask);
    }
}

}  // namespace

PEL_LIST* pelSpatialCellAt(const PEL_SPATIAL_TREE* tree, uint32_t index) {
    if (!tree->slotPages || index >= tree->cellCount) return nullptr;
    Cell* cell = cellAt(tree, index);
    return cell ? &cell->list : nullptr;
}

void pelSpatialRegisterModule() { pelCoreSetSpatialPools(startPools, stopPools); }

void pelQuadtreeCreate(uint32_t levels, PEL_QUADTREE* tree, size_t linkOffset,
                       const int32_t minimum[2], const int32_t maximum[2]) {
    create(levels, tree, linkOffset, minimum, maximum);
}

void pelOctreeCreate(uint32_t levels, PEL_OCTREE* tree, size_t linkOffset, const int32_t minimum[3],
                     const int32_t maximum[3]) {
    create(levels, tree, linkOffset, minimum, maximum);
}

void pelQuadtreeDestroy(PEL_QUADTREE* tree) { destroy(tree); }

void pelOctreeDestroy(PEL_OCTREE* tree) { destroy(tree); }

PEL_LIST* pelQuadtreeInsert(PEL_QUADTREE* tree, void* object, const int32_t cornerA[2],
                            const int32_t cornerB[2]) {
    return insert(tree, object, cornerA, cornerB);
}

PEL_LIST* pelOctreeInsert(PEL_OCTREE* tree, void* object, const int32_t cornerA[3],
                          const int32_t cornerB[3]) {
    return insert(tree, object, cornerA, cornerB);
}

void pelSpatialRemove(PEL_SPATIAL_TREE* tree, void* object) {
    PEL_SPATIAL_LINK* link = linkOf(tree, object);
    if (!link->cell) return;
    pelListRemove(link->cell, &link->link);
    markChanged(reinterpret_cast<Cell*>(link->cell));
    link->cell = nullptr;
    --tree->objectCount;
}

void pelQuadtreeCollect(const int32_t cornerA[2], PEL_ARRAY* result, PEL_QUADTREE* tree,
                        const int32_t cornerB[2], uint32_t mask) {
    collect(cornerA, result, tree, cornerB, mask);
}

void pelOctreeCollect(const int32_t cornerA[3], PEL_ARRAY* result, PEL_OCTREE* tree,
                      const int32_t cornerB[3], uint32_t mask) {
    collect(cornerA, result, tree, cornerB, mask);
}
