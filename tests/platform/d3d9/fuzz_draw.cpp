// Fuzz target: draws arbitrary vertex and index data with arbitrary states through every draw
// call. A bad draw must be refused or drawn inside the target, never read or write outside.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/api/device.h"
#include "platform/d3d9/api/direct3d9.h"
#include "tools/d3d9shot/present_parameters.h"

using namespace platform::d3d9;

namespace {

// The first input byte picks one of these six vertex formats.
const DWORD kFormats[] = {0x244,
                          0x842,
                          0x815E,
                          0x835E,
                          D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
                          D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1};

// Once the input is used up, byte() returns 0, so a short input still drives every later choice,
// with zeros.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

// Reads 17 bytes in a fixed order and brings each into a range by modulo: byte 7 gives a cull mode
// of 1 + 7 % 3 = 2.
void applyStates(IDirect3DDevice9& device, Input& in) {
    device.SetRenderState(D3DRS_CULLMODE, 1 + in.byte() % 3);
    device.SetRenderState(D3DRS_ZENABLE, in.byte() % 2);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, in.byte() % 2);
    device.SetRenderState(D3DRS_SRCBLEND, 1 + in.byte() % 11);
    device.SetRenderState(D3DRS_DESTBLEND, 1 + in.byte() % 11);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, in.byte() % 2);
    device.SetRenderState(D3DRS_ALPHAFUNC, 1 + in.byte() % 8);
    device.SetRenderState(D3DRS_FOGENABLE, in.byte() % 2);
    device.SetTextureStageState(0, D3DTSS_COLOROP, 1 + in.byte() % 8);
    device.SetTextureStageState(1, D3DTSS_COLOROP, 1 + in.byte() % 8);
    device.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, in.byte() % 10);
    device.SetSamplerState(0, D3DSAMP_ADDRESSU, 1 + in.byte() % 5);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, in.byte() % 4);
    device.SetSamplerState(0, D3DSAMP_MIPFILTER, in.byte() % 3);
    // Elements of a braced list are evaluated left to right, so the x byte is read before the y
    // byte; a 16 by 16 viewport at 0 to 15 stays inside the 32 by 32 target.
    D3DVIEWPORT9 vp{
        static_cast<DWORD>(in.byte() % 16), static_cast<DWORD>(in.byte() % 16), 16, 16, 0.0f, 1.0f};
    device.SetViewport(&vp);
    // Lighting is on for a quarter of the byte values.
    device.SetRenderState(D3DRS_LIGHTING, in.byte() % 4 == 3);
}

// One device (and its Direct3D) for the process, made with one raster thread (no workers to
// start), whose Reset gives every input a fresh swap chain and default states.
IDirect3DDevice9* resetDevice() {
    // The statics are made on the first input only and kept for the process.
    static D3DPRESENT_PARAMETERS pp =
        d3d9shot::windowedParameters({.width = 32, .height = 32, .format = D3DFMT_A8R8G8B8});
    static IDirect3D9* d3d = [] {
        Direct3DConfig config;
        config.adapters.push_back(softwareAdapterProfile());
        config.rasterThreads = 1;
        return new IDirect3D9(std::move(config));
    }();
    static IDirect3DDevice9* device = [] {
        IDirect3DDevice9* created = nullptr;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                          &created);
        return created;
    }();
    // A failed Reset stops the process at once, so the fuzzer reports it rather than drawing on
    // stale state.
    if (device->Reset(&pp) != D3D_OK) __builtin_trap();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IDirect3DDevice9* device = resetDevice();
    IDirect3DTexture9* texture = nullptr;
    // Zero levels asks for a full mip chain on the 4 by 4 texture.
    device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    device->SetTexture(0, texture);

    Input in{data, size};
    const DWORD fvf = kFormats[in.byte() % (sizeof kFormats / sizeof kFormats[0])];
    // Types 1 to 6 cover every primitive type from point list to triangle fan.
    const auto type = static_cast<D3DPRIMITIVETYPE>(1 + in.byte() % 6);
    const UINT primitives = in.byte() % 32;
    const UINT minIndex = in.byte() % 8;
    const UINT vertexCount = in.byte() % 40;
    // The base vertex is the byte read as signed, from -128 to 127.
    const INT baseVertex = static_cast<std::int8_t>(in.byte());
    applyStates(*device, in);
    device->SetFVF(fvf);
    const UINT stride = describeFvf(fvf).stride;

    // Each 16-bit index is made of two of these bytes, so a nonzero high byte gives an index of at
    // least 256, past the 100 vertices.
    std::vector<std::uint8_t> indices(2 * 100, 0);
    for (auto& b : indices) b = in.byte() % 48;  // indices mostly small, some out of range
    // Vertex bytes come from the input until it runs out, and the rest stay zero.
    std::vector<std::uint8_t> vertices(static_cast<std::size_t>(stride) * 100, 0);
    for (std::size_t i = 0; i < vertices.size() && in.at < size; ++i) vertices[i] = in.byte();

    device->BeginScene();
    if (primitives <= 32) device->DrawPrimitiveUP(type, primitives, vertices.data(), stride);
    device->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitives, indices.data(),
                                   D3DFMT_INDEX16, vertices.data(), stride);

    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // The vertex buffer holds the first 24 vertices and the index buffer 64 bytes, that is 32
    // indices.
    device->CreateVertexBuffer(stride * 24, 0x8, fvf, D3DPOOL_MANAGED, &vb, nullptr);
    device->CreateIndexBuffer(64, 0x8, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices.data(), stride * 24);
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), 64);
    ib->Unlock();
    // The stream offset of 0 to 63 bytes need not be a multiple of the stride.
    device->SetStreamSource(0, vb, in.byte() % 64, stride);
    device->SetIndices(ib);
    // Start indices of 0 to 39 meet 32 stored indices, so some draws ask for indices past the
    // buffer.
    device->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, in.byte() % 40,
                                 primitives);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);

    // The buffers and texture are released on each input, while the device lives on for the next.
    vb->Release();
    ib->Release();
    texture->Release();
    return 0;
}
