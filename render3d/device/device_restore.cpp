/*
 * Brings the device back after loss or a mode change, and controls where drawing lands. Restore
 * checks the cooperative level, drops every default-pool object and bound resource, and resets the
 * device with windowed or full-screen parameters. It then rebuilds surfaces, textures, states and
 * buffers in that order. The back buffer, its depth surface and a pool of per-size depth surfaces
 * for render textures are kept as members. SetRenderTarget switches between them and keeps
 * renderTarget_ and currentDepth_ equal to what is bound, so repeated switches are skipped.
 */
#include "platform/d3d9/api/direct3d9.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/device/adapters.h"
#include "render3d/device/format_table.h"
#include "render3d/device/window_client_size.h"

using namespace platform::d3d9;
using mirel::rcptr;

// Releases first, so a repeat call never leaks. After Reset, render target 0 is the back buffer;
// renderTarget_ and backBuffer_ are released separately in _ReleaseDefaultPool, so renderTarget_
// is taken through addRef.
bool L3DDevice::_AcquireSurfaces() {
    _ReleaseDefaultPool();
    if (device_->GetRenderTarget(0, &backBuffer_) != D3D_OK) return false;
    renderTarget_ = addRef(backBuffer_);
    renderTargetWidth_ = backBuffer_->desc().Width;
    renderTargetHeight_ = backBuffer_->desc().Height;
    // currentDepth_ borrows autoDepth_ without a reference of its own; _ReleaseDefaultPool only
    // clears it.
    if (device_->GetDepthStencilSurface(&autoDepth_) != D3D_OK) return false;
    currentDepth_ = autoDepth_;
    bool complete = true;
    // Each pooled depth surface is recreated at its recorded size. A failure leaves that entry
    // null, the loop carries on, and false makes Restore report the device as still lost.
    for (auto it = depthSurfaces_._GetFirstNode(); it != depthSurfaces_._GetEndNode();
         it = it.Next()) {
        _L3DDEV_DEPTH_SURFACE* entry = it.GetRef().Get();
        entry->surface = _CreateDepthSurface(entry->width, entry->height);
        if (!entry->surface) complete = false;
    }
    return complete;
}

void L3DDevice::_ReleaseDefaultPool() {
    // Only references are dropped. Pooled entries stay in the list with null surfaces, so
    // _AcquireSurfaces knows which sizes to rebuild.
    releaseRef(backBuffer_);
    releaseRef(renderTarget_);
    releaseRef(autoDepth_);
    currentDepth_ = nullptr;
    for (auto it = depthSurfaces_._GetFirstNode(); it != depthSurfaces_._GetEndNode();
         it = it.Next())
        releaseRef(it.GetRef()->surface);
}

// Pooled depth surfaces pair only with render textures, which are never multisampled, and a
// depth surface must match its render target's multisampling: so they are made without it.
IDirect3DSurface9* L3DDevice::_CreateDepthSurface(uint32_t width, uint32_t height) {
    // The format follows the auto depth-stencil format of the current parameters, and discard is
    // TRUE. Returns null on failure.
    IDirect3DSurface9* surface = nullptr;
    if (device_->CreateDepthStencilSurface(
            width, height, currentParameters().AutoDepthStencilFormat, D3DMULTISAMPLE_NONE, 0, TRUE,
            &surface, nullptr) != D3D_OK)
        return nullptr;
    return surface;
}

void L3DDevice::_UnbindAll() {
    // Textures are cleared through the cache and flushed, so cache and device agree that no stage
    // holds one.
    for (uint32_t stage = 0; stage < StageCount; ++stage) SetStateTexture(stage, nullptr);
    ApplyStates();
    if (vertexShader_) {
        device_->SetVertexShader(nullptr);
        vertexShader_ = nullptr;
        // Forces appliedFvf_ to differ from wantedFvf_ (wanted 0 gives 1, anything else gives 0),
        // so the next ApplyStates sends SetFVF again.
        appliedFvf_ = wantedFvf_ == 0 ? 1 : 0;
    }
    if (pixelShader_) {
        device_->SetPixelShader(nullptr);
        pixelShader_ = nullptr;
    }
    if (streamSource_) {
        device_->SetStreamSource(0, nullptr, 0, 0);
        streamSource_ = nullptr;
    }
    if (indices_) {
        device_->SetIndices(nullptr);
        indices_ = nullptr;
    }
    // Managed resources are dropped from video memory; the device reloads them when they are next
    // used.
    device_->EvictManagedResources();
}

// A true window asks for windowed mode and false asks for full screen. Returns true when the
// device is usable; otherwise lost_ is set.
bool L3DDevice::Restore(bool window) {
    if (!device_) {
        lost_ = 1;
        return false;
    }
    lost_ = 0;
    uint32_t width = 1, height = 1;
    D3DDISPLAYMODE mode{};
    HRESULT state;
    if (window) {
        l3dGetClientSize(window_, width, height);
        if (l3dDirect3D()->GetAdapterDisplayMode(adapterOrdinal(), &mode) != D3D_OK) {
            lost_ = 1;
            return false;
        }
        state = device_->TestCooperativeLevel();
        // Nothing needs doing only when the client size, desktop format and windowed mode all
        // match the last reset and the device is not lost.
        const bool unchanged = width == windowParameters_.BackBufferWidth &&
                               height == windowParameters_.BackBufferHeight &&
                               mode.Format == windowDisplay_ && windowed_;
        if (unchanged && state == D3D_OK) return true;
        // D3DERR_DEVICENOTRESET means Reset can be tried now. Any other failure, such as a device
        // still lost, has to wait for a later call.
        if (state != D3D_OK && state != D3DERR_DEVICENOTRESET) {
            lost_ = 1;
            return false;
        }
    } else {
        state = device_->TestCooperativeLevel();
        if (!windowed_ && state == D3D_OK) return true;
        if (state != D3D_OK && state != D3DERR_DEVICENOTRESET) {
            lost_ = 1;
            return false;
        }
    }

    // All default-pool objects and render textures must be released before Reset can succeed.
    _UnbindAll();
    _ReleaseDefaultPool();
    _ReleaseRenderTextures();
    bool reset = false;
    // A windowed request without FlagWindow falls through to full screen when FlagFullScreen is
    // set.
    if (window && (flags_ & FlagWindow)) {
        D3DPRESENT_PARAMETERS pp = windowParameters_;
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        // The back buffer takes the client size (an 800x600 client gives an 800x600 back buffer)
        // and a format suited to the desktop format. windowParameters_ changes only if Reset
        // succeeds.
        if (l3dFindBackBufferFormat(adapter_, mode.Format, pp.BackBufferFormat) &&
            device_->Reset(&pp) == D3D_OK) {
            windowDisplay_ = mode.Format;
            windowParameters_ = pp;
            windowed_ = 1;
            reset = true;
        }
    } else if (flags_ & FlagFullScreen) {
        D3DPRESENT_PARAMETERS pp = fullScreenParameters_;
        if (device_->Reset(&pp) == D3D_OK) {
            windowed_ = 0;
            reset = true;
        }
    }
    // Present waits only in full screen with FlagDefaultInterval. This is worked out even when
    // Reset failed, from whatever windowed_ holds.
    if (!windowed_ && (flags_ & FlagDefaultInterval))
        flags_ |= FlagPresentWaits;
    else
        flags_ &= ~FlagPresentWaits;
    if (!reset) {
        lost_ = 1;
        return false;
    }
    // Reset clears device bindings, so the cached bindings are cleared again to match.
    _UnbindAll();
    if (!_AcquireSurfaces()) {
        lost_ = 1;
        return false;
    }
    // Surfaces come first, then render textures. After that every cached state is pushed to the
    // device, then vertex and index buffers are restored.
    _RestoreTextures();
    _InitStates();
    _RestoreVBuffers();
    _RestoreIBuffers();
    return true;
}

// Restores into whichever mode is current.
bool L3DDevice::RestoreIfNeeded() { return Restore(windowed_ != 0); }

bool L3DDevice::Present() {
    // While lost_ is set nothing is presented and false is returned; Restore has to succeed first.
    if (!device_ || lost_) return false;
    return device_->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
}

// With no texture, drawing returns to the back buffer and its auto depth surface.
bool L3DDevice::SetRenderTarget(bool useDepth, rcptr<L3DTexture> texture) {
    if (!device_) return false;
    IDirect3DSurface9* colour = backBuffer_;
    IDirect3DSurface9* depth = autoDepth_;
    IDirect3DSurface9* level = nullptr;
    if (texture) {
        // A render texture whose Direct3D texture is missing (after a failed restore) cannot
        // be drawn into.
        if (texture->kind != L3DTexture::KindRender || !texture->texture) return false;
        // Choosing a texture as the target clears its contentsLost mark.
        if (texture->texture->GetSurfaceLevel(0, &level) != D3D_OK) return false;
        texture->contentsLost = 0;
        colour = level;
        // Without useDepth no depth surface is bound to a render texture.
        depth = nullptr;
        if (useDepth) {
            _L3DDEV_DEPTH_SURFACE* pooled = nullptr;
            // Depth surfaces are shared by exact size: two 256x256 render textures use one pooled
            // surface, and a new size appends an entry.
            for (auto it = depthSurfaces_._GetFirstNode(); it != depthSurfaces_._GetEndNode();
                 it = it.Next()) {
                _L3DDEV_DEPTH_SURFACE* entry = it.GetRef().Get();
                if (entry->width == texture->width && entry->height == texture->height) {
                    pooled = entry;
                    break;
                }
            }
            if (!pooled) {
                IDirect3DSurface9* surface = _CreateDepthSurface(texture->width, texture->height);
                if (!surface) {
                    releaseRef(level);
                    return false;
                }
                rcptr<_L3DDEV_DEPTH_SURFACE> entry;
                entry.Create();
                *entry = {surface, texture->width, texture->height};
                depthSurfaces_.AddTail(entry);
                pooled = entry.Get();
            }
            depth = pooled->surface;
        }
    }
    // The stored size is updated before SetViewportFull, so the viewport covers the whole new
    // target. A null colour stores 0, which is then treated as 1.
    if (colour != renderTarget_) {
        device_->SetRenderTarget(0, colour);
        replaceRef(renderTarget_, colour);
        renderTargetWidth_ = colour ? colour->desc().Width : 0;
        renderTargetHeight_ = colour ? colour->desc().Height : 0;
        SetViewportFull();
    }
    if (depth != currentDepth_) {
        device_->SetDepthStencilSurface(depth);
        currentDepth_ = depth;
    }
    // The reference that GetSurfaceLevel added to level is dropped on every path that obtained
    // one.
    releaseRef(level);
    return true;
}

void L3DDevice::SetViewportFull() {
    // A zero size is treated as 1.
    SetViewportSize(renderTargetWidth_ ? renderTargetWidth_ : 1,
                    renderTargetHeight_ ? renderTargetHeight_ : 1);
}

void L3DDevice::SetViewportSize(uint32_t width, uint32_t height) {
    // The requested size is clamped to the target, at least 1 each way: a 640x480 target asked for
    // 800x600 gives 640x480.
    const D3DVIEWPORT9 viewport{0,
                                0,
                                std::min(std::max<uint32_t>(renderTargetWidth_, 1), width),
                                std::min(std::max<uint32_t>(renderTargetHeight_, 1), height),
                                0.0f,
                                1.0f};
    device_->SetViewport(&viewport);
}

void L3DDevice::WaitVBlank() {
    // Without scanline reading there is nothing to poll, so the call returns at once.
    if (!device_ || !(caps_.Caps & D3DCAPS_READ_SCANLINE)) return;
    D3DRASTER_STATUS status{};
    // Waits out any vertical blank in progress, then waits until the next one starts, so the call
    // returns at the start of a fresh blank. A failing GetRasterStatus ends either loop.
    while (device_->GetRasterStatus(0, &status) == D3D_OK && status.InVBlank) {
    }
    while (device_->GetRasterStatus(0, &status) == D3D_OK && !status.InVBlank) {
    }
}
