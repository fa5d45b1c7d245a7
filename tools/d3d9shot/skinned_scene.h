#pragma once
// The demanding test scene of the software device, drawn the way the renderer and the post
// effects draw: a mesh of 2,000 triangles skinned in a vs_2_0 shader by four bones a vertex
// (indices in a D3DCOLOR, matrices reached through a0), textured, lit and fogged, depth
// tested; then a ps_2_0 post-effect chain: a 4x down-sample, two 8-tap blurs at a quarter of
// the size and a full-screen composite of the scene and the blur into the back buffer.
#include <vector>

#include "platform/d3d9/api/device.h"

namespace d3d9shot {

class SkinnedScene {
public:
    // Creates the mesh, texture, shaders and render targets for a width x height back buffer
    // (both multiples of 4); ready() tells whether the device took them all.
    SkinnedScene(platform::d3d9::IDirect3DDevice9& device, unsigned width, unsigned height);
    ~SkinnedScene();
    SkinnedScene(const SkinnedScene&) = delete;
    SkinnedScene& operator=(const SkinnedScene&) = delete;

    bool ready() const { return ready_; }

    // Draws the frame at animation time `seconds` into the back buffer (BeginScene to
    // EndScene); false when a call failed.
    bool render(float seconds);
    // The scene alone: the skinned mesh into the scene render target.
    bool renderMesh(float seconds);

    // Where the mesh pass sends its states. A caller that keeps its own view of the device's
    // states (the 3D library's state cache) takes them, so that its view stays true after the
    // pass; without one they go straight to the device.
    class MeshStates {
    public:
        virtual ~MeshStates() = default;
        virtual void renderState(platform::d3d9::D3DRENDERSTATETYPE state,
                                 platform::d3d9::DWORD value) = 0;
        virtual void samplerState(platform::d3d9::DWORD sampler,
                                  platform::d3d9::D3DSAMPLERSTATETYPE state,
                                  platform::d3d9::DWORD value) = 0;
        virtual void stageState(platform::d3d9::DWORD stage,
                                platform::d3d9::D3DTEXTURESTAGESTATETYPE state,
                                platform::d3d9::DWORD value) = 0;
        virtual void texture(platform::d3d9::DWORD stage,
                             platform::d3d9::IDirect3DBaseTexture9* texture) = 0;
        virtual void fvf(platform::d3d9::DWORD fvf) = 0;
        virtual void vertexShader(platform::d3d9::IDirect3DVertexShader9* shader) = 0;
        virtual void pixelShader(platform::d3d9::IDirect3DPixelShader9* shader) = 0;
        // Sends what was set before the draw.
        virtual void apply() = 0;
    };
    // The skinned mesh into the current render target, its depth tested against the current
    // depth buffer, with its states set through `states`; afterwards fog and the depth test are
    // off and no vertex shader is bound.
    bool drawMesh(float seconds, MeshStates& states);
    // The full-screen textured copy of the scene render target into the back buffer.
    bool copyToBackBuffer();

private:
    struct Target {
        platform::d3d9::IDirect3DTexture9* texture = nullptr;
        platform::d3d9::IDirect3DSurface9* surface = nullptr;
    };
    bool makeTarget(Target& target, unsigned width, unsigned height);
    bool fullScreenPass(platform::d3d9::IDirect3DSurface9* target, unsigned width, unsigned height);
    bool blurPass(const Target& source, const Target& destination, float stepX, float stepY);

    platform::d3d9::IDirect3DDevice9& device_;
    unsigned width_, height_;
    bool ready_ = false;
    std::vector<unsigned char> vertices_;
    std::vector<std::uint16_t> indices_;
    unsigned vertexCount_ = 0;
    platform::d3d9::IDirect3DTexture9* meshTexture_ = nullptr;
    platform::d3d9::IDirect3DVertexShader9* skinning_ = nullptr;
    platform::d3d9::IDirect3DPixelShader9* downSample_ = nullptr;
    platform::d3d9::IDirect3DPixelShader9* blur_ = nullptr;
    platform::d3d9::IDirect3DPixelShader9* composite_ = nullptr;
    platform::d3d9::IDirect3DSurface9* backBuffer_ = nullptr;
    Target scene_, quarter_, blurred_;
};

}  // namespace d3d9shot
