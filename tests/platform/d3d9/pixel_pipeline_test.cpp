// Exact conformance of the fixed-function pixel pipeline: texture copies, sampling and
// addressing, texture stages, blending, alpha test, fog and depth.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3d9/pipeline/pixel_output.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace tessera::test {
namespace {

// Fills a width by height texel array from a fixed-seed linear congruential generator, so each
// texel gets varied bits in every channel and each run sees the same data. The unsigned arithmetic
// wraps modulo 2^32. The width is widened to size_t before the multiply, so the count is computed
// in the wider type.
std::vector<std::uint32_t> pattern(UINT width, UINT height) {
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    std::uint32_t state = 12345;
    for (auto& t : texels) {
        state = state * 1664525u + 1013904223u;
        t = state;
    }
    return texels;
}

// Each test in this suite gets a fresh 32 by 32 device with a scene already begun, and the scene
// is ended after the test body. The tests therefore draw without calling BeginScene or EndScene
// themselves.
class PixelPipeline : public DeviceTest {
protected:
    void SetUp() override {
        createDevice(32, 32);
        device_->BeginScene();
    }
    void TearDown() override { device_->EndScene(); }
};

// The quad from -0.5 to 31.5 puts the 32 pixel centres on the 32 texel centres. POINT then picks
// each texel, and LINEAR gives it full weight, so both filters must reproduce the pattern exactly.
TEST_F(PixelPipeline, ShiftedQuadCopiesATextureBitForBit) {
    const std::vector<std::uint32_t> texels = pattern(32, 32);
    IDirect3DTexture9* texture = makeTexture(32, 32, texels);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        // Clearing before each pass keeps the LINEAR pass from inheriting pixels left by the POINT
        // pass.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        drawRect(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFF);
        EXPECT_EQ(readTarget(), texels) << "filter " << filter;
    }
    // A sub-rectangle of the texture lands at an offset, texel for texel.
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Edges 3.5 to 11.5 and 5.5 to 9.5 cover pixel centres x 4..11 and y 6..9, which is 8 by 4
    // pixels. u from 8/32 to 16/32 and v from 16/32 to 20/32 span texels 8..15 and rows 16..19.
    // Pixel x 4 sits 0.5 pixel inside the left edge, which is u = 8/32 + 0.5/32, the centre of
    // texel 8.
    drawRect(3.5f, 5.5f, 11.5f, 9.5f, 0xFFFFFFFF, 8.0f / 32, 16.0f / 32, 16.0f / 32, 20.0f / 32);
    const std::vector<std::uint32_t> out = readTarget();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out[(6 + y) * 32 + 4 + x], texels[(16 + y) * 32 + 8 + x]);
    // Row 5 has its centre at y 5, above the top edge at 5.5, so this pixel keeps the cleared 0.
    EXPECT_EQ(out[5 * 32 + 4], 0u);
    texture->Release();
}

TEST_F(PixelPipeline, SamplingAddressModes) {
    // A 2x2 texture sampled with POINT beyond [0, 1].
    const std::vector<std::uint32_t> texels = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
    IDirect3DTexture9* texture = makeTexture(2, 2, texels);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // The border colour has alpha 0x80 where both texels have 0xFF, so a pixel that reads the
    // border differs from either texel in every byte.
    device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0x80123456);
    // 8 pixels across u from -1 to 3 (pixel i samples u = -1 + (i + 0.5) / 2).
    struct Case {
        DWORD address;
        std::uint32_t expected[8];
    };
    // a and b are the two texels of row 0. ADDRESSV CLAMP with v 0.25 lands at texel row 0.5, so
    // row 1 is not read.
    const std::uint32_t a = texels[0], b = texels[1], border = 0x80123456;
    // Traced: pixel 0 samples u -0.75, texel coordinate -1.5. WRAP takes floor -2 modulo 2, texel
    // 0 (a); CLAMP pins it to texel 0 (a); BORDER sees it outside [0, 1] (border). Pixel 4 samples
    // u 1.25, coordinate 2.5, which WRAP turns into texel 0 and CLAMP into texel 1.
    const Case cases[] = {
        {D3DTADDRESS_WRAP, {a, b, a, b, a, b, a, b}},
        {D3DTADDRESS_CLAMP, {a, a, a, b, b, b, b, b}},
        {D3DTADDRESS_BORDER, {border, border, a, b, border, border, border, border}},
    };
    for (const Case& c : cases) {
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // The extra arguments give u from -1 to 3 and a fixed v of 0.25 across the one-row strip.
        drawRect(-0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFF, -1.0f, 0.25f, 3.0f, 0.25f);
        const std::vector<std::uint32_t> out = readTarget();
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out[x], c.expected[x]) << "address " << c.address << " pixel " << x;
    }
    texture->Release();
}

// Only the blue byte is compared. Texel 0 has blue 0 and texel 1 has blue 0xFF, so the blue byte
// equals the weight on texel 1. The address mode is left at its default, which the expected values
// take as WRAP.
TEST_F(PixelPipeline, LinearFilterBlendsNeighboursAndWrapsAtTheEdge) {
    const std::vector<std::uint32_t> texels = {0xFF000000, 0xFF0000FF};
    IDirect3DTexture9* texture = makeTexture(2, 1, texels);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    // Four pixels over the texture: u = 1/8, 3/8, 5/8, 7/8 -> texel positions -0.25 .. 1.25.
    drawRect(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFF, 0.0f, 0.5f, 1.0f, 0.5f);
    const std::vector<std::uint32_t> out = readTarget();
    // WRAP: -0.25 mixes texel 1 (weight 0.25) and texel 0; 0.25 mixes 0 and 1 at 0.25; ...
    const float weights[4] = {0.25f, 0.25f, 0.75f, 0.75f};
    // The weights go through the fixture's toByte, so the expected byte uses the same rounding as
    // every other expectation here.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out[x] & 0xFF, toByte(weights[x])) << x;
    texture->Release();
}

TEST_F(PixelPipeline, MipLevelsAreChosenPerQuad) {
    // An 8x8 texture whose levels are filled with distinct colours, drawn at 1/2 and 1/4 scale.
    IDirect3DTexture9* texture = nullptr;
    // Levels 0 asks for the full chain of 8, 4, 2 and 1 texels across, which is the four levels
    // checked next.
    ASSERT_EQ(
        device_->CreateTexture(8, 8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    const std::uint32_t colours[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF};
    for (UINT level = 0; level < 4; ++level) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        EXPECT_EQ(desc.Width, 8u >> level);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // The fill below writes desc.Width texels per row at locked.Pitch strides; this check
        // confirms rows are packed at 4 bytes per texel.
        EXPECT_EQ(locked.Pitch, static_cast<INT>(4 * desc.Width));
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                 y * locked.Pitch)[x] = colours[level];
        texture->UnlockRect(level);
    }
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    struct Case {
        float size;
        std::uint32_t expected;
    };
    // The colours carry no alpha byte, yet every expectation has 0xFF. In X8R8G8B8 the unused byte
    // reads back as full alpha through the default alpha op.
    for (const Case c :
         {Case{8, 0xFF0000FF}, Case{4, 0xFF00FF00}, Case{2, 0xFFFF0000}, Case{1, 0xFFFFFFFF}}) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // A rect of size pixels maps the 8-texel level 0 onto size pixels. Size 4 is half scale,
        // LOD 1, level 1 (green); size 1 is LOD 3, the 1 by 1 level (white). Only pixel 0 is read,
        // and every size covers it.
        drawRect(-0.5f, -0.5f, c.size - 0.5f, c.size - 0.5f, 0xFFFFFFFF);
        EXPECT_EQ(readTarget()[0], c.expected) << "size " << c.size;
    }
    // The LOD bias moves the choice: -1.5 at half size rounds to level 0.
    device_->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, floatBits(-1.5f));
    // No clear is needed here or below, because each rect covers pixel 0, the only pixel read.
    drawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
    EXPECT_EQ(readTarget()[0], 0xFF0000FFu);
    // A LINEAR mip filter halfway between levels 0 and 1 mixes them equally.
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // Unscaled, the LOD is 0, and the bias of 0.5 lands halfway between levels. Level 0 gives blue
    // 0xFF and level 1 gives green 0xFF, each weighted 0.5, which the test expects as 0x80 in both
    // bytes.
    device_->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, floatBits(0.5f));
    drawRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF);
    EXPECT_EQ(readTarget()[0], 0xFF008080u);
    // Without a mip filter only the top level is read.
    device_->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // At 2 pixels the LOD is 2, which would select the red level under a mip filter; with NONE the
    // result is level 0 blue.
    drawRect(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFF);
    EXPECT_EQ(readTarget()[0], 0xFF0000FFu);
    texture->Release();
}

// t is the texture colour and d the diffuse colour the helper draws with. Each case sets stage
// states, then compares the top-left pixel with channels computed in float.
TEST_F(PixelPipeline, TextureStagesCombineAsConfigured) {
    IDirect3DTexture9* texture = makeTexture(1, 1, {0x80402010});
    const Colour t = colourFromArgb(0x80402010), d = colourFromArgb(0xC0FF8040);
    // The rect from -0.5 to 1.5 covers a 2 by 2 block, but only pixel 0 is compared. Channels are
    // packed as ARGB through toByte.
    auto expect = [&](float r, float g, float b, float a, const char* what) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        drawRect(-0.5f, -0.5f, 1.5f, 1.5f, 0xC0FF8040);
        const std::uint32_t expected = (std::uint32_t{toByte(a)} << 24) |
                                       (std::uint32_t{toByte(r)} << 16) |
                                       (std::uint32_t{toByte(g)} << 8) | toByte(b);
        EXPECT_EQ(readTarget()[0], expected) << what;
    };
    device_->SetTexture(0, texture);
    // Defaults: colour MODULATE, alpha SELECTARG1 (texture).
    expect(t.r * d.r, t.g * d.g, t.b * d.b, t.a, "defaults");
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Only red needs clamping: 0x40 plus 0xFF exceeds 1, while green 0x20 plus 0x80 and blue 0x10
    // plus 0x40 stay below it.
    expect(std::min(t.r + d.r, 1.0f), t.g + d.g, t.b + d.b, t.a * d.a, "add, modulate");
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    expect(d.r, d.g, d.b, d.a, "diffuse only");
    // The alpha op is still SELECTARG2 from above, so alpha stays diffuse while the disabled
    // colour stage leaves diffuse as the output colour.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    expect(d.r, d.g, d.b, d.a, "stage 0 disabled");

    // Stage 1 MODULATE with no texture bound passes the current colour on (unbound reads
    // white); ADD with no texture saturates to white.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    expect(t.r * d.r, t.g * d.g, t.b * d.b, t.a * d.a, "unbound stage 1 modulate");
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    // Every colour channel saturates at 1. The alpha op stays MODULATE against the white an
    // unbound stage reads, which leaves t.a times d.a.
    expect(1, 1, 1, t.a * d.a, "unbound stage 1 add");
    // A second texture on stage 1 modulates the first.
    IDirect3DTexture9* second = makeTexture(1, 1, {0xFF808080});
    device_->SetTexture(1, second);
    const Colour s = colourFromArgb(0xFF808080);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // s has alpha 0xFF, so alpha modulation on stage 1 leaves t.a times d.a; only the colour picks
    // up the second texture.
    expect(t.r * d.r * s.r, t.g * d.g * s.g, t.b * d.b * s.b, t.a * d.a, "two textures");

    device_->SetTextureStageState(1, D3DTSS_COLOROP, 13);  // BLENDDIFFUSEALPHA: not implemented
    // A null vertex pointer with zero primitives is refused as an invalid call, before the colour
    // op check that the well-formed draw below reaches.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, nullptr, 0), D3DERR_INVALIDCALL);
    // Three zeroed vertices make a well-formed call, so the error reported comes from the stage 1
    // colour op.
    SpriteVertex v[3] = {};
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(SpriteVertex)),
              D3DERR_UNSUPPORTEDCOLOROPERATION);
    texture->Release();
    second->Release();
}

// Both stage ops select diffuse, so the source is exactly the vertex colour. Each case clears the
// target to dest and blends one pixel over it. With separate alpha off, the test runs every colour
// pair; with it on, it runs every colour and alpha pair.
TEST_F(PixelPipeline, BlendFactorPairsOnKnownColours) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    const D3DCOLOR source = 0x60C08020, dest = 0xA0306090;
    const Colour s = colourFromArgb(source), d = colourFromArgb(dest);
    // Maps a blend factor to its weight for one channel, where dc is that channel's destination
    // value; for the alpha channel, DESTCOLOR therefore weighs by destination alpha. Only the
    // factors in the tables below reach this function, so the default branch is only INVDESTCOLOR.
    auto factor = [&](DWORD f, float sc, float dc) {
        switch (f) {
        case D3DBLEND_ZERO:
            return 0.0f;
        case D3DBLEND_ONE:
            return 1.0f;
        case D3DBLEND_SRCALPHA:
            return s.a;
        case D3DBLEND_INVSRCALPHA:
            return 1.0f - s.a;
        case D3DBLEND_DESTCOLOR:
            return dc;
        default:
            return 1.0f - dc;  // INVDESTCOLOR
        }
        (void)sc;
    };
    struct Pair {
        DWORD src, dst;
    };
    const Pair colourPairs[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_ONE, D3DBLEND_ONE},
        {D3DBLEND_ONE, D3DBLEND_ZERO},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ONE},
        {D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA},
    };
    const Pair alphaPairs[] = {{D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
                               {D3DBLEND_ZERO, D3DBLEND_ONE},
                               {D3DBLEND_ZERO, D3DBLEND_ZERO},
                               {D3DBLEND_ONE, D3DBLEND_ONE}};
    for (bool separate : {false, true}) {
        // Example: with separate on and the alpha pair ZERO/ZERO, the alpha byte must be 0
        // whatever the colour pair. With separate off, the same pixel's alpha follows the colour
        // pair.
        device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, separate);
        for (const Pair& colour : colourPairs) {
            for (const Pair& alpha : alphaPairs) {
                device_->SetRenderState(D3DRS_SRCBLEND, colour.src);
                device_->SetRenderState(D3DRS_DESTBLEND, colour.dst);
                device_->SetRenderState(D3DRS_SRCBLENDALPHA, alpha.src);
                device_->SetRenderState(D3DRS_DESTBLENDALPHA, alpha.dst);
                device_->Clear(0, nullptr, D3DCLEAR_TARGET, dest, 1.0f, 0);
                drawRect(-0.5f, -0.5f, 0.5f, 0.5f, source);
                auto channel = [&](float sc, float dc, const Pair& p) {
                    return toByte(sc * factor(p.src, sc, dc) + dc * factor(p.dst, sc, dc));
                };
                // With separate alpha off, the alpha pair states are still set but must be
                // ignored, so the alpha channel is expected from the colour pair.
                const Pair& a = separate ? alpha : colour;
                const std::uint32_t expected = (std::uint32_t{channel(s.a, d.a, a)} << 24) |
                                               (std::uint32_t{channel(s.r, d.r, colour)} << 16) |
                                               (std::uint32_t{channel(s.g, d.g, colour)} << 8) |
                                               channel(s.b, d.b, colour);
                EXPECT_EQ(pixel(0, 0), expected)
                    << "colour " << colour.src << "/" << colour.dst << " alpha " << alpha.src << "/"
                    << alpha.dst << " separate " << separate;
                // Without separate alpha, every alpha pair gives the same expectation, so one pass
                // per colour pair is enough.
                if (!separate) break;
            }
        }
    }
}

// The target is cleared to 0 and the vertex colour is white, so a pixel that passes the alpha test
// is nonzero and a rejected one stays 0. Each comparison is tried on both sides of its reference.
TEST_F(PixelPipeline, AlphaTestAtByteBoundaries) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    struct Case {
        DWORD function;
        DWORD reference;
        std::uint8_t alpha;
        bool drawn;
    };
    const Case cases[] = {
        {D3DCMP_GREATER, 128, 128, false},      {D3DCMP_GREATER, 128, 129, true},
        {D3DCMP_GREATER, 0, 0, false},          {D3DCMP_GREATER, 0, 1, true},
        {D3DCMP_GREATEREQUAL, 255, 254, false}, {D3DCMP_GREATEREQUAL, 255, 255, true},
        {D3DCMP_LESS, 128, 127, true},          {D3DCMP_LESS, 128, 128, false},
        {D3DCMP_EQUAL, 77, 77, true},           {D3DCMP_EQUAL, 77, 78, false},
        {D3DCMP_NOTEQUAL, 0, 0, false},         {D3DCMP_NOTEQUAL, 0, 1, true},
        {D3DCMP_GREATER, 0x180, 0x81, true},  // only the low byte of the reference counts
    };
    for (const Case& c : cases) {
        device_->SetRenderState(D3DRS_ALPHAFUNC, c.function);
        // ALPHAREF takes a DWORD. In the last case, 0x180 counts as 128, and alpha 129 passes
        // GREATER where a reference of 384 would reject it.
        device_->SetRenderState(D3DRS_ALPHAREF, c.reference);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        drawRect(-0.5f, -0.5f, 0.5f, 0.5f, (std::uint32_t{c.alpha} << 24) | 0x00FFFFFF);
        EXPECT_EQ(pixel(0, 0) != 0, c.drawn)
            << "function " << c.function << " ref " << c.reference << " alpha " << int(c.alpha);
    }
}

// Uses its own vertex layout carrying both colours. The fog factor k is specular alpha over 255: k
// of 1 keeps the diffuse colour and k of 0 gives the fog colour. The alpha byte is expected as
// 0xFF in every case, since only colour channels are mixed.
TEST_F(PixelPipeline, FogMixesTheFogColourByTheVertexFactor) {
    // Pretransformed vertices with a specular colour carry the fog factor in its alpha.
    struct V {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    // The fog colour's alpha byte is 0 while f is built with 0xFF; only f's colour channels enter
    // the expectation.
    device_->SetRenderState(D3DRS_FOGCOLOR, 0x00204080);
    const Colour c = colourFromArgb(0xFFF0C010), f = colourFromArgb(0xFF204080);
    for (std::uint32_t factor : {0u, 64u, 128u, 255u}) {
        const float k = static_cast<float>(factor) / 255.0f;
        const D3DCOLOR spec = factor << 24;
        // The corners at -0.5 and 3.5 cover pixel 0, and every vertex has the same specular, so
        // the factor is the same across the triangle.
        const V v[3] = {{-0.5f, -0.5f, 0, 1, 0xFFF0C010, spec},
                        {3.5f, -0.5f, 0, 1, 0xFFF0C010, spec},
                        {-0.5f, 3.5f, 0, 1, 0xFFF0C010, spec}};
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V)), D3D_OK);
        // Example: factor 128 gives k of about 0.502, so red is 0xF0 times k plus 0x20 times (1 -
        // k), about 0x88.
        const std::uint32_t expected =
            0xFF000000u | (std::uint32_t{toByte(c.r * k + f.r * (1 - k))} << 16) |
            (std::uint32_t{toByte(c.g * k + f.g * (1 - k))} << 8) | toByte(c.b * k + f.b * (1 - k));
        EXPECT_EQ(pixel(0, 0), expected) << "factor " << factor;
    }
    // Fog off: the colour is untouched.
    device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
    drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFF0C010);
    EXPECT_EQ(pixel(0, 0), 0xFFF0C010u);
}

TEST_F(PixelPipeline, DepthTestOrdersSurfaces) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Clearing depth to 1.0 lets the first rect pass wherever it lands.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Near red first, then far green over it: LESSEQUAL keeps red where they overlap.
    drawRect(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFF0000, 0, 0, 1, 1, 0.25f);
    // The red rect covers pixels 0 to 3 at 0.25 and the green one covers pixels 2 to 5 at 0.75.
    // Green therefore fails at pixels 2 and 3, where red already wrote 0.25.
    drawRect(1.5f, -0.5f, 5.5f, 0.5f, 0xFF00FF00, 0, 0, 1, 1, 0.75f);
    std::vector<std::uint32_t> out = readTarget();
    const std::uint32_t row[6] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                  0xFFFF0000, 0xFF00FF00, 0xFF00FF00};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out[x], row[x]) << x;
    // Equal depth passes LESSEQUAL but not LESS; without depth writes the buffer keeps 0.25.
    drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF0000FF, 0, 0, 1, 1, 0.25f);
    EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 1, 1, 0.25f);
    EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
    // Traced: cyan at 0.1 passes against 0.25 but writes nothing, so magenta at 0.2 is still
    // compared with 0.25 and passes. Had cyan written 0.1, magenta would fail and the pixel would
    // stay cyan.
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF00FFFF, 0, 0, 1, 1, 0.1f);
    drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFF00FF, 0, 0, 1, 1, 0.2f);
    EXPECT_EQ(pixel(0, 0), 0xFFFF00FFu);
    // ZENABLE FALSE draws regardless.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Depth 0.9 would fail LESS against the stored 0.25 if the test were still on.
    drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF123456, 0, 0, 1, 1, 0.9f);
    EXPECT_EQ(pixel(0, 0), 0xFF123456u);
}

TEST_F(PixelPipeline, AttributesInterpolateWithPerspective) {
    // A row whose right end is three times as far (rhw 1/3): halfway across the screen the
    // colour has covered a quarter of its range, not half.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    const float rhw[2] = {1.0f, 1.0f / 3.0f};
    // The left vertices at x -0.5 and the right ones at 7.5, over rows -0.5 to 0.5, make one
    // 8-pixel row. The colour runs from black to white, so blue carries the interpolated fraction.
    const SpriteVertex v[4] = {{-0.5f, -0.5f, 0, rhw[0], 0xFF000000, 0, 0, 0, 0},
                               {7.5f, -0.5f, 0, rhw[1], 0xFFFFFFFF, 0, 0, 0, 0},
                               {-0.5f, 0.5f, 0, rhw[0], 0xFF000000, 0, 0, 0, 0},
                               {7.5f, 0.5f, 0, rhw[1], 0xFFFFFFFF, 0, 0, 0, 0}};
    // Two triangles sharing the edge from vertex 1 to vertex 2 fill the quad.
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16,
                                              v, sizeof(SpriteVertex)),
              D3D_OK);
    const std::vector<std::uint32_t> out = readTarget();
    for (int x = 0; x < 8; ++x) {
        const double s = (x + 0.5) / 8.0;
        // The screen fraction s becomes the perspective-correct t by weighting each end with its
        // rhw. At pixel 4, s is 0.5625, so t is 0.1875 / (0.4375 + 0.1875) = 0.3, about 77 of 255.
        // EXPECT_NEAR allows one step for rounding.
        const double t = s * rhw[1] / ((1 - s) * rhw[0] + s * rhw[1]);
        EXPECT_NEAR(static_cast<int>(out[x] & 0xFF), t * 255.0, 1.0) << "pixel " << x;
    }
}

TEST_F(PixelPipeline, ViewportDepthRangeMapsClipSpaceDepth) {
    // Clip-space z = 0.5 in a viewport with MinZ 0.2 and MaxZ 0.6 lands at depth 0.4.
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // Depth maps as MinZ + z times (MaxZ - MinZ): 0.2 + 0.5 times 0.4 gives 0.4. Under LESS the
    // triangle passes a buffer cleared to 0.41, but fails one cleared to 0.39 and leaves the
    // cleared 0.
    const D3DVIEWPORT9 vp{0, 0, 32, 32, 0.2f, 0.6f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    // The triangle reaches past -1 and 1 in x and y, so it covers the whole viewport and with it
    // pixel (5, 5).
    const V tri[3] = {
        {-1, 1, 0.5f, 0xFFFFFFFF}, {3, 1, 0.5f, 0xFFFFFFFF}, {-1, -3, 0.5f, 0xFFFFFFFF}};
    // The vertex layout has no normal, and with lighting on the draw is expected to fail with a
    // conflicting render state. Lighting is then turned off for the depth checks.
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)),
              D3DERR_CONFLICTINGRENDERSTATE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (const float cleared : {0.41f, 0.39f}) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, cleared, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
        EXPECT_EQ(pixel(5, 5), cleared > 0.4f ? 0xFFFFFFFFu : 0u) << "depth cleared to " << cleared;
    }
}

TEST_F(PixelPipeline, ColourWriteMaskKeepsMaskedChannels) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344, 1.0f, 0);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0x1 | 0x8);  // red and alpha
    // The write mask bits are 0x1 red, 0x2 green, 0x4 blue and 0x8 alpha. Source alpha 0xAA and
    // red 0xBB are written, while green 0x33 and blue 0x44 keep the cleared values.
    drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xAABBCCDD);
    EXPECT_EQ(pixel(0, 0), 0xAABB3344u);
}

}  // namespace
}  // namespace tessera::test
