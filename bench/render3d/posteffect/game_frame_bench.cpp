// gameFrame: the frame the action engine draws, at 640 x 480 and 1280 x 960 with 1, 2 and 4
// drawing threads (the median of five runs is the figure to read): the skinned test scene
// (2,000 skinned, textured, fogged, depth-tested triangles) and 500 playing effects into the
// post effect's scene texture, the bright bloom chain with its copy to the back buffer, and a
// screen of sprites (32 x 32, alpha blended, covering the screen once) over it. Each part is
// timed on its own ("mesh_ms", "effects_ms", "post_ms", "sprites_ms") and, in the same
// iteration, one full-screen copy pass ("copy_ms"); "ratio" is the frame over that copy and
// "post_ratio" the bloom with its final copy over the copy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/render3d/posteffect/posteffect_fixture.h"
#include "bench/support/bench_device.h"
#include "bench/support/ring_effects.h"
#include "effects/L3DEffectManager.h"
#include "engine/sprite/device_set.h"
#include "foundation/DFile.h"
#include "foundation/pack/pack_registry.h"
#include "framework/core/core.h"
#include "framework/sprite/sprite.h"
#include "platform/d3d9/api/direct3d9.h"
#include "render3d/L3DRenderer.h"
#include "render3d/scene/scene_module.h"
#include "tests/render3d/support/matrices.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform::d3d9;
using Clock = std::chrono::steady_clock;
using tessera::bench::seconds;

constexpr uint32_t kSpriteSide = 32;

// A program folder in a temporary directory: the effect files written there, the post
// effect's shaders reached through a link to the build's "sys".
class ProgramFolder {
public:
    ProgramFolder() {
        tessera::bench::writeRingEffectFiles(dir_);
        std::filesystem::create_directory_symlink(std::string(POSTEFFECT_PROGRAM_DIR) + "/sys",
                                                  dir_.file("sys"));
    }
    std::string programFile() const { return dir_.file("bench"); }

private:
    tessera::test::TempDir dir_;
};

// The sprite layer: one renderer whose sprites tile the screen with a translucent image.
class SpriteLayer {
public:
    SpriteLayer(L3DDevice& device, uint32_t width, uint32_t height) {
        pelInitialize();
        pelSpriteInitialize();
        sprite2CreateDeviceSet(&backend_, {&device, width, height, 1});
        context_ = pelSpriteCreateContext(&backend_);
        PEL_SPRITE_RENDERER* renderer = pelSpriteRendererCreate(context_, width, height, 1);
        image_ = pelSpriteImageCreateText(kSpriteSide, kSpriteSide, context_);
        if (!image_) return;
        const float colour[4] = {0.9f, 0.8f, 0.6f, 0.5f};
        backend_.imageFill(image_->handle, 0, 0, kSpriteSide, kSpriteSide, colour);
        PEL_SPRITE_RECT* rect =
            pelSpriteRectCreate(image_, {renderer, 0, 0, kSpriteSide, kSpriteSide, 0, 0});
        for (uint32_t y = 0; y < height; y += kSpriteSide)
            for (uint32_t x = 0; x < width; x += kSpriteSide) {
                PEL_SPRITE* sprite = pelSpriteCreate(renderer);
                pelSpriteSetRect(sprite, rect);
                sprite->x = static_cast<float>(x);
                sprite->y = static_cast<float>(y);
                sprite->blend = 2;  // alpha blended
                sprite->alpha = 0.5f;
            }
    }
    ~SpriteLayer() {
        pelSpriteDestroyContext(context_);
        sprite2DestroyDeviceSet(&backend_);
        pelSpriteFinalize();
    }
    SpriteLayer(const SpriteLayer&) = delete;
    SpriteLayer& operator=(const SpriteLayer&) = delete;

    bool ready() const { return image_ != nullptr; }
    void draw() {
        pelSpriteUpdate(context_);
        pelSpriteDraw(context_);
    }

private:
    PEL_SPRITE_BACKEND backend_{};
    PEL_SPRITE_CONTEXT* context_ = nullptr;
    PEL_SPRITE_IMAGE* image_ = nullptr;
};

// The frame's parts over one post effect bench.
class GameFrame {
public:
    GameFrame(uint32_t width, uint32_t height, unsigned threads)
        : bench_(folder_.programFile(), width, height, threads),
          mesh_(*bench_.device().device(), width, height),
          sprites_(bench_.device(), width, height) {
        const uint32_t pack = lfmRegistPack("");
        mirel::DFile archive;
        archive.Open(TESSERA_RENDERER_CSA, mirel::DFile::OpenRead);
        l3dRegisterSceneModule();
        renderer_.Create(mirel::rcptr<L3DDevice>::NonOwning(&bench_.device()), {}, archive);
        renderer_.SetViewProjection(LMat::Identity(), tessera::test::perspective43());
        tessera::bench::playRingEffects(renderer_, pack);
        tessera::bench::queueBloom(bench_.effect());
    }
    ~GameFrame() {
        renderer_.Release();
        lfmReleasePacks();
    }

    bool ready() const { return bench_.ready() && mesh_.ready() && sprites_.ready(); }
    PostEffect& effect() { return bench_.effect(); }
    L3DDevice& device() { return bench_.device(); }

    // The scene texture cleared and the skinned mesh drawn into it at `seconds`.
    bool drawMesh(float seconds) {
        effect().beginFrame();
        device().device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
        tessera::bench::CachedMeshStates states(device());
        return mesh_.drawMesh(seconds, states);
    }
    void drawEffects() {
        renderer_.effectManager->Task();
        renderer_.effectManager->Draw(0);
    }
    void drawSprites() { sprites_.draw(); }

private:
    ProgramFolder folder_;
    tessera::bench::PostEffectBench bench_;
    d3d9shot::SkinnedScene mesh_;
    SpriteLayer sprites_;
    L3DRenderer renderer_;
};

void gameFrame(benchmark::State& state) {
    const auto width = static_cast<uint32_t>(state.range(0));
    const auto height = width * 3 / 4;
    GameFrame frame(width, height, static_cast<unsigned>(state.range(1)));
    if (!frame.ready()) {
        state.SkipWithError("the frame's resources were refused");
        return;
    }
    PostEffect& effect = frame.effect();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const POSTEFFECT_RECT whole = {0.0f, 0.0f, w, h, 0.0f, 0.0f, w, h};
    double parts[5] = {};  // mesh, effects, post, sprites, copy
    float animation = 0.0f;
    for (auto _ : state) {
        Clock::time_point marks[6];
        marks[0] = Clock::now();
        if (!frame.drawMesh(animation)) state.SkipWithError("a draw failed");
        marks[1] = Clock::now();
        frame.drawEffects();
        marks[2] = Clock::now();
        effect.render();
        marks[3] = Clock::now();
        frame.drawSprites();
        marks[4] = Clock::now();
        PostEffect::setPassStates(frame.device());
        effect.passCopy(whole, effect.textureB(), effect.textureA());
        marks[5] = Clock::now();
        for (int i = 0; i < 5; ++i) parts[i] += seconds(marks[i + 1] - marks[i]);
        state.SetIterationTime(seconds(marks[4] - marks[0]));
        animation += 1.0f / 60.0f;
    }
    const double n = static_cast<double>(state.iterations());
    const char* names[5] = {"mesh_ms", "effects_ms", "post_ms", "sprites_ms", "copy_ms"};
    for (int i = 0; i < 5; ++i) state.counters[names[i]] = 1000.0 * parts[i] / n;
    state.counters["ratio"] = (parts[0] + parts[1] + parts[2] + parts[3]) / parts[4];
    state.counters["post_ratio"] = parts[2] / parts[4];
}

}  // namespace

BENCHMARK(gameFrame)
    ->ArgNames({"width", "threads"})
    ->ArgsProduct({{640, 1280}, {1, 2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
