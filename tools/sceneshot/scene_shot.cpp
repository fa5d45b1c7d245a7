/*
 * Sets up, steps and tears down everything SceneShot needs, all held in State: a software Direct3D
 * whose memory presenter copies each presented frame into State::presented, the device, a
 * directory pack registered as the override, the renderer created under a fixed seed, the optional
 * effect definition, the model instance with its animation and optional effect, and a left-handed
 * camera built from the options. next() advances and draws one frame and returns what Present
 * delivered through that callback. A model given without a folder is first moved into a folder
 * named after its directory.
 */
#include "tools/sceneshot/scene_shot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "effects/L3DEffectManager.h"
#include "foundation/pack/pack_registry.h"
#include "model3d/L3DAnimInstance.h"
#include "model3d/L3DObjectData.h"
#include "model3d/L3DObjectInstance.h"
#include "model3d/L3DPartInstance.h"
#include "platform/d3d9/api/adapter_profile.h"
#include "platform/d3d9/api/direct3d9.h"
#include "platform/d3d9/present/memory_presenter.h"
#include "render3d/L3DRenderer.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/device/adapters.h"
#include "render3d/device/window_client_size.h"
#include "render3d/scene/model_instances.h"
#include "render3d/scene/scene_module.h"
#include "tools/console/directory_pack.h"

using namespace platform::d3d9;
using mirel::rcptr;

namespace sceneshot {

namespace {

// The seed Create reads in place of the calendar clock.
uint32_t fixedSeed = 0;
// Installed as L3DRenderer::timeSource only around the renderer's Create, so that call reads
// options.seed; the previous source is restored right after.
uint32_t seedSource() { return fixedSeed; }

struct Vec {
    float x, y, z;
};
Vec sub(const float a[3], const float b[3]) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back as (0, 0, 1) instead of dividing by zero, so an eye equal to the target
// looks along +z.
Vec normalised(Vec v) {
    const float length = std::sqrt(dot(v, v));
    return length > 0.0f ? Vec{v.x / length, v.y / length, v.z / length} : Vec{0, 0, 1};
}

// A left-handed view from the eye toward the target, y up.
LMat lookAt(const float eye[3], const float target[3]) {
    const Vec z = normalised(sub(target, eye));
    // Looking straight along y makes this cross product zero, so x falls back to (0, 0, 1): eye
    // (0,0,0) and target (0,5,0) give z (0,1,0), x (0,0,1) and y (1,0,0).
    Vec x = normalised(cross({0, 1, 0}, z));
    const Vec y = cross(z, x);
    const Vec e{eye[0], eye[1], eye[2]};
    LMat m = LMat::Identity();
    const Vec axes[3] = {x, y, z};
    // Axes go in columns with -axis.eye in the bottom row: the default eye (0,1,-5) and target
    // (0,1,0) give x (1,0,0), y (0,1,0), z (0,0,1) and translation (0,-1,5), which takes the eye
    // to the origin.
    for (int c = 0; c < 3; ++c) {
        m.m[0][c] = axes[c].x;
        m.m[1][c] = axes[c].y;
        m.m[2][c] = axes[c].z;
        m.m[3][c] = -dot(axes[c], e);
    }
    return m;
}

// A left-handed perspective projection, depth 0 at `near` and 1 at `far`.
LMat perspective(float fovDegrees, float aspect, float near, float far) {
    // fov x pi / 360 is half the angle in radians: 60 degrees gives tan 30 degrees, about 0.577,
    // so yScale is about 1.732.
    const float yScale = 1.0f / std::tan(fovDegrees * 3.14159265f / 360.0f);
    LMat m{};
    m.m[0][0] = yScale / aspect;
    m.m[1][1] = yScale;
    // With w = z from m[2][3], depth is (z - near) x far / ((far - near) x z): 0 at near and 1 at
    // far; near 0.1 and far 100 give 1.001 here and -0.1001 below.
    m.m[2][2] = far / (far - near);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -near * far / (far - near);
    return m;
}

// The renderer names a model's resources (its effect data, its textures) after the model's
// folder inside the pack, and has no name for a model at the top of the data directory: such a
// model is played from the directory's parent, inside a folder named after the directory.
Options placedInFolder(Options options) {
    if (options.model.find_first_of("/\\") != std::string::npos) return options;
    std::filesystem::path directory =
        std::filesystem::absolute(options.directory).lexically_normal();
    // A trailing separator leaves an empty filename, so the parent is taken: "/x/data/" becomes
    // "/x/data".
    if (!directory.has_filename()) directory = directory.parent_path();
    const std::string folder = directory.filename().string();
    if (folder.empty()) return options;  // the file system's root: the renderer reports it
    options.directory = directory.parent_path().string();
    // Directory /x/data with model red becomes directory /x with model data/red, and the
    // definition gets the same folder prefix.
    options.model = folder + "/" + options.model;
    if (!options.definition.empty()) options.definition = folder + "/" + options.definition;
    return options;
}

}  // namespace

struct SceneShot::State {
    Options options;
    Frame presented;
    std::unique_ptr<L3DDevice> device;
    rcptr<tools::console::DirectoryPack> pack;
    std::unique_ptr<L3DRenderer> renderer;
    rcptr<L3DObjectData> model;
    rcptr<L3DObjectInstance> instance;
    rcptr<L3DAnimInstance> anim;
    std::vector<L3DPartDraw*> parts;
};

SceneShot::SceneShot(const Options& given, mirel::DFile& shaders)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = placedInFolder(given);
    const Options& options = s.options;
    l3dSetClientSizeQuery(
        [width = options.width, height = options.height](HWND, uint32_t& w, uint32_t& h) {
            w = width;
            h = height;
            return true;
        });
    Direct3DConfig config;
    config.adapters = {softwareAdapterProfile()};
    config.rasterThreads = 1;
    // Each presented frame replaces s.presented; rows are read pitch bytes apart but only width
    // pixels of each are kept, so any padding at a row's end is dropped.
    config.makePresenter = [&s](HWND) {
        return std::make_unique<MemoryPresenter>([&s](const PresentedFrame& f) {
            s.presented = {f.width, f.height, {}};
            for (UINT y = 0; y < f.height; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    reinterpret_cast<const uint8_t*>(f.pixels) + y * f.pitch);
                s.presented.argb.insert(s.presented.argb.end(), row, row + f.width);
            }
        });
    };
    auto* direct3d = new IDirect3D9(std::move(config));
    l3dInit(direct3d);
    direct3d->Release();
    s.device = std::make_unique<L3DDevice>();
    // The size query above ignores the handle it is given and reports the options' width and
    // height for it.
    s.device->Create(0, reinterpret_cast<HWND>(0x1000), 0, 0, 0, 0,
                     L3DDevice::OptionPreferWindow | L3DDevice::OptionCheckMipmap);

    s.pack.Create();
    s.pack->SetDirectory(options.directory);
    lfmRegistOverride(s.pack);
    const uint32_t pack = lfmRegistPack("");

    fixedSeed = options.seed;
    const L3DRenderer::TimeSource savedTime = L3DRenderer::timeSource;
    L3DRenderer::timeSource = seedSource;
    s.renderer = std::make_unique<L3DRenderer>();
    l3dRegisterSceneModule();
    s.renderer->Create(rcptr<L3DDevice>::NonOwning(s.device.get()), {}, shaders);
    L3DRenderer::timeSource = savedTime;
    L3DEffectManager& effects = *s.renderer->effectManager;
    if (!options.definition.empty()) effects.SetProp(pack, options.definition.c_str());

    // The same path and pack also name the instance's resources; the file is closed as soon as
    // Load has read it.
    const std::string path = options.model + ".dgo";
    mirel::DFile file;
    lfmOpenPackData(pack, file, path.c_str());
    s.model.Create();
    s.model->Load(file);
    file.Close();
    s.instance = l3dCreateModelInstance(*s.renderer, s.model, path.c_str(), pack);
    if (!options.animation.empty()) {
        s.anim = s.instance->CreateAnim(options.animation.c_str());
        s.instance->SetCurrentAnim(s.anim, 1);
    }
    if (options.playRoot >= 0) {
        const float origin[3] = {0, 0, 0}, turn[4] = {0, 0, 0, 1}, unit[3] = {1, 1, 1};
        // The effect data is found by the instance's resource name and played endlessly at the
        // origin with turn (0, 0, 0, 1) and scale 1.
        effects.PlayAt(nullptr, nullptr, effects.FindData(s.instance->context.resource),
                       static_cast<uint32_t>(options.playRoot), L3DEffectEndless, origin, turn,
                       unit);
    }
    // Part draws are collected once here and reused for every frame in next().
    s.parts = l3dPartDraws(*s.instance);

    // Aspect is width over height, 4/3 for the default 160x120; depth spans 0.1 to 100.
    s.renderer->SetViewProjection(
        lookAt(options.eye, options.target),
        perspective(options.fovDegrees,
                    static_cast<float>(options.width) / static_cast<float>(options.height), 0.1f,
                    100.0f));
    s.renderer->SetLightDir(options.light);
}

SceneShot::~SceneShot() {
    State& s = *state_;
    // Teardown runs in reverse of setup: animation, instance, renderer, model and device go before
    // the pack override is cleared and the runtime shut down, and the size query is removed last.
    s.anim.Reset();
    s.instance.Reset();
    s.renderer.reset();
    s.model.Reset();
    s.device.reset();
    lfmRegistOverride({});
    lfmReleasePacks();
    l3dTerm();
    l3dReleaseDirect3D();
    l3dSetClientSizeQuery(nullptr);
}

Frame SceneShot::next() {
    State& s = *state_;
    // The animation and the effect task each step once before drawing, so even the first frame
    // returned is one step in.
    s.instance->ForwardAnimFrame();
    s.renderer->effectManager->Task();
    IDirect3DDevice9* d = s.device->device();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, s.options.background, 1.0f, 0);
    d->BeginScene();
    const float white[4] = {1, 1, 1, 1};
    s.renderer->DrawObjectInstance(s.parts, white, white, 0);
    s.renderer->effectManager->Draw(0);
    s.renderer->DrawZsd();
    d->EndScene();
    // Emptied before Present, so a Present that never reaches the callback returns an empty frame
    // rather than the previous one.
    s.presented = {};
    s.device->Present();
    return s.presented;
}

bool parseVector(const std::string& text, float out[3]) {
    char tail = 0;
    // The %c catches trailing text: "1,2,3x" converts four items and fails, "1,2" converts two and
    // fails; out may be partly written either way.
    return std::sscanf(text.c_str(), "%f,%f,%f%c", &out[0], &out[1], &out[2], &tail) == 3;
}

}  // namespace sceneshot
