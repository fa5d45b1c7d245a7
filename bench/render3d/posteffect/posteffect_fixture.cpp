/*
 * Builds and tears down the post-effect benchmark environment: the module path override,
 * application, device, host and effect are set up in that order, and the destructor undoes them in
 * reverse.
 */
#include "bench/render3d/posteffect/posteffect_fixture.h"

#include "bench/support/bench_device.h"
#include "platform/d3d9/api/direct3d9.h"
#include "platform/os/module_path.h"

namespace tessera::bench {

PostEffectBench::PostEffectBench(const std::string& programFile, uint32_t width, uint32_t height,
                                 unsigned threads) {
    platform::os::overrideModuleFileName(programFile);
    application_.Init(nullptr, 10);
    mirel::DApplication::SetCurrent(&application_);
    createBenchDevice(device_, width, height, threads);
    host_.emplace(device_, width, height);
    // ready() reflects the effect's setup result alone.
    ready_ = effect_.setup(&*host_);
    device_.device()->BeginScene();
}

PostEffectBench::~PostEffectBench() {
    device_.device()->EndScene();
    effect_.release();
    releaseBenchDevice(device_);
    mirel::DApplication::SetCurrent(nullptr);
    // The override is cleared last, after the device and effect that may have read it are
    // released.
    platform::os::overrideModuleFileName(std::nullopt);
}

void queueBloom(PostEffect& effect) {
    effect.addBrightRequest({0.6f, {{0, 0.6f}, {2, 0.5f}, {4, 0.5f}, {6, 0.5f}}});
}

}  // namespace tessera::bench
