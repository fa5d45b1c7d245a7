/*
 * Lock checks the pointer, flags and range, counts the lock and returns a pointer into the
 * buffer's own byte array; Unlock takes one lock back off the count; each GetDesc fills its
 * descriptor from the base's usage, pool and size and its own FVF code or index format.
 */
#include "platform/d3d9/resources/buffers.h"

namespace platform::d3d9 {

HRESULT BufferResource::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (flags & ~(D3DLOCK_READONLY | D3DLOCK_DISCARD)) return D3DERR_INVALIDCALL;
    // A size of 0 runs to the end from any offset; the 64-bit sum keeps offset + size from
    // wrapping, so offset 0xFFFFFFF0 with size 0x20 is refused.
    const std::uint64_t end = size == 0 ? bytes_.size() : std::uint64_t{offset} + size;
    if (offset > bytes_.size() || end > bytes_.size()) return D3DERR_INVALIDCALL;
    ++locks_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferResource::Unlock() {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::GetDesc(D3DVERTEXBUFFER_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage(), pool(), size(), fvf_};
    return D3D_OK;
}

HRESULT IDirect3DIndexBuffer9::GetDesc(D3DINDEXBUFFER_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_INDEXBUFFER, usage(), pool(), size()};
    return D3D_OK;
}

}  // namespace platform::d3d9
