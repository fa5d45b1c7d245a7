#pragma once
// The yard of the field engine, in world units, as both its drawn model and its collision file
// are built from it: a square floor of 2-unit cells inside four walls, a ramp up to the north
// wall steeper than the hero may climb, a slab of ceiling sheltering the north-west corner, a puddle
// of shallow water (the map group "water" with its event) and a well in the south-west where
// the lift rests flush with the floor.
namespace demo::yard {

constexpr int kHalf = 12;       // the floor runs from -12 to 12 along x and z
constexpr int kCell = 2;        // floor cells, also the lift's size
constexpr int kWallHeight = 5;  // the walls around the floor

// The ramp rises from the floor at z 8 to height 4 at the north wall (z 12): 45 degrees.
constexpr int kRampX0 = 6, kRampX1 = 10, kRampZ0 = 8, kRampZ1 = 12, kRampTop = 4;

// The slab of ceiling facing down at this height, a shelter in the north-west corner.
constexpr int kSlabX0 = -12, kSlabX1 = -8, kSlabZ0 = 8, kSlabZ1 = 12;
constexpr float kSlabHeight = 2.25f;

// The puddle's floor cells: their triangles belong to the group "water".
constexpr int kPuddleX0 = -2, kPuddleX1 = 2, kPuddleZ0 = 4, kPuddleZ1 = 8;

// The well of the lift: one cell open in the floor, its bottom this deep.
constexpr int kWellX0 = -6, kWellZ0 = -6;
constexpr int kWellDepth = 1;

// Whether the cell with the south-west corner (x, z) lies in the rectangle.
constexpr bool cellIn(int x, int z, int x0, int z0, int x1, int z1) {
    return x >= x0 && x < x1 && z >= z0 && z < z1;
}

// Whether the floor has a cell there (the ramp and the well leave theirs out).
constexpr bool floorCell(int x, int z) {
    return !cellIn(x, z, kRampX0, kRampZ0, kRampX1, kRampZ1) &&
           !cellIn(x, z, kWellX0, kWellZ0, kWellX0 + kCell, kWellZ0 + kCell);
}

constexpr bool puddleCell(int x, int z) {
    return cellIn(x, z, kPuddleX0, kPuddleZ0, kPuddleX1, kPuddleZ1);
}

}  // namespace demo::yard
