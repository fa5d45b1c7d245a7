// IDirect3DDevice9: creation of textures, buffers and shaders.
#include <algorithm>
#include <optional>
#include <span>

#include "platform/d3d9/api/device.h"
#include "platform/d3d9/resources/format_info.h"
#include "platform/d3d9/shader/shader_decoder.h"

namespace platform::d3d9 {
namespace {

// Upper bound on the byte length of vertex and index buffers: 64 << 20 = 67,108,864 bytes. A
// longer length is refused as an invalid call before anything is allocated.
constexpr UINT kMaxBufferBytes = 64u << 20;

// Only these formats have texture storage: the two 32-bit colour formats and the block-compressed
// ones. CreateTexture reports any other format as not available, even when the adapter profile
// lists it.
bool textureFormatStored(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || isBlockCompressed(format);
}

// True when some profile entry has the same resource type and format and its usage bits include
// every requested bit. A request with usage 0 therefore matches any entry of that type and format.
bool profileAllows(const AdapterProfile& profile, D3DRESOURCETYPE type, D3DFORMAT format,
                   DWORD usage) {
    return std::any_of(profile.formats.begin(), profile.formats.end(), [&](const FormatSupport& f) {
        return f.type == type && f.format == format && (f.usage & usage) == usage;
    });
}

// Shared by both buffer kinds. Only the write-only, software-processing and dynamic usage bits
// pass. The pool must be at most D3DPOOL_SYSTEMMEM, so scratch is refused, and dynamic usage is
// refused in the managed pool.
bool bufferPoolAndUsageValid(D3DPOOL pool, DWORD usage) {
    if (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DYNAMIC))
        return false;
    if (pool > D3DPOOL_SYSTEMMEM) return false;
    return !((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
}

}  // namespace

// Argument checks that return invalid call (out-pointer, size, pool, usage, render-target and
// dynamic rules) run before the format check that returns not available. When both apply, the
// caller sees invalid call.
HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                        HANDLE* shared) {
    // The call is recorded before any validation, so refused calls appear in the record too.
    recorder_.record("CreateTexture", width, height, levels, usage, format, pool, texture, shared);
    // The out-pointer is cleared right after the null check, so every later failure leaves the
    // caller holding null.
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (shared || width == 0 || height == 0 || width > profile_.caps.MaxTextureWidth ||
        height > profile_.caps.MaxTextureHeight || pool > D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    // Only the render-target and dynamic bits are accepted; any other usage bit, depth-stencil for
    // example, makes the call invalid.
    if (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) &&
        (pool != D3DPOOL_DEFAULT || !isColourTargetFormat(format)))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    // Only the render-target bit is checked against the profile, so a dynamic texture needs only a
    // profile entry for its type and format.
    if (!textureFormatStored(format) ||
        !profileAllows(profile_, D3DRTYPE_TEXTURE, format, usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_NOTAVAILABLE;
    // Compressed textures are made of whole 4x4 blocks.
    if (isBlockCompressed(format) && (width % 4 != 0 || height % 4 != 0)) return D3DERR_INVALIDCALL;
    const UINT fullChain = fullMipCount(width, height);
    // A count above the full chain that fullMipCount gives for this size is refused. A count equal
    // to it is allowed.
    if (levels > fullChain) return D3DERR_INVALIDCALL;
    const bool mipmaps = (profile_.caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
    // Without the mipmap texture cap every texture gets one level, whatever was asked. With it, 0
    // means the full chain and any other count is kept; for example, 0 on a size whose chain is 5
    // resolves to 5.
    const UINT resolved = !mipmaps ? 1 : levels == 0 ? fullChain : levels;
    *texture = new IDirect3DTexture9(width, height, resolved, usage, format, pool, tally_);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
    recorder_.record("CreateVertexBuffer", length, usage, fvf, pool, buffer, shared);
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Vertex buffers must hold between 1 and kMaxBufferBytes bytes, with pool and usage checked by
    // the shared buffer rule.
    if (shared || length == 0 || length > kMaxBufferBytes || !bufferPoolAndUsageValid(pool, usage))
        return D3DERR_INVALIDCALL;
    // FVF 0 skips the layout check. Any other FVF must describe a valid layout, and the buffer
    // must hold at least one vertex of its stride.
    if (fvf != 0) {
        const FvfLayout layout = describeFvf(fvf);
        if (!layout.valid || length < layout.stride) return D3DERR_INVALIDCALL;
    }
    *buffer = new IDirect3DVertexBuffer9(length, usage, fvf, pool, tally_);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                                            HANDLE* shared) {
    recorder_.record("CreateIndexBuffer", length, usage, format, pool, buffer, shared);
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // An index buffer needs at least 2 bytes, room for one 16-bit index.
    if (shared || length < 2 || length > kMaxBufferBytes || !bufferPoolAndUsageValid(pool, usage))
        return D3DERR_INVALIDCALL;
    // Only 16-bit indices are accepted; any other index format is refused as an invalid call, not
    // as unavailable.
    if (format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
    *buffer = new IDirect3DIndexBuffer9(length, usage, format, pool, tally_);
    return D3D_OK;
}

namespace {

// Decodes a token stream of `tokenCount` tokens as a shader of `kind` no newer than the
// adapter's `maxVersion` (the caps' version token); nothing when it is refused.
std::optional<shader::DecodedShader> decodeForDevice(const DWORD* function, UINT tokenCount,
                                                     shader::ShaderKind kind, DWORD maxVersion) {
    // A null or empty token stream is refused without calling the decoder.
    if (!function || tokenCount == 0) return std::nullopt;
    shader::DecodeResult result =
        shader::decodeShader(std::span<const std::uint32_t>(function, tokenCount));
    // Fails both when the decoder rejects the stream and when it decodes a shader of the other
    // kind, such as pixel-shader tokens passed to CreateVertexShader.
    if (!result.shader || result.shader->kind != kind) return std::nullopt;
    // Packs the version as major in bits 8–15 and minor in bits 0–7, so 3.0 becomes 0x0300. It is
    // compared with the low 16 bits of the caps token, whose upper bits are masked off. A 2.0
    // shader (0x0200) passes against 0x0300; a 3.0 shader fails against 0x0200.
    const DWORD version = (DWORD{result.shader->majorVersion} << 8) | result.shader->minorVersion;
    if (version > (maxVersion & 0xFFFF)) return std::nullopt;
    return std::move(result.shader);
}

}  // namespace

// Every decode refusal, whether from a bad stream, the wrong kind or too new a version, surfaces
// as invalid call. The new shader keeps the caller's token pointer alongside its decoded form.
HRESULT IDirect3DDevice9::CreateVertexShader(const DWORD* function, UINT tokenCount,
                                             IDirect3DVertexShader9** shader) {
    recorder_.record("CreateVertexShader", function, tokenCount, shader);
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    auto decoded = decodeForDevice(function, tokenCount, shader::ShaderKind::Vertex,
                                   profile_.caps.VertexShaderVersion);
    if (!decoded) return D3DERR_INVALIDCALL;
    *shader = new IDirect3DVertexShader9(function, std::move(*decoded));
    return D3D_OK;
}

// Mirrors CreateVertexShader but checks the tokens as a pixel shader against the caps'
// pixel-shader version.
HRESULT IDirect3DDevice9::CreatePixelShader(const DWORD* function, UINT tokenCount,
                                            IDirect3DPixelShader9** shader) {
    recorder_.record("CreatePixelShader", function, tokenCount, shader);
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    auto decoded = decodeForDevice(function, tokenCount, shader::ShaderKind::Pixel,
                                   profile_.caps.PixelShaderVersion);
    if (!decoded) return D3DERR_INVALIDCALL;
    *shader = new IDirect3DPixelShader9(function, std::move(*decoded));
    return D3D_OK;
}

}  // namespace platform::d3d9
