#pragma once
// Movable collision parts: the triangles of an object's model added to the map's collision
// mesh at run time, in the spare slots of the map's layers. Lifts and moving platforms are made
// this way: the part is linked to the map's land by the edges and corners they share, and
// moving it lifts, lowers, carries, turns or pushes the entities on and around it.
#include <cstdint>
#include <vector>

#include "engine/field/collision/coll_triangle.h"

class L3DObjectData;

namespace vor {

class CollEntity;
struct MapSpace;
struct MapMoveRequest;

class CollPart {
public:
    static constexpr uint32_t kPerLayer = 16;
    static constexpr uint32_t kEnabled = 1u << 0;

    CollPart() = default;
    CollPart(const CollPart&) = delete;
    CollPart& operator=(const CollPart&) = delete;

    // The part made of the model of that directory and name, turned about y by the angle
    // (1/1024 radian) and placed at the position, disabled; null without the model.
    static CollPart* load(MapSpace& space, const char16_t* directory, const char16_t* name,
                          const FixedVec3& position, int32_t angle);
    // The same from model data in memory.
    static CollPart* loadModel(MapSpace& space, L3DObjectData& model, const FixedVec3& position,
                               int32_t angle);
    // Disables the part, gives its slots back to the layers and frees it.
    static void release(MapSpace& space, CollPart* part);

    // Enabled: its triangles are in the mesh index and linked to the land around them.
    // Disabling drops its riders, each where it stands.
    void setEnabled(MapSpace& space, bool enable);
    bool enabled() const { return (state & kEnabled) != 0; }
    // Neighbours and fan entries between its land and the land over its box, by the edges and
    // corners they share; and taken back again.
    void link(MapSpace& space);
    void unlink();

    // Placed at the position, unlinked and linked again when enabled.
    void moveTo(MapSpace& space, const FixedVec3& newPosition);
    // One frame of the owner's map movement: up or down, then sideways, with the entities
    // on and around it.
    void moveMap(MapSpace& space, MapMoveRequest& request);
    // Turns each rider about the part's position plus the offset by the angle.
    void turnRiders(MapSpace& space, const FixedVec3& pivotOffset, int32_t angle);
    // Moves the part's triangles by the delta, leaving the index alone; the delta may span the
    // whole 32-bit range, and what lands beyond it is held at its ends.
    void translate(int64_t dx, int64_t dy, int64_t dz);

    // Its land triangle under or over the position nearest to it in height, and that height.
    CollTriangle* nearestLand(const FixedVec3& at, int32_t& height) const;

    uint32_t state = 0;
    FixedVec3 position;
    FixedVec3 boxMinimum, boxMaximum;            // of its listed triangles, in the map, grown by 5
    CollTriangle* lists[3][kPerLayer + 1] = {};  // per layer, null-terminated
    FixedVec3 local[3][kPerLayer][3];            // their corners relative to the position
    // Every slot it took, listed or not, to give back when it goes.
    std::vector<CollTriangle*> slots;

private:
    void reseatRiders();
    void moveUp(MapSpace& space, int32_t dy);
    void limitDown(MapSpace& space, int32_t dy, uint32_t flags);
    void limitSideways(MapSpace& space, int32_t distance, int32_t angle, uint32_t flags);
    // The entities standing on its land, with their triangles, as they stand now.
    struct Seat {
        CollTriangle* triangle;
        CollEntity* entity;
    };
    std::vector<Seat> riders() const;
};

}  // namespace vor
