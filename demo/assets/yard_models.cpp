#include "demo/assets/yard_models.h"

#include <array>
#include <cstdint>

#include "demo/assets/model_parts.h"
#include "demo/assets/yard_layout.h"
#include "tools/writers/model_file_writer.h"

namespace demo {

namespace {

using tools::writers::ModelFile;
using tools::writers::ModelSphere;
using namespace yard;

// Colours of the yard: two greens of the lawn as a chequer, the puddle's blue, the ramp's
// brick, the stone of the walls shading darker at their foot, the shelter's slab and the dark
// of the well.
constexpr std::array<uint32_t, 2> kLawn{0xFF5E8C4Au, 0xFF6E9C56u};
constexpr uint32_t kWater = 0xFF3C78B4u;
constexpr uint32_t kBrick = 0xFFB0643Cu;
constexpr uint32_t kBrickSide = 0xFF8A4C2Eu;
constexpr uint32_t kStoneFoot = 0xFF6E6A66u;
constexpr uint32_t kStoneTop = 0xFFA8A29Au;
constexpr uint32_t kSlab = 0xFF8C7E6Au;
constexpr uint32_t kWell = 0xFF2A2624u;

float f(int units) { return static_cast<float>(units); }

void addFloor(QuadPart& part) {
    for (int x = -kHalf; x < kHalf; x += kCell)
        for (int z = -kHalf; z < kHalf; z += kCell) {
            if (!floorCell(x, z)) continue;
            const uint32_t colour =
                puddleCell(x, z) ? kWater : kLawn[static_cast<size_t>(((x + z) / kCell) & 1)];
            part.quad({f(x), 0, f(z)}, {0, 0, f(kCell)}, {f(kCell), 0, 0}, colour);
        }
}

// The four walls facing in, each a quad from the floor to the wall height.
void addWalls(QuadPart& part) {
    const float h = f(kHalf), side = 2 * h;
    const ModelVec3 up{0, f(kWallHeight), 0};
    const std::array<uint32_t, 4> stone{kStoneFoot, kStoneFoot, kStoneTop, kStoneTop};
    part.quad({-h, 0, -h}, {side, 0, 0}, up, stone);  // south, facing +z
    part.quad({h, 0, h}, {-side, 0, 0}, up, stone);   // north, facing -z
    part.quad({h, 0, -h}, {0, 0, side}, up, stone);   // east, facing -x
    part.quad({-h, 0, h}, {0, 0, -side}, up, stone);  // west, facing +x
}

// The ramp's slope facing up and south, and its two sides.
void addRamp(QuadPart& part) {
    const float x0 = f(kRampX0), x1 = f(kRampX1), z0 = f(kRampZ0), z1 = f(kRampZ1);
    const float top = f(kRampTop);
    part.quad({x0, 0, z0}, {0, top, z1 - z0}, {x1 - x0, 0, 0}, kBrick);
    part.triangle({x0, 0, z0}, {x0, 0, z1}, {x0, top, z1}, kBrickSide);  // facing -x
    part.triangle({x1, 0, z0}, {x1, top, z1}, {x1, 0, z1}, kBrickSide);  // facing +x
}

void addSlab(QuadPart& part) {
    const float x0 = f(kSlabX0), x1 = f(kSlabX1), z0 = f(kSlabZ0), z1 = f(kSlabZ1);
    const float thickness = 0.25f;
    part.box({(x0 + x1) / 2, kSlabHeight + thickness / 2, (z0 + z1) / 2},
             {(x1 - x0) / 2, thickness / 2, (z1 - z0) / 2}, kSlab);
}

// The well under the lift: its bottom and its four sides facing in.
void addWell(QuadPart& part) {
    const float x0 = f(kWellX0), z0 = f(kWellZ0), size = f(kCell), depth = f(kWellDepth);
    part.quad({x0, -depth, z0}, {0, 0, size}, {size, 0, 0}, kWell);
    const ModelVec3 up{0, depth, 0};
    part.quad({x0, -depth, z0}, {size, 0, 0}, up, kWell);                // facing +z
    part.quad({x0 + size, -depth, z0 + size}, {-size, 0, 0}, up, kWell);  // facing -z
    part.quad({x0 + size, -depth, z0}, {0, 0, size}, up, kWell);         // facing -x
    part.quad({x0, -depth, z0 + size}, {0, 0, -size}, up, kWell);         // facing +x
}

ModelFile drawnModel(const char* name, QuadPart& part, const char* animation) {
    ModelFile model = singlePartModel(name, part.finish(name));
    model.anims = {stillAnimation(animation, 60)};
    return model;
}

}  // namespace

std::string yardGroundModel() {
    QuadPart ground;
    addSkyBox(ground, 40.0f, 25.0f);
    addFloor(ground);
    addWalls(ground);
    addRamp(ground);
    addSlab(ground);
    addWell(ground);
    return tools::writers::writeModelFile(drawnModel("yard", ground, "start"));
}

std::string heroModel() {
    QuadPart body;
    body.box({0.0f, 0.75f, 0.0f}, {0.3f, 0.45f, 0.2f}, 0xFF3C8CC8u);    // coat
    body.box({0.0f, 0.15f, 0.0f}, {0.22f, 0.15f, 0.16f}, 0xFF28405Au);  // boots
    body.box({0.0f, 1.45f, 0.0f}, {0.2f, 0.2f, 0.2f}, 0xFFF0DCC0u);     // head
    body.box({0.0f, 1.5f, 0.21f}, {0.12f, 0.04f, 0.02f}, 0xFF202020u);  // eyes, in front
    body.box({0.0f, 0.95f, 0.35f}, {0.08f, 0.08f, 0.18f}, 0xFFE8C040u); // blaster, in front
    ModelFile model = drawnModel("hero", body, "default");
    model.collGroups = {
        collGroup("move", 0, true,
                  {ModelSphere{1, 0, {0.0f, 0.4f, 0.0f}, 0.4f},
                   ModelSphere{1, 0, {0.0f, 1.25f, 0.0f}, 0.4f}}),
        collGroup("body", 3, true,
                  {ModelSphere{1, 0, {0.0f, 0.6f, 0.0f}, 0.4f},
                   ModelSphere{1, 0, {0.0f, 1.4f, 0.0f}, 0.3f}}),
    };
    return tools::writers::writeModelFile(model);
}

std::string targetModel() {
    QuadPart body;
    body.box({0.0f, 0.6f, 0.0f}, {0.08f, 0.6f, 0.08f}, 0xFF6A5038u);    // post
    body.box({0.0f, 1.5f, 0.0f}, {0.6f, 0.6f, 0.06f}, 0xFFF0F0E8u);     // board
    body.box({0.0f, 1.5f, -0.02f}, {0.4f, 0.4f, 0.06f}, 0xFFD03C30u);   // ring
    body.box({0.0f, 1.5f, -0.04f}, {0.15f, 0.15f, 0.06f}, 0xFFF0F0E8u); // centre
    ModelFile model = drawnModel("target", body, "default");
    model.anims.push_back(stillAnimation("hit", 20));
    model.collGroups = {
        collGroup("move", 0, true, {ModelSphere{1, 0, {0.0f, 0.5f, 0.0f}, 0.5f}}),
        collGroup("board", 3, true,
                  {ModelSphere{1, 0, {-0.3f, 1.5f, 0.0f}, 0.45f},
                   ModelSphere{1, 0, {0.3f, 1.5f, 0.0f}, 0.45f}}),
    };
    return tools::writers::writeModelFile(model);
}

std::string liftModel() {
    QuadPart block;
    const float half = f(kCell) / 2, depth = f(kWellDepth);
    block.box({0.0f, -depth / 2, 0.0f}, {half, depth / 2, half}, 0xFF9C9488u);
    // Yellow warning bands along the top's edges.
    const float band = 0.2f;
    for (const float z : {-half + band / 2, half - band / 2})
        block.box({0.0f, -band / 4, z}, {half + 0.01f, band / 4 + 0.01f, band / 2}, 0xFFE8C030u);
    return tools::writers::writeModelFile(drawnModel("lift", block, "default"));
}

std::string liftCollisionModel() {
    QuadPart top;
    const float half = f(kCell) / 2;
    top.quad({-half, 0, -half}, {0, 0, 2 * half}, {2 * half, 0, 0}, 0xFFFFFFFFu);
    return tools::writers::writeModelFile(drawnModel("liftcoll", top, "default"));
}

}  // namespace demo
