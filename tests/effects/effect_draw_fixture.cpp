/*
 * Sets up effect drawing tests on a recording Direct3D 9 device. createRenderer writes the built
 * shader archive into the test directory and creates the renderer from it, and it must run before
 * anything draws. setPropTextured loads a definition with real textures. playInstance starts one
 * endless instance, and addPart appends hand-built parts to that instance's draw list.
 * recordedDraws reads the indexed draws back from the recorder, and presentWith captures the frame
 * that the presenter hook stores in frame_.
 */
#include "tests/effects/effect_draw_fixture.h"

#include <cmath>
#include <filesystem>

#include "effects/events/effect_events.h"
#include "foundation/DFile.h"
#include "tests/platform/d3d9/support/presented_frames.h"
#include "tests/render3d/support/built_shader_archive.h"
#include "tools/writers/png_writer.h"

namespace tessera::test {

void EffectDrawTest::SetUp() {
    EffectTest::SetUp();
    // Each Present stores the presented frame in frame_, which presentWith clears beforehand and
    // returns afterwards.
    presenter_ = [this](HWND) { return lastFramePresenter(frame_); };
}

void EffectDrawTest::createRenderer(const LMat& view, const LMat& projection) {
    useDevice();
    std::filesystem::create_directories(dir_.file("sys"));
    dir_.write("sys/renderer.csa", builtShaderArchive());
    mirel::DFile file;
    ASSERT_TRUE(file.Open(dir_.file("sys/renderer.csa").c_str(), mirel::DFile::OpenRead));
    renderer_._CreateCore(renderer_.device, {}, file);
    renderer_.SetViewProjection(view, projection);
}

void EffectDrawTest::setPropTextured(const tools::writers::EffectDefinition& definition,
                                     uint32_t size, const std::vector<uint32_t>& pixels) {
    writeFile("effect/effdef.dat", tools::writers::effectDefinitionFile(definition));
    // The texture loader takes alpha from a grey image beside the colour image.
    std::vector<uint32_t> alpha;
    // Each grey pixel repeats the source alpha in all three channels. For example, 0x80FFFFFF
    // gives 0x80 * 0x010101 = 0x808080, which becomes 0xFF808080.
    for (uint32_t pixel : pixels) alpha.push_back(0xFF000000u | (pixel >> 24) * 0x010101u);
    for (size_t i = 0; i < definition.imageOptions.size(); ++i) {
        const std::string name = dir_.file("effect/effdef" + std::to_string(i));
        ASSERT_TRUE(tools::writers::writePng(name + ".png", size, size, pixels));
        ASSERT_TRUE(tools::writers::writePng(name + "_a.png", size, size, alpha));
    }
    manager_.SetProp(pack_, "effect/effdef");
}

L3D_EFFECT_WORKROOT* EffectDrawTest::playInstance(const LMat& world) {
    // The data is loaded once per test and reused by later instances.
    if (!data_) data_ = loadData(oneRoot({{1000, L3DEffectEventEnd, {}}}));
    const float position[3] = {0, 0, 0}, rotation[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
    manager_.PlayAt(nullptr, nullptr, data_, 0, L3DEffectEndless, position, rotation, scale);
    // PlayAt puts the new instance at the head of the active list, which is where it is read from.
    L3D_EFFECT_WORKROOT* instance = manager_.active;
    // Both the instance and its root part take the placement, because sorting and drawing read the
    // root part's world.
    instance->world = world;
    instance->rootPart.world = world;
    return instance;
}

L3D_EFFECT_WORKPART* EffectDrawTest::addPart(L3D_EFFECT_WORKROOT* instance, int32_t image,
                                             int32_t model, const LMat& world) {
    L3D_EFFECT_WORKPART* work = manager_._AllocPart(instance, &instance->root->rootPart, 0);
    work->image = image;
    work->model = model;
    work->imageMode = L3DEffectImageHeld;
    work->world = world;
    // Opaque white colour, so the texture is drawn unchanged.
    for (float& channel : work->finalColour) channel = 1.0f;
    // Walks the nextDraw links to the tail, so parts are drawn in the order they were added and
    // previousDraw points back to the old tail.
    L3D_EFFECT_WORKPART** link = &instance->drawList;
    L3D_EFFECT_WORKPART* previous = nullptr;
    while (*link) {
        previous = *link;
        link = &previous->nextDraw;
    }
    *link = work;
    work->previousDraw = previous;
    return work;
}

std::vector<std::pair<uint32_t, uint32_t>> EffectDrawTest::recordedDraws() const {
    std::vector<std::pair<uint32_t, uint32_t>> draws;
    for (const RecordedCall& call : device_->device()->recorder().calls()) {
        if (call.method != "DrawIndexedPrimitiveUP") continue;
        // (type, min index, vertices, primitives, indices, format, vertex data, stride)
        unsigned type = 0, minIndex = 0, vertices = 0, primitives = 0;
        // Only the leading four fields are parsed. For "4, 0, 3, 1, ptr, 101, ptr, 56" the pair
        // kept is (3, 1).
        std::sscanf(call.arguments.c_str(), "%u, %u, %u, %u", &type, &minIndex, &vertices,
                    &primitives);
        draws.emplace_back(vertices, primitives);
    }
    return draws;
}

Frame EffectDrawTest::presentWith(void (*draw)(void*), void* context, uint32_t clearColour) {
    IDirect3DDevice9* d = device_->device();
    // Colour and depth are cleared to depth 1.0 before the scene.
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);
    d->BeginScene();
    draw(context);
    d->EndScene();
    // Cleared first so that a Present that stores nothing returns an empty frame instead of the
    // previous one.
    frame_ = {};
    EXPECT_TRUE(device_->Present());
    return frame_;
}

// Scales, then rotates about X, then about Y, then translates, with row vectors and the
// translation in row 3. For example, placement(2, 0, 90, 1, 0, 0) sends (1, 0, 0) to (2, 0, 0),
// then to about (0, 0, -2), and finally to (1, 0, -2).
LMat placement(float scale, float degreesX, float degreesY, float x, float y, float z) {
    constexpr float kRadians = 3.14159265f / 180.0f;
    const float ax = degreesX * kRadians, ay = degreesY * kRadians;
    LMat rx = LMat::Identity(), ry = LMat::Identity();
    rx.m[1][1] = std::cos(ax);
    rx.m[1][2] = std::sin(ax);
    rx.m[2][1] = -std::sin(ax);
    rx.m[2][2] = std::cos(ax);
    ry.m[0][0] = std::cos(ay);
    ry.m[0][2] = -std::sin(ay);
    ry.m[2][0] = std::sin(ay);
    ry.m[2][2] = std::cos(ay);
    LMat m;
    LMat::Scaling(m, scale, scale, scale);
    m = m * rx * ry;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

}  // namespace tessera::test
