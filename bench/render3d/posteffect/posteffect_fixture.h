#pragma once
// What the post-effect benchmarks draw on: the library, a window device of the size with its
// drawing threads and a PostEffect set up over it with the shaders of "sys/posteffect/" found
// beside the program file. The scene stays begun from construction to destruction.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/DApplication.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/posteffect/PostEffect.h"

namespace tessera::bench {

// A steady-clock interval in seconds, for the figures the benchmarks report.
inline double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class PostEffectBench {
public:
    // `programFile` is where the program claims to live; its folder holds "sys/posteffect/".
    PostEffectBench(const std::string& programFile, uint32_t width, uint32_t height,
                    unsigned threads);
    ~PostEffectBench();
    PostEffectBench(const PostEffectBench&) = delete;
    PostEffectBench& operator=(const PostEffectBench&) = delete;

    bool ready() const { return ready_; }
    PostEffect& effect() { return effect_; }
    L3DDevice& device() { return device_; }

private:
    class Host : public PostEffectHost {
    public:
        Host(L3DDevice& device, uint32_t width, uint32_t height)
            : device_(device), mode_{width, height, false} {}
        L3DDevice& device() override { return device_; }
        PostEffectMode mode() const override { return mode_; }
        mirel::rcptr<L3DTexture> loadTexture(const char16_t*) override { return {}; }
        const L3DRenderer* renderer() const override { return nullptr; }
        mirel::rcptr<L3DObjectData> loadModel(const char16_t*, const char16_t*) override {
            return {};
        }

    private:
        L3DDevice& device_;
        PostEffectMode mode_;
    };

    mirel::DApplication application_;
    L3DDevice device_;
    std::optional<Host> host_;
    PostEffect effect_;
    bool ready_ = false;
};

// Queues the bright bloom the benchmarks measure (kind 1 over four blur levels).
void queueBloom(PostEffect& effect);

}  // namespace tessera::bench
