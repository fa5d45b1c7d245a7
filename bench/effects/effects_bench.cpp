// 500 playing instances of an 8-part effect (a camera-facing disc with seven spinning quads
// around it), stepped by the effect task and drawn in immediate batches each frame into the
// software device at 640 x 480, against a plain loop that places the same number of quads
// (scale, rotation and translation of four corners, a colour packed) and draws them in one
// call per 65535 vertices with the same states. The ratio of the two is reported as a counter
// (target: within 3x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "bench/support/bench_device.h"
#include "bench/support/ring_effects.h"
#include "bench/support/time_against.h"
#include "effects/L3DEffectDraw.h"
#include "effects/L3DEffectManager.h"
#include "foundation/DApplication.h"
#include "foundation/DFile.h"
#include "foundation/pack/pack_registry.h"
#include "platform/d3d9/api/d3d9_enums.h"
#include "platform/os/module_path.h"
#include "render3d/L3DRenderer.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/maths/LQuat.h"
#include "render3d/scene/scene_module.h"
#include "tests/render3d/support/matrices.h"
#include "tests/support/temp_dir.h"

namespace {

using tessera::bench::kRingChildren;
using tessera::bench::kRingInstances;

constexpr uint32_t kQuads = kRingInstances * (kRingChildren + 1);
constexpr uint32_t kMaxBatchVertices = 65535 / 4 * 4;

// One quad of the plain loop: where it is, how it turns and its colour.
struct PlainQuad {
    float position[3];
    float scale;
    float angle;
    float spin;
    float colour[4];
};

class Scene {
public:
    Scene() {
        platform::os::overrideModuleFileName(dir_.file("tessera"));
        application_.Init(nullptr, 10);
        mirel::DApplication::SetCurrent(&application_);
        const uint32_t pack = lfmRegistPack("");
        tessera::bench::writeRingEffectFiles(dir_);

        tessera::bench::createBenchDevice(device_, 640, 480);
        mirel::DFile archive;
        archive.Open(TESSERA_RENDERER_CSA, mirel::DFile::OpenRead);
        l3dRegisterSceneModule();
        renderer_.Create(mirel::rcptr<L3DDevice>::NonOwning(&device_), {}, archive);
        renderer_.SetViewProjection(LMat::Identity(), tessera::test::perspective43());

        tessera::bench::playRingEffects(renderer_, pack);

        for (uint32_t q = 0; q < kQuads; ++q) {
            PlainQuad quad{};
            tessera::bench::ringInstancePosition(q / (kRingChildren + 1), quad.position);
            quad.position[0] += 0.01f * static_cast<float>(q % (kRingChildren + 1));
            quad.scale = 0.06f;
            quad.spin = 0.05f;
            quad.colour[0] = quad.colour[1] = quad.colour[2] = quad.colour[3] = 1.0f;
            plain_.push_back(quad);
        }
        plainVertices_.resize(4 * kQuads);
        for (uint32_t q = 0; q < kMaxBatchVertices / 4; ++q)
            for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
                plainIndices_.push_back(static_cast<uint16_t>(4 * q + k));
        plainKey_ = &renderer_.effectManager->images[0].keys[1];
    }
    ~Scene() {
        renderer_.Release();
        tessera::bench::releaseBenchDevice(device_);
        lfmReleasePacks();
        mirel::DApplication::SetCurrent(nullptr);
        platform::os::overrideModuleFileName(std::nullopt);
    }

    // Quads the effects' last batch held: every part of every instance when they share a key.
    uint32_t effectQuads() const {
        return static_cast<uint32_t>(renderer_.effectManager->batchVertices.Count()) / 4;
    }

    void effectFrame() {
        device_.device()->BeginScene();
        renderer_.effectManager->Task();
        renderer_.effectManager->Draw(0);
        device_.device()->EndScene();
    }

    // The same number of quads, each placed by its scale, turn and position and coloured, then
    // drawn with the effect batch's states.
    void plainFrame() {
        device_.device()->BeginScene();
        const LMat& view = renderer_.view;
        constexpr float kCornerX[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        constexpr float kCornerY[4] = {0.5f, -0.5f, 0.5f, -0.5f};
        for (uint32_t q = 0; q < kQuads; ++q) {
            PlainQuad& quad = plain_[q];
            quad.angle += quad.spin;
            LMat m;
            LMat::Scaling(m, quad.scale, quad.scale, quad.scale);
            LMat turn;
            LQuat::ToMatrix({0, 0, std::sin(quad.angle / 2), std::cos(quad.angle / 2)}, turn);
            LMat::Multiply(m, turn, m);
            m.m[3][0] = quad.position[0];
            m.m[3][1] = quad.position[1];
            m.m[3][2] = quad.position[2];
            LMat::Multiply(m, view, m);
            const uint32_t colour = l3dEffectPackColour(quad.colour);
            for (uint32_t k = 0; k < 4; ++k) {
                LVec p;
                LMat::TransformCoord({kCornerX[k], kCornerY[k], 0}, m, p);
                L3D_RENDERER_VERTEX& v = plainVertices_[4 * q + k];
                v = {};
                v.x = p.x;
                v.y = p.y;
                v.z = p.z;
                v.color = colour;
                v.u = kCornerX[k] + 0.5f;
                v.v = 0.5f - kCornerY[k];
            }
        }
        for (uint32_t first = 0; first < 4 * kQuads; first += kMaxBatchVertices) {
            const uint32_t count = std::min(kMaxBatchVertices, 4 * kQuads - first);
            L3DEffectManager::_DrawBatch(&renderer_, plainVertices_.data() + first, count,
                                         plainIndices_.data(), count / 4 * 6,
                                         const_cast<L3D_EFFECT_IMAGEKEY*>(plainKey_));
        }
        device_.device()->EndScene();
    }

private:
    tessera::test::TempDir dir_;
    mirel::DApplication application_;
    L3DDevice device_;
    L3DRenderer renderer_;
    std::vector<PlainQuad> plain_;
    std::vector<L3D_RENDERER_VERTEX> plainVertices_;
    std::vector<uint16_t> plainIndices_;
    const L3D_EFFECT_IMAGEKEY* plainKey_ = nullptr;
};

void EffectsAgainstPlainQuads(benchmark::State& state) {
    Scene scene;
    tessera::bench::timeAgainst(
        state, [&] { scene.effectFrame(); }, [&] { scene.plainFrame(); }, "plain_us");
    state.counters["quads"] = benchmark::Counter(scene.effectQuads());
}
BENCHMARK(EffectsAgainstPlainQuads)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
