// Resources: texture levels and locks, DXT decoding, buffers, shaders, and draws that would
// read outside their data.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/resources/dxt_decode.h"
#include "platform/d3d9/resources/format_info.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace tessera::test {
namespace {

// Every test here runs on an 8 by 8 target, so readTarget() is read as 64 pixels in rows of 8:
// pixel (3, 3) is index 3 * 8 + 3.
class Resources : public DeviceTest {
protected:
    void SetUp() override { createDevice(8, 8); }
};

TEST_F(Resources, MipChainsHalveWithFloorAndDxtLevelsLockInBlocks) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device_->CreateTexture(300, 20, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    // A level count of 0 asks for the full chain. Each level halves both sides, rounding down, and
    // stops at 1. The width needs 9 levels to get from 300 to 1, and the height reaches 1 at level
    // 4 and stays there.
    ASSERT_EQ(texture->GetLevelCount(), 9u);  // 300 .. 1
    // Halving rounds down: 75 / 2 gives 37, 37 / 2 gives 18 and 9 / 2 gives 4.
    const UINT widths[9] = {300, 150, 75, 37, 18, 9, 4, 2, 1};
    const UINT heights[9] = {20, 10, 5, 2, 1, 1, 1, 1, 1};
    for (UINT i = 0; i < 9; ++i) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(i, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, widths[i]);
        EXPECT_EQ(desc.Height, heights[i]);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
    // Level 9 is one past the last level, and the call must fail even though the out pointer is
    // also null.
    EXPECT_EQ(texture->GetLevelDesc(9, nullptr), D3DERR_INVALIDCALL);
    texture->Release();

    // DXT1 of size 16 with three levels: 128, 32 and 8 bytes, pitch in blocks.
    ASSERT_EQ(device_->CreateTexture(16, 16, 3, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    // DXT1 stores each 4x4 block in 8 bytes, so the pitch covers one row of blocks. At 16 texels
    // that is 4 blocks, or 32 bytes, and 4 block rows give 128 bytes; at 4 texels it is a single
    // block of 8 bytes.
    const INT pitches[3] = {32, 16, 8};
    const std::size_t bytes[3] = {128, 32, 8};
    for (UINT i = 0; i < 3; ++i) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(i, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, pitches[i]);
        EXPECT_EQ(levelBytes(D3DFMT_DXT1, 16 >> i, 16 >> i), bytes[i]);
        ASSERT_EQ(texture->UnlockRect(i), D3D_OK);
    }
    // DXT3 blocks take 16 bytes, and a 16x16 level has 16 of them.
    EXPECT_EQ(levelBytes(D3DFMT_DXT3, 16, 16), 256u);
    // Sub-rectangles of compressed levels are whole blocks.
    const RECT unaligned{2, 0, 6, 4};
    D3DLOCKED_RECT locked;
    // A left edge of 2 does not fall on a 4-texel block boundary.
    EXPECT_EQ(texture->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
    const RECT aligned{4, 8, 12, 16};
    ASSERT_EQ(texture->LockRect(0, &locked, &aligned, 0), D3D_OK);
    texture->UnlockRect(0);
    texture->Release();
    // A DXT1 width of 6 is not a whole number of blocks, so creation is refused.
    EXPECT_EQ(device_->CreateTexture(6, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(Resources, LockRulesFollowPoolsAndNesting) {
    IDirect3DTexture9* texture = makeTexture(4, 4, std::vector<std::uint32_t>(16, 0));
    D3DLOCKED_RECT locked;
    const RECT sub{1, 2, 3, 4};
    ASSERT_EQ(texture->LockRect(0, &locked, &sub, 0), D3D_OK);
    // The pitch is that of a full row (4 texels of 4 bytes), even for a sub-rectangle.
    EXPECT_EQ(locked.Pitch, 16);
    *static_cast<std::uint32_t*>(locked.pBits) = 0xDEADBEEF;
    // Texture locks do not nest, unlike the buffer locks further down.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<std::uint32_t*>(locked.pBits)[2 * 4 + 1], 0xDEADBEEFu);
    texture->UnlockRect(0);
    // A right edge of 5 passes the width of 4.
    const RECT outside{2, 2, 5, 3};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    // A rectangle of zero width is refused, just like one outside the level.
    const RECT empty{2, 2, 2, 3};
    EXPECT_EQ(texture->LockRect(0, &locked, &empty, 0), D3DERR_INVALIDCALL);
    texture->Release();

    // A render texture in the DEFAULT pool cannot be locked; neither can the back buffer.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    texture->Release();
    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    back->Release();

    // Expected CreateTexture results for each usage, format and pool. MANAGED refuses
    // render-target and dynamic usage as invalid, while R5G6B5 and DXT5 are reported as not
    // available.
    struct Case {
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT result;
    };
    const Case cases[] = {
        {D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DERR_NOTAVAILABLE},
        {0, D3DFMT_DXT5, D3DPOOL_MANAGED, D3DERR_NOTAVAILABLE},
        {0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, D3D_OK},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* made = nullptr;
        EXPECT_EQ(device_->CreateTexture(4, 4, 1, c.usage, c.format, c.pool, &made, nullptr),
                  c.result)
            << c.format;
        // made is only set when creation succeeds, so only textures that were actually created are
        // released.
        if (made) made->Release();
    }
}

TEST_F(Resources, SurfaceLevelsShareTheTexturesReferences) {
    IDirect3DTexture9* texture = makeTexture(2, 2, std::vector<std::uint32_t>(4, 0));
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // The returned count of 1 is the reference held through the surface.
    EXPECT_EQ(texture->Release(), 1u);  // the level keeps the texture alive
    D3DSURFACE_DESC desc;
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 2u);
    // Releasing the surface brings the count to 0, which shows the surface and texture use one
    // count.
    EXPECT_EQ(level->Release(), 0u);
}

// The colours are little-endian 5:6:5 words, and each byte of indices covers one row at 2 bits per
// texel, starting from the low bits. The byte 0b11100100 gives row 0 the indices 0, 1, 2, 3. The
// zero bytes give rows 1 and 2 index 0, and 0xFF gives row 3 index 3.
TEST(DxtDecode, KnownBlocks) {
    // DXT1, four-colour mode: colour 0 pure red (0xF800), colour 1 pure blue (0x001F).
    const std::uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0xFF};
    std::uint32_t texels[16];
    decodeDxt1Block(fourColour, texels);
    EXPECT_EQ(texels[0], 0xFFFF0000u);   // index 0
    EXPECT_EQ(texels[1], 0xFF0000FFu);   // index 1
    // Red: (2 * 255 + 0) / 3 = 170 = 0xAA. Blue: 255 / 3 = 85 = 0x55.
    EXPECT_EQ(texels[2], 0xFFAA0055u);   // (2a + b) / 3
    EXPECT_EQ(texels[3], 0xFF5500AAu);   // (a + 2b) / 3
    EXPECT_EQ(texels[4], 0xFFFF0000u);   // row 1 all index 0
    EXPECT_EQ(texels[15], 0xFF5500AAu);  // row 3 all index 3
    // Three-colour mode (colour 0 <= colour 1): midpoint and transparent black.
    const std::uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
    decodeDxt1Block(threeColour, texels);
    EXPECT_EQ(texels[0], 0xFF0000FFu);
    EXPECT_EQ(texels[1], 0xFFFF0000u);
    // The midpoint of 255 and 0 rounds down to 127, which is 0x7F.
    EXPECT_EQ(texels[2], 0xFF7F007Fu);
    EXPECT_EQ(texels[3], 0x00000000u);
    // 5:6:5 expansion repeats the top bits: green 0x07E0 is 0xFF exactly, 0x0400 is 0x82.
    const std::uint8_t greens[8] = {0xE0, 0x07, 0x00, 0x04, 0b0100, 0, 0, 0};
    decodeDxt1Block(greens, texels);
    EXPECT_EQ(texels[0], 0xFF00FF00u);
    EXPECT_EQ(texels[1], 0xFF008200u);

    // DXT3: explicit 4-bit alpha times 17, colour always four-colour.
    std::uint8_t dxt3[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                             0x1F, 0x00, 0x00, 0xF8, 0,    0,    0,    0};
    // The alpha nibbles are read low nibble first: byte 0x10 gives texel 0 an alpha of 0 and texel
    // 1 an alpha of 1, and so on up to 15, which scales to 15 * 17 = 255.
    decodeDxt3Block(dxt3, texels);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i] >> 24, static_cast<std::uint32_t>(i * 17)) << i;
    EXPECT_EQ(texels[0] & 0xFFFFFF, 0x0000FFu);  // colour 0 blue even though it is below colour 1
}

// Every alpha nibble is 0xF except the high nibble of the last byte, which belongs to texel 15.
// All colour indices are 0, which selects red (0xF800).
TEST_F(Resources, DxtTexturesAreDecodedAtUnlockAndSampled) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_DXT3, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const std::uint8_t block[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F,
                                    0x00, 0xF8, 0x1F, 0x00, 0,    0,    0,    0};
    std::memcpy(locked.pBits, block, sizeof block);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->BeginScene();
    drawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
    device_->EndScene();
    const std::vector<std::uint32_t> out = readTarget();
    EXPECT_EQ(out[0], 0xFFFF0000u);
    // Pixel (3, 3) shows texel 15. COLOROP SELECTARG1 takes the colour from the texture, and the
    // texel keeps its alpha of 0.
    EXPECT_EQ(out[3 * 8 + 3], 0x00FF0000u);  // the last texel's alpha nibble is 0
    device_->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Resources, BuffersLockWithinTheirSize) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(112, 0x8, 0x815E, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    // A size of 0 locks the whole buffer from the offset.
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memset(data, 0xAB, 112);
    // Buffer locks nest. data now points at offset 56, so [55] is byte 111, the last byte, and it
    // still holds the earlier fill despite DISCARD.
    ASSERT_EQ(vb->Lock(56, 56, &data, D3DLOCK_DISCARD), D3D_OK);  // nested
    EXPECT_EQ(static_cast<std::uint8_t*>(data)[55], 0xAB);
    vb->Unlock();
    // Two unlocks match the two locks, so a third unlock fails.
    vb->Unlock();
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    // 100 + 20 runs past the 112 bytes.
    EXPECT_EQ(vb->Lock(100, 20, &data, 0), D3DERR_INVALIDCALL);
    // A failed lock also clears the out pointer.
    EXPECT_EQ(data, nullptr);
    // In 32 bits, 0xFFFFFFF0 + 0x20 wraps to 0x10, which would seem to fit in 112 bytes, so the
    // range check must not depend on that sum.
    EXPECT_EQ(vb->Lock(0xFFFFFFF0u, 0x20, &data, 0), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.FVF, 0x815Eu);
    EXPECT_EQ(desc.Size, 112u);
    vb->Release();

    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(device_->CreateIndexBuffer(64, 0x8, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexBuffer(64, 0x208, 0x815E, D3DPOOL_MANAGED, &vb, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0x218, 0x244, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    vb->Release();
}

TEST_F(Resources, ShaderTokenStreamsAreValidatedAndKept) {
    // vs_2_0: dcl_position v0 (2 operand tokens), mov oPos, v0 (2), a comment of 1 token, end.
    const DWORD vs[] = {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x02000001,
                        0xC00F0000, 0x90E40000, 0x0001FFFE, 0x0000FFFF, 0x0000FFFF};
    IDirect3DVertexShader9* vertex = nullptr;
    // Eight tokens stop at the comment header, before its payload and the end token.
    EXPECT_EQ(device_->CreateVertexShader(vs, 8, &vertex),
              D3DERR_INVALIDCALL);  // cut before its end
    EXPECT_EQ(device_->CreateVertexShader(nullptr, 10, &vertex), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->CreateVertexShader(vs, 10, &vertex), D3D_OK);
    UINT size = 0;
    ASSERT_EQ(vertex->GetFunction(nullptr, &size), D3D_OK);
    // 40 bytes means all 10 tokens were kept. The parser skips the comment by its length instead
    // of stopping at the payload, which looks like an end token.
    EXPECT_EQ(size, 10u * 4);  // the comment's 0x0000FFFF payload is not the end
    ASSERT_EQ(device_->SetVertexShader(vertex), D3D_OK);
    vertex->Release();

    const DWORD vs3[] = {0xFFFE0300, 0x0000FFFF};
    // Version 3.0 is refused for vertex shaders here.
    EXPECT_EQ(device_->CreateVertexShader(vs3, 2, &vertex), D3DERR_INVALIDCALL);
    const DWORD psAsVs[] = {0xFFFF0200, 0x0000FFFF};
    // A pixel shader version token is refused by CreateVertexShader but accepted by
    // CreatePixelShader on the next call.
    EXPECT_EQ(device_->CreateVertexShader(psAsVs, 2, &vertex), D3DERR_INVALIDCALL);
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(device_->CreatePixelShader(psAsVs, 2, &pixel), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(pixel), D3D_OK);
    pixel->Release();
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
}

TEST_F(Resources, DrawsThatWouldReadOutsideTheirDataAreRefused) {
    device_->BeginScene();
    SpriteVertex v[4] = {};
    // Index 4 points past the 4 vertices given.
    const std::uint16_t beyond[3] = {0, 1, 4};
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, beyond, D3DFMT_INDEX16,
                                              v, sizeof(SpriteVertex)),
              D3DERR_INVALIDCALL);
    const std::uint16_t below[3] = {0, 1, 2};
    // With a MinVertexIndex of 1 and 3 vertices, the allowed range is 1 to 3, so index 0 falls
    // below it.
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 3, 1, below, D3DFMT_INDEX16, v,
                                              sizeof(SpriteVertex)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 20),
              D3DERR_INVALIDCALL);  // stride too small
    // The array holds 4 vertices, enough for one line, yet the draw is expected to be refused.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(SpriteVertex)),
              D3DERR_INVALIDCALL);
    // 3 * 0x7FFFFFFF vertices does not fit in 32 bits.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0x7FFFFFFF, v, sizeof(SpriteVertex)),
              D3DERR_INVALIDCALL);

    // Buffers: 4 vertices and 6 indices.
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(SpriteVertex), 0x8, kSpriteFvf,
                                          D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    // 12 bytes hold six 16-bit indices, which is one quad of two triangles.
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0x8, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    // The corners run from -0.5 to 7.5, so the quad covers the whole 8x8 target.
    const float corners[4][2] = {{-0.5f, -0.5f}, {7.5f, -0.5f}, {-0.5f, 7.5f}, {7.5f, 7.5f}};
    for (int i = 0; i < 4; ++i) {
        const SpriteVertex sv{corners[i][0], corners[i][1], 0, 1, 0xFF00FF00, 0, 0, 0, 0};
        std::memcpy(static_cast<SpriteVertex*>(data) + i, &sv, sizeof sv);
    }
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, quad, sizeof quad);
    ib->Unlock();
    device_->SetStreamSource(0, vb, 0, sizeof(SpriteVertex));
    device_->SetIndices(ib);
    // SELECTARG2 with the default second argument draws the vertex colour 0xFF00FF00.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // A start index of 1 plus 2 * 3 indices needs 7 of the 6 indices.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 2),
              D3DERR_INVALIDCALL);  // 7 indices
    // A base of 1 plus the largest index, 3, reaches vertex 4, past the buffer.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2),
              D3DERR_INVALIDCALL);  // vertex 4
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 2),
              D3DERR_INVALIDCALL);
    // None of the refused draws wrote to the target.
    EXPECT_EQ(readTarget()[0], 0u);
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(readTarget(), std::vector<std::uint32_t>(64, 0xFF00FF00));
    device_->EndScene();
    // Unbind the stream and indices before releasing the buffers.
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

}  // namespace
}  // namespace tessera::test
