#pragma once
// The software device the drawing benchmarks measure on, and the skinned test scene drawn on it
// through the 3D library's state cache.
#include <cstdint>

#include "render3d/device/L3DDevice.h"
#include "tools/d3d9shot/skinned_scene.h"

namespace tessera::bench {

// Starts the 3D library on a software Direct3D 9 with `threads` drawing threads (one unless
// asked: ratios compare work, not the scheduling of a shared machine) and creates `device` as
// a window device whose client area is width x height.
void createBenchDevice(L3DDevice& device, uint32_t width, uint32_t height, unsigned threads = 1);
// Releases what createBenchDevice made: the device's resources, the 3D library, Direct3D and
// the client-size query.
void releaseBenchDevice(L3DDevice& device);

// The skinned scene's mesh pass with its states set through the device's state cache, so that
// the library's later draws (effects, post passes, sprites) find the cache true.
class CachedMeshStates final : public d3d9shot::SkinnedScene::MeshStates {
public:
    explicit CachedMeshStates(L3DDevice& device) : device_(device) {}
    void renderState(platform::d3d9::D3DRENDERSTATETYPE state,
                     platform::d3d9::DWORD value) override;
    void samplerState(platform::d3d9::DWORD sampler, platform::d3d9::D3DSAMPLERSTATETYPE state,
                      platform::d3d9::DWORD value) override;
    void stageState(platform::d3d9::DWORD stage, platform::d3d9::D3DTEXTURESTAGESTATETYPE state,
                    platform::d3d9::DWORD value) override;
    void texture(platform::d3d9::DWORD stage,
                 platform::d3d9::IDirect3DBaseTexture9* texture) override;
    void fvf(platform::d3d9::DWORD fvf) override;
    void vertexShader(platform::d3d9::IDirect3DVertexShader9* shader) override;
    void pixelShader(platform::d3d9::IDirect3DPixelShader9* shader) override;
    void apply() override;

private:
    L3DDevice& device_;
};

}  // namespace tessera::bench
