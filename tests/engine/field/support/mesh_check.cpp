/*
 * Walks every slot of the three collision layers and reports, as text, each break in the symmetry
 * of edge neighbours and fans. nameOf turns a triangle pointer into "layer L slot S" by its
 * address, and inFans checks that a fan entry lists the triangle back. A mesh with no faults gives
 * an empty list.
 */
#include "tests/engine/field/support/mesh_check.h"

#include <algorithm>

namespace vor::test {

namespace {

// Finds the layer whose slot array holds the pointer by comparing addresses over the full
// capacity, so free slots get names too; a pointer at slots + 5 of layer 1 becomes "layer 1 slot
// 5".
std::string nameOf(const MapCollision& collision, const CollTriangle* t) {
    for (int layer = 0; layer < 3; ++layer) {
        const TriangleLayer& l = collision.layers[layer];
        if (t >= l.slots.get() && t < l.slots.get() + l.capacity)
            return "layer " + std::to_string(layer) + " slot " + std::to_string(t - l.slots.get());
    }
    return "a triangle outside the layers";
}

// Searches every position of every fan, including any entries after a null terminator.
bool inFans(const CollTriangle& t, const CollTriangle* entry) {
    for (const auto& fan : t.fans)
        for (const CollTriangle* f : fan)
            if (f == entry) return true;
    return false;
}

}  // namespace

std::vector<std::string> meshFaults(const MapCollision& collision) {
    std::vector<std::string> faults;
    for (const TriangleLayer& layer : collision.layers) {
        // Runs to capacity rather than to the used count, so free slots are checked as well; since
        // a free slot's layer is LayerNone, any neighbour or fan entry it holds is reported.
        for (uint32_t i = 0; i < layer.capacity; ++i) {
            const CollTriangle& t = layer.slots[i];
            const std::string name = nameOf(collision, &t);
            for (const CollTriangle* n : t.neighbours) {
                // A null neighbour is an open edge and needs no check.
                if (!n) continue;
                if (t.layer == LayerNone || n->layer != t.layer)
                    faults.push_back(name + ": neighbour " + nameOf(collision, n) +
                                     " of another layer or a free slot");
                // The neighbour must hold this triangle's address among its own neighbours.
                if (std::find(std::begin(n->neighbours), std::end(n->neighbours), &t) ==
                    std::end(n->neighbours))
                    faults.push_back(name + ": neighbour " + nameOf(collision, n) +
                                     " does not name it back");
            }
            for (const auto& fan : t.fans) {
                // The last position must stay null as the terminator, so a fan holds at most
                // kFanCapacity - 1 entries.
                if (fan[CollTriangle::kFanCapacity - 1])
                    faults.push_back(name + ": a fan without its terminator");
                // Stops at the first null, or before the terminator position when the fan is full.
                for (size_t k = 0; k < CollTriangle::kFanCapacity - 1 && fan[k]; ++k) {
                    const CollTriangle* f = fan[k];
                    // Only later positions are searched, so an entry at positions 0 and 2 is
                    // reported once, at k = 0.
                    if (std::find(fan + k + 1, fan + CollTriangle::kFanCapacity, f) !=
                        fan + CollTriangle::kFanCapacity)
                        faults.push_back(name + ": " + nameOf(collision, f) + " twice in a fan");
                    if (t.layer == LayerNone || f->layer != t.layer)
                        faults.push_back(name + ": fan entry " + nameOf(collision, f) +
                                         " of another layer or a free slot");
                    // Fans must be symmetric: the entry needs this triangle in one of its own
                    // fans.
                    if (!inFans(*f, &t))
                        faults.push_back(name + ": fan entry " + nameOf(collision, f) +
                                         " does not list it back");
                }
            }
        }
    }
    return faults;
}

}  // namespace vor::test
