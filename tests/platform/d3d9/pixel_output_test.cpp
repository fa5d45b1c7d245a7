// The per-pixel output stage against a reference computed here one channel at a time: every
// blend factor and operation on shader colours outside [0, 1] (and NaN), on targets with and
// without alpha; unblended rounding and write masks; each depth function with depth clamping;
// and fog, whose factor differs between the pixels of a quad, on each path a colour takes.
// writeQuad itself is checked pixel by pixel against the same reference, over a table of
// output states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d9/pipeline/pixel_output.h"
#include "platform/d3d9/pipeline/sampler.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace tessera::test {
namespace {

// A quiet NaN, fed in as a shader colour, a fragment channel, a fog factor or a depth, to see how
// each stage treats it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reference blend factor for one channel: s and d are that channel's source and destination
// values, sa and da the two alphas. Any factor the switch does not name falls to the default, so
// INVDESTCOLOR and any other value give 1 - d. For the alpha channel, callers pass the alpha as
// both s and sa, and as both d and da.
float factor(DWORD f, float s, float sa, float d, float da) {
    switch (f) {
    case D3DBLEND_ZERO:
        return 0.0f;
    case D3DBLEND_ONE:
        return 1.0f;
    case D3DBLEND_SRCCOLOR:
        return s;
    case D3DBLEND_INVSRCCOLOR:
        return 1.0f - s;
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return 1.0f - sa;
    case D3DBLEND_DESTALPHA:
        return da;
    case D3DBLEND_INVDESTALPHA:
        return 1.0f - da;
    case D3DBLEND_DESTCOLOR:
        return d;
    default:
        return 1.0f - d;  // INVDESTCOLOR
    }
}

// One blend setting as the reference reads it: a D3DBLENDOP operation and the D3DBLEND source and
// destination factors.
struct Blend {
    DWORD op, src, dest;
};

// One channel of the blend: the source clamped to [0, 1] (NaN stays NaN and becomes 0).
float blendChannel(const Blend& b, float s, float sa, float d, float da) {
    // Both factors are computed before the switch, though MIN and MAX ignore them and compare the
    // raw values. Example, ADD with SRCALPHA/INVSRCALPHA, s = 1, sa = 0.6, d = 0x30/255 ≈ 0.188: 1
    // × 0.6 + 0.188 × 0.4 ≈ 0.675. Any op not listed, ADD among them, adds the two products.
    const float fs = factor(b.src, s, sa, d, da), fd = factor(b.dest, s, sa, d, da);
    switch (b.op) {
    case D3DBLENDOP_SUBTRACT:
        return s * fs - d * fd;
    case D3DBLENDOP_REVSUBTRACT:
        return d * fd - s * fs;
    case D3DBLENDOP_MIN:
        return std::min(s, d);
    case D3DBLENDOP_MAX:
        return std::max(s, d);
    default:
        return s * fs + d * fd;
    }
}

// Reference for both the alpha test and the depth test: value is the incoming alpha byte or
// quantised depth, reference the alpha reference or the stored depth. GREATER is derived as
// neither less nor equal, and ALWAYS or any unlisted function passes.
bool compare(DWORD function, std::uint32_t value, std::uint32_t reference) {
    const bool less = value < reference, equal = value == reference;
    switch (function) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return less;
    case D3DCMP_EQUAL:
        return equal;
    case D3DCMP_LESSEQUAL:
        return less || equal;
    case D3DCMP_GREATER:
        return !less && !equal;
    case D3DCMP_NOTEQUAL:
        return !equal;
    case D3DCMP_GREATEREQUAL:
        return !less;
    default:
        return true;
    }
}

// Fixture: an 8 x 8 device on the software adapter profile, with a scene open for the whole test
// and each shader made through pixelShader released at the end.
class PixelOutput : public DeviceTest {
protected:
    void SetUp() override {
        // X8R8G8B8 is added as a render-target texture format so the blend test can draw to a
        // target with no alpha channel.
        AdapterProfile profile = softwareAdapterProfile();
        profile.formats.push_back({D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET});
        createDevice(8, 8, {profile});
        // Opened here and closed in TearDown, so every draw in a test falls inside the scene.
        device_->BeginScene();
    }
    void TearDown() override {
        // The shader is unbound before the created shaders are released, so none of them is still
        // set on the device when it is released.
        device_->SetPixelShader(nullptr);
        for (IDirect3DPixelShader9* shader : shaders_) shader->Release();
        device_->EndScene();
    }

    // Assembles the text, creates the shader and keeps it for TearDown to release. A failed
    // creation is recorded as a test failure and returns null, which SetPixelShader takes as no
    // shader.
    IDirect3DPixelShader9* pixelShader(const char* text) {
        const std::vector<DWORD> tokens = assemble(text);
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(
            device_->CreatePixelShader(tokens.data(), static_cast<UINT>(tokens.size()), &shader),
            D3D_OK);
        if (shader) shaders_.push_back(shader);
        return shader;
    }

    // Each shader pixelShader created, released once in TearDown.
    std::vector<IDirect3DPixelShader9*> shaders_;
};

// Draws the constant colour with each colour blend and with three separate alpha blends, on the
// back buffer and on an X8R8G8B8 target, and checks pixel 0 against blendChannel.
TEST_F(PixelOutput, BlendFactorsAndOperationsOnShaderColours) {
    // The shader's colour is c0, which may lie outside [0, 1] or be NaN.
    device_->SetPixelShader(pixelShader("ps_2_0\nmov oC0, c0\n"));
    // A target without alpha: the reference reads its destination alpha as 1 and expects its alpha
    // byte to read back as 0xFF.
    IDirect3DTexture9* opaqueTexture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                     D3DPOOL_DEFAULT, &opaqueTexture, nullptr),
              D3D_OK);
    IDirect3DSurface9* opaque = nullptr;
    opaqueTexture->GetSurfaceLevel(0, &opaque);
    IDirect3DSurface9* backBuffer = nullptr;
    // Kept so it can be bound again before the second target is released at the end.
    device_->GetRenderTarget(0, &backBuffer);

    std::vector<Blend> colourBlends;
    // Every ordered pair of factors from ZERO through INVDESTCOLOR, under ADD. These values are
    // consecutive, so the loops cover each factor that factor() names.
    for (DWORD src = D3DBLEND_ZERO; src <= D3DBLEND_INVDESTCOLOR; ++src)
        for (DWORD dest = D3DBLEND_ZERO; dest <= D3DBLEND_INVDESTCOLOR; ++dest)
            colourBlends.push_back({D3DBLENDOP_ADD, src, dest});
    // The op field is 0 because only src and dest are copied below, each pair under each of four
    // other operations, giving 12 more blends.
    const Blend pairs[] = {{0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                           {0, D3DBLEND_ONE, D3DBLEND_ONE},
                           {0, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR}};
    for (DWORD op : {D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN, D3DBLENDOP_MAX})
        for (const Blend& pair : pairs) colourBlends.push_back({op, pair.src, pair.dest});
    // Separate alpha blends, paired with the first colour blend.
    const Blend alphaBlends[] = {{D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE},
                                 {D3DBLENDOP_MAX, D3DBLEND_DESTALPHA, D3DBLEND_ZERO},
                                 {D3DBLENDOP_ADD, D3DBLEND_INVDESTALPHA, D3DBLEND_SRCCOLOR}};

    // The first source is above 1 in red and below 0 in green; the second has NaN in blue.
    const float sources[][4] = {{1.25f, -0.5f, 0.3f, 0.6f}, {0.2f, 0.9f, kNaN, 0.35f}};
    // Alpha 0xA0, red 0x30, green 0x60, blue 0x90, cleared in before every draw.
    const D3DCOLOR destination = 0xA0306090;
    for (IDirect3DSurface9* target : {backBuffer, opaque}) {
        const bool opaqueTarget = target == opaque;
        device_->SetRenderTarget(0, target);
        // The destination as the reference reads it, with alpha 1 on the target without alpha.
        const Colour d = [&] {
            Colour c = colourFromArgb(destination);
            if (opaqueTarget) c.a = 1.0f;
            return c;
        }();
        for (const float(&source)[4] : sources) {
            device_->SetPixelShaderConstantF(0, source, 1);
            // The reference clamps the source before blending. NaN passes std::clamp unchanged,
            // since both of its comparisons are false.
            const float s[4] = {
                std::clamp(source[0], 0.0f, 1.0f), std::clamp(source[1], 0.0f, 1.0f),
                std::clamp(source[2], 0.0f, 1.0f), std::clamp(source[3], 0.0f, 1.0f)};
            // Sets the whole blend state, the separate alpha states included even when separate is
            // false, so those must have no effect then. It then clears, draws, and compares pixel
            // 0 with the reference.
            const auto check = [&](const Blend& colour, const Blend& alpha, bool separate) {
                device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                device_->SetRenderState(D3DRS_BLENDOP, colour.op);
                device_->SetRenderState(D3DRS_SRCBLEND, colour.src);
                device_->SetRenderState(D3DRS_DESTBLEND, colour.dest);
                device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, separate);
                device_->SetRenderState(D3DRS_BLENDOPALPHA, alpha.op);
                device_->SetRenderState(D3DRS_SRCBLENDALPHA, alpha.src);
                device_->SetRenderState(D3DRS_DESTBLENDALPHA, alpha.dest);
                // Clearing on every check makes each blend start from the same destination, not
                // from the previous result.
                device_->Clear(0, nullptr, D3DCLEAR_TARGET, destination, 1.0f, 0);
                drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF);
                // Without separate alpha, the alpha channel uses the colour blend.
                const Blend& a = separate ? alpha : colour;
                const auto channel = [&](float sc, float dc) {
                    // Colour channels take their alpha factors from the clamped source alpha and
                    // from the destination alpha d.a.
                    return std::uint32_t{toByte(blendChannel(colour, sc, s[3], dc, d.a))};
                };
                // The alpha channel blends the source alpha against the destination alpha; a
                // target without alpha reads back 0xFF whatever the blend gives.
                const std::uint32_t alphaByte =
                    opaqueTarget ? 0xFF : toByte(blendChannel(a, s[3], s[3], d.a, d.a));
                // Packed in the same A, R, G, B byte order as the D3DCOLOR that was cleared into
                // the target.
                const std::uint32_t expected = (alphaByte << 24) | (channel(s[0], d.r) << 16) |
                                               (channel(s[1], d.g) << 8) | channel(s[2], d.b);
                EXPECT_EQ(readTarget(target)[0], expected)
                    << "op " << colour.op << " " << colour.src << "/" << colour.dest << " alpha "
                    << a.op << " " << a.src << "/" << a.dest << " source " << source[0]
                    << " opaque " << opaqueTarget;
            };
            // Each colour blend, with alpha blended the same way.
            for (const Blend& colour : colourBlends) check(colour, colour, false);
            // The first colour blend is ADD with ZERO/ZERO, so the expected colour bytes are 0 and
            // each of these checks tests only the separate alpha blend.
            for (const Blend& alpha : alphaBlends) check(colourBlends.front(), alpha, true);
        }
    }
    // The back buffer is bound again before the second target's surface and texture are released.
    device_->SetRenderTarget(0, backBuffer);
    backBuffer->Release();
    opaque->Release();
    opaqueTexture->Release();
}

// Without blending, shader colours are rounded to bytes, values out of range saturate, NaN gives
// 0, and only the channels enabled in COLORWRITEENABLE change.
TEST_F(PixelOutput, UnblendedWritesRoundAndMaskChannels) {
    device_->SetPixelShader(pixelShader("ps_2_0\nmov oC0, c0\n"));
    struct Case {
        float colour[4];         // r, g, b, a
        DWORD writeMask;         // bits: red 1, green 2, blue 4, alpha 8
        std::uint32_t expected;  // written over 0x11223344
    };
    // Worked: 0.5 × 255 = 127.5 rounds to 0x80; 1.7/255 gives 2 and 254.6/255 gives 0xFF. With red
    // and alpha enabled, 0.2 → 0x33 and 0.8 → 0xCC replace 0x22 and 0x11, while green 0x33 and
    // blue 0x44 stay. Mask 0 leaves 0x11223344.
    const Case cases[] = {
        {{kNaN, -0.25f, 1.5f, 0.5f}, 0xF, 0x800000FF},
        {{0.3f / 255, 1.7f / 255, 254.6f / 255, 1.0f}, 0xF, 0xFF0002FF},
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0x1 | 0x8, 0xCC333344},
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0x2 | 0x4, 0x11226699},
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0, 0x11223344},
    };
    for (const Case& c : cases) {
        device_->SetPixelShaderConstantF(0, c.colour, 1);
        device_->SetRenderState(D3DRS_COLORWRITEENABLE, c.writeMask);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344, 1.0f, 0);
        drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF);
        EXPECT_EQ(pixel(0, 0), c.expected) << c.colour[0] << " mask " << c.writeMask;
    }
}

// Each depth function against a stored 0.25, with a nearer, an equal and a farther depth, then
// depths beyond [0, 1] that must clamp onto the stored value before comparing.
TEST_F(PixelOutput, DepthFunctionsCompareClampedDepths) {
    // The drawn colour comes from the stage's second argument; the check needs only a non-zero
    // pixel against the black clear.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Depth writes are off, so the stored depth stays what Clear wrote while the rectangle's
    // triangles are drawn.
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    struct Case {
        float stored, z;
        DWORD function;
        bool drawn;
    };
    std::vector<Case> cases;
    // Stored 0.25 against nearer, equal and farther depths.
    const bool passes[][3] = {
        {false, false, false},  // NEVER
        {true, false, false},   // LESS
        {false, true, false},   // EQUAL
        {true, true, false},    // LESSEQUAL
        {false, false, true},   // GREATER
        {true, false, true},    // NOTEQUAL
        {false, true, true},    // GREATEREQUAL
        {true, true, true},     // ALWAYS
    };
    // D3DCMP_NEVER through D3DCMP_ALWAYS are consecutive values starting at 1, so function - 1
    // picks the row of passes.
    for (DWORD function = D3DCMP_NEVER; function <= D3DCMP_ALWAYS; ++function) {
        const float zs[3] = {0.125f, 0.25f, 0.375f};
        for (int i = 0; i < 3; ++i)
            cases.push_back({0.25f, zs[i], function, passes[function - 1][i]});
    }
    // Depths beyond [0, 1] clamp before they compare.
    cases.push_back({1.0f, 2.0f, D3DCMP_LESS, false});
    cases.push_back({1.0f, 2.0f, D3DCMP_LESSEQUAL, true});
    cases.push_back({0.0f, -1.0f, D3DCMP_GREATER, false});
    cases.push_back({0.0f, -1.0f, D3DCMP_GREATEREQUAL, true});
    for (const Case& c : cases) {
        device_->SetRenderState(D3DRS_ZFUNC, c.function);
        // Colour is cleared to 0 and depth to the case's stored value, so a drawn pixel shows as
        // non-zero.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, c.stored, 0);
        // The last argument is the rectangle's depth.
        drawRect(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFF, 0, 0, 1, 1, c.z);
        EXPECT_EQ(pixel(1, 1) != 0, c.drawn)
            << "function " << c.function << " z " << c.z << " stored " << c.stored;
    }
}

// Fog whose factor is the interpolated specular alpha, on the fixed-function stages and under two
// pixel shaders, checked over the top-left 4 x 4 pixels.
TEST_F(PixelOutput, FogUsesEachPixelsOwnFactor) {
    // The fog factor (specular alpha) runs from 0 on the left edge to 1 on the right: 1/8,
    // 3/8, 5/8 and 7/8 at the four pixel columns, exactly.
    struct V {
        float x, y, z, rhw;
        // Pretransformed vertex laid out to match the FVF set below: position with rhw, then
        // diffuse, then specular.
        D3DCOLOR diffuse, specular;
    };
    // kColour's alpha of 0xFF keeps every expected alpha at 0xFF. The fog colour's alpha byte
    // plays no part and is replaced by 0xFF when it is converted.
    constexpr D3DCOLOR kColour = 0xFFF0C010, kFog = 0x00204080;
    // Specular alpha is 0 on the left vertices at x = -0.5 and 0xFF on the right vertices at x =
    // 3.5, so only it varies across the quad; every vertex has the same diffuse colour.
    const V quad[4] = {{-0.5f, -0.5f, 0, 1, kColour, 0x00000000},
                       {3.5f, -0.5f, 0, 1, kColour, 0xFF000000},
                       {-0.5f, 3.5f, 0, 1, kColour, 0x00000000},
                       {3.5f, 3.5f, 0, 1, kColour, 0xFF000000}};
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_FOGCOLOR, kFog);
    // kColour in floats, placed in c0 for the shader that reads no inputs, so all three paths
    // expect the same frame even though that shader takes nothing from the vertices.
    const float colour[4] = {0xF0 / 255.0f, 0xC0 / 255.0f, 0x10 / 255.0f, 1.0f};
    const Colour fog = colourFromArgb(kFog | 0xFF000000u);
    // The fixed-function stages, a shader reading the diffuse colour, and one that does not.
    struct Path {
        const char* name;
        const char* shader;
    };
    const Path paths[] = {{"stages", nullptr},
                          {"shader reading v0", "ps_2_0\ndcl v0\nmov oC0, v0\n"},
                          {"shader without inputs", "ps_2_0\nmov oC0, c0\n"}};
    // Set once before the loop; only the third path reads it.
    device_->SetPixelShaderConstantF(0, colour, 1);
    for (const Path& path : paths) {
        // A null shader leaves the drawing to the fixed-function stages.
        device_->SetPixelShader(path.shader ? pixelShader(path.shader) : nullptr);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
        const std::vector<std::uint32_t> frame = readTarget();
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Worked for x = 2: f = 2.5 / 4 = 5/8, so red is (240 × 0.625 + 32 × 0.375) / 255
                // = 162/255, byte 0xA2.
                const float f = (static_cast<float>(x) + 0.5f) / 4.0f;
                const std::uint32_t expected =
                    0xFF000000u |
                    (std::uint32_t{toByte(colour[0] * f + fog.r * (1.0f - f))} << 16) |
                    (std::uint32_t{toByte(colour[1] * f + fog.g * (1.0f - f))} << 8) |
                    toByte(colour[2] * f + fog.b * (1.0f - f));
                // The device's target is 8 pixels wide, so row y starts at y × 8.
                EXPECT_EQ(frame[static_cast<std::size_t>(y) * 8 + x], expected)
                    << path.name << " " << x << "," << y;
            }
        }
    }
}

// The rows a QuadFragment points at.
struct FragmentRows {
    // colour[k][p] is channel k (red, green, blue, alpha) of pixel p, so each row holds one
    // channel across the quad's four lanes.
    float colour[4][4];
    // Depth of each pixel, by the same lane.
    float z[4];
    // Fog factor of each pixel, by the same lane.
    float fog[4];

    // The fragment is built from these arrays, which decay to pointers, so it must not outlive
    // this object. Bit p of mask covers pixel p.
    QuadFragment fragment(unsigned mask) const {
        return {{colour[0], colour[1], colour[2], colour[3]}, z, fog, mask};
    }
};

// The pixels of a 2x2 quad written as each would be alone, reference against writeQuad: the
// quad sits at column 2 of a 4 x 2 target (so rows are a pitch apart) and pixel 2 is not
// covered. Colours lie inside and outside [0, 1] and include NaN; fog factors and depths
// differ between the pixels.
TEST(WriteQuad, MatchesEachPixelWrittenAlone) {
    using RenderStates = std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>>;
    // One output state to check: render states laid over the defaults, and whether the target has
    // no alpha channel.
    struct Case {
        const char* name;
        RenderStates states;
        bool opaque;
    };
    // Used on its own and again as the last two states of the final case.
    const RenderStates fog = {{D3DRS_FOGENABLE, TRUE}, {D3DRS_FOGCOLOR, 0x00204080}};
    // With the values below, pixel 1's quantised depth equals the stored depth, so the depth cases
    // see a tie there: EQUAL passes pixel 1, while LESS passes pixel 0 and GREATER passes pixel 3.
    const Case cases[] = {
        {"plain", {}, false},
        {"plain opaque", {}, true},
        {"fog", fog, false},
        {"alpha test",
         {{D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_ALPHAREF, 0x80}},
         false},
        // Pixel 0's alpha becomes 0x99, pixel 3's 0x8C.
        {"alpha test equal",
         {{D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_ALPHAFUNC, D3DCMP_EQUAL}, {D3DRS_ALPHAREF, 0x99}},
         false},
        {"alpha test less or equal",
         {{D3DRS_ALPHATESTENABLE, TRUE},
          {D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL},
          {D3DRS_ALPHAREF, 0x8C}},
         false},
        {"alpha test not equal",
         {{D3DRS_ALPHATESTENABLE, TRUE},
          {D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL},
          {D3DRS_ALPHAREF, 0x99}},
         false},
        {"alpha test greater or equal, no reference",
         {{D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}},
         false},
        {"alpha test never",
         {{D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_ALPHAFUNC, D3DCMP_NEVER}},
         false},
        {"depth greater, no depth write",
         {{D3DRS_ZFUNC, D3DCMP_GREATER}, {D3DRS_ZWRITEENABLE, FALSE}},
         false},
        {"depth less", {{D3DRS_ZFUNC, D3DCMP_LESS}}, false},
        {"depth equal", {{D3DRS_ZFUNC, D3DCMP_EQUAL}}, false},
        {"depth not equal", {{D3DRS_ZFUNC, D3DCMP_NOTEQUAL}}, false},
        {"depth greater or equal", {{D3DRS_ZFUNC, D3DCMP_GREATEREQUAL}}, false},
        {"depth never", {{D3DRS_ZFUNC, D3DCMP_NEVER}}, false},
        {"depth always", {{D3DRS_ZFUNC, D3DCMP_ALWAYS}}, false},
        {"no depth test", {{D3DRS_ZENABLE, D3DZB_FALSE}, {D3DRS_ZFUNC, D3DCMP_NEVER}}, false},
        {"no depth test, opaque", {{D3DRS_ZENABLE, D3DZB_FALSE}}, true},
        {"write mask", {{D3DRS_COLORWRITEENABLE, 0xA}}, true},
        {"alpha blend",
         {{D3DRS_ALPHABLENDENABLE, TRUE},
          {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}},
         false},
        {"max, separate alpha",
         {{D3DRS_ALPHABLENDENABLE, TRUE},
          {D3DRS_BLENDOP, D3DBLENDOP_MAX},
          {D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
          {D3DRS_BLENDOPALPHA, D3DBLENDOP_REVSUBTRACT},
          {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
          {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE}},
         false},
        {"subtract with fog and mask, opaque",
         {{D3DRS_ALPHABLENDENABLE, TRUE},
          {D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT},
          {D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR},
          {D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA},
          {D3DRS_COLORWRITEENABLE, 0x5},
          fog[0],
          fog[1]},
         true},
    };
    // Lane p is pixel p; the rows are red, green, blue, alpha.
    const FragmentRows values{{{0.2f, 1.25f, 0.5f, kNaN},
                               {0.9f, -0.5f, 0.5f, 0.4f},
                               {kNaN, 0.3f, 0.5f, 0.7f},
                               {0.6f, 0.35f, 0.9f, 0.55f}},
                              {-0.25f, 0.5f, 0.75f, 2.0f},
                              {0.25f, -1.0f, 0.5f, kNaN}};
    // 0xB is binary 1011: pixels 0, 1 and 3 covered, pixel 2 not.
    const QuadFragment partial = values.fragment(0xBu);
    // One destination per pixel; under the partial mask, pixel 2's 0xFF000000 must come back
    // unchanged.
    const std::uint32_t destinations[4] = {0xA0306090, 0x10F0C020, 0xFF000000, 0x7F7F7F80};
    constexpr std::uint32_t kStoredDepth = 0x800000;  // about 0.5 in 24 bits
    // The quad's pixels in the 4-wide target: columns 2 and 3 of rows 0 and 1.
    const std::size_t offsets[4] = {2, 3, 6, 7};

    // Pixel 2 uncovered, and every pixel covered (whole quads take their own path).
    QuadFragment whole = partial;
    // The same values with every pixel covered.
    whole.mask = 0xF;
    for (const QuadFragment& fragment : {partial, whole}) {
        for (const Case& c : cases) {
            StateStore store;
            store.setDefaults(true);
            // Each case's states override the defaults, and OutputState is derived from the
            // finished store.
            for (const auto& [state, value] : c.states) store.render[state] = value;
            const OutputState state(store);
            // A 4 x 2 target. 0x5A5A5A5A marks pixels the quad must not touch, and every stored
            // depth starts at kStoredDepth.
            std::vector<std::uint32_t> colours(8, 0x5A5A5A5A), depths(8, kStoredDepth);
            for (int p = 0; p < 4; ++p) colours[offsets[p]] = destinations[p];
            // writeQuad gets the quad's top-left pixel with a pitch of 4, so its second row lands
            // at offsets 6 and 7; the depth buffer is 24 bits.
            writeQuad(state, {colours.data() + 2, 4, c.opaque, depths.data() + 2, 4, 24}, fragment);
            // Only for states that OutputState marks storesOnly: storeQuadColours, given no depth
            // buffer, must leave a fresh copy of the target exactly as writeQuad left it.
            if (state.storesOnly) {
                // The shortcut for such states stores what writeQuad wrote.
                std::vector<std::uint32_t> stored(8, 0x5A5A5A5A);
                for (int p = 0; p < 4; ++p) stored[offsets[p]] = destinations[p];
                const float* const rows[4] = {fragment.colour[0], fragment.colour[1],
                                              fragment.colour[2], fragment.colour[3]};
                storeQuadColours({stored.data() + 2, 4, c.opaque, nullptr, 0, 0}, fragment.mask,
                                 rows);
                EXPECT_EQ(stored, colours) << c.name << ", mask " << fragment.mask;
            }

            // The fog colour's alpha byte is forced to 0xFF before conversion; only red, green and
            // blue are used.
            const Colour fogColour = colourFromArgb(store.render[D3DRS_FOGCOLOR] | 0xFF000000u);
            for (int p = 0; p < 4; ++p) {
                float rgba[4] = {fragment.colour[0][p], fragment.colour[1][p],
                                 fragment.colour[2][p], fragment.colour[3][p]};
                if (state.fog) {
                    // Clamps the factor to [0, 1], and since NaN fails the comparison it gives 0.
                    // So pixel 1 (-1.0) and pixel 3 (NaN) take the whole fog colour, while pixel 0
                    // (0.25) keeps a quarter of its own colour.
                    const float f = fragment.fog[p] > 0.0f ? std::min(fragment.fog[p], 1.0f) : 0.0f;
                    const float fc[3] = {fogColour.r, fogColour.g, fogColour.b};
                    // Fog mixes red, green and blue only; alpha keeps the shader's value.
                    for (int k = 0; k < 3; ++k) rgba[k] = rgba[k] * f + fc[k] * (1.0f - f);
                }
                const double z = std::clamp(static_cast<double>(fragment.z[p]), 0.0, 1.0);
                // Rounded to 24 bits. Pixel 1's 0.5 gives 8388607.5, which rounds to the even
                // 8388608 = 0x800000, equal to kStoredDepth; pixel 0 (-0.25) clamps to 0 and pixel
                // 3 (2.0) to 16777215.
                const auto depth = static_cast<std::uint32_t>(std::nearbyint(z * 16777215.0));
                // Drawn when covered, when the alpha byte passes the alpha test and when the depth
                // passes against the stored depth. Example, GREATER with reference 0x80: pixels 0
                // (0x99) and 3 (0x8C) pass, pixel 1 (0x59) fails.
                const bool drawn =
                    (fragment.mask & (1u << p)) &&
                    (!state.alphaTest ||
                     compare(state.alphaFunction, toByte(rgba[3]), state.alphaReference)) &&
                    (!state.depthTest || compare(state.depthFunction, depth, kStoredDepth));
                const std::uint32_t d = destinations[p];
                std::uint32_t expected = d;
                if (drawn) {
                    const Colour dc = colourFromArgb(d);
                    // A target without alpha reads its destination alpha as 1.
                    const float dest[4] = {dc.r, dc.g, dc.b, c.opaque ? 1.0f : dc.a};
                    std::uint32_t bytes[4];
                    for (int k = 0; k < 4; ++k) {
                        // Unblended, each byte is the fogged colour converted directly.
                        if (!state.blend) {
                            bytes[k] = toByte(rgba[k]);
                            continue;
                        }
                        // NaN goes through to blendChannel unclamped, as it would through
                        // std::clamp.
                        const auto clamped = [](float v) {
                            return std::isnan(v) ? v : std::clamp(v, 0.0f, 1.0f);
                        };
                        // The alpha channel blends with the state's alpha op and factors, the
                        // colour channels with its colour ones; both take the clamped source alpha
                        // and the destination alpha.
                        const Blend b = k == 3
                                            ? Blend{state.blendOpAlpha, state.srcBlendAlpha,
                                                    state.destBlendAlpha}
                                            : Blend{state.blendOp, state.srcBlend, state.destBlend};
                        bytes[k] = toByte(
                            blendChannel(b, clamped(rgba[k]), clamped(rgba[3]), dest[k], dest[3]));
                    }
                    const std::uint32_t argb =
                        (bytes[3] << 24) | (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
                    // Mask bits 1, 2, 4 and 8 select the red, green, blue and alpha bytes.
                    const DWORD m = state.writeMask;
                    const std::uint32_t written =
                        (m & 1 ? 0x00FF0000u : 0u) | (m & 2 ? 0x0000FF00u : 0u) |
                        (m & 4 ? 0x000000FFu : 0u) | (m & 8 ? 0xFF000000u : 0u);
                    // Channels left out keep the destination's bytes, and a target without alpha
                    // gets 0xFF alpha even when the mask omits alpha. The "write mask" case, 0xA,
                    // writes green and alpha only.
                    expected = (argb & written) | (d & ~written) | (c.opaque ? 0xFF000000u : 0u);
                }
                EXPECT_EQ(colours[offsets[p]], expected)
                    << c.name << ", mask " << fragment.mask << ", pixel " << p;
                // Depth is stored only for drawn pixels with depth writes on; otherwise
                // kStoredDepth must remain.
                const bool depthWritten = drawn && state.depthWrite;
                EXPECT_EQ(depths[offsets[p]], depthWritten ? depth : kStoredDepth)
                    << c.name << ", mask " << fragment.mask << ", pixel " << p;
            }
            // Offsets 0, 1, 4 and 5 are the two columns left of the quad, on both rows.
            for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5}})
                EXPECT_EQ(colours[i], 0x5A5A5A5Au) << c.name << ": outside the quad";
        }
    }
}

// States the writers of their own serve: each blend the effects, sprites and screen passes draw
// with, or (with `blended` false) none, under alpha tests, depth tests with each function, fog
// and write masks, on opaque targets and those with alpha.
struct WriterCase {
    // The state derived from the render states; opaque selects a target without alpha, and name
    // labels failures.
    OutputState state;
    bool opaque;
    std::string name;
};

// Every combination of one blend, one of the eleven other state sets, and opaque or not: 8 × 11 ×
// 2 = 176 cases with blending, and 11 × 2 = 22 without.
std::vector<WriterCase> writerCases(bool blended) {
    struct BlendCase {
        DWORD src, dest, srcAlpha, destAlpha;  // with separate alpha
        bool separate;
    };
    // The first four use one blend for colour and alpha; the last four give alpha its own factors.
    const BlendCase fixedBlends[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0, false},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0, 0, false},
        {D3DBLEND_ONE, D3DBLEND_ONE, 0, 0, false},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0, 0, false},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, true},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE, true},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE, true},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE, true},
    };
    // Without blending there is one empty BlendCase; with blended false and separate false, every
    // blend state keeps its default.
    const std::vector<BlendCase> blends =
        blended ? std::vector<BlendCase>(std::begin(fixedBlends), std::end(fixedBlends))
                : std::vector<BlendCase>{{}};
    using RenderStates = std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>>;
    // Laid over the blend, these sets cover alpha tests, each depth function, depth writes off,
    // fog and write masks.
    const RenderStates others[] = {
        {{D3DRS_ZENABLE, D3DZB_FALSE}},
        {{D3DRS_ZENABLE, D3DZB_FALSE},
         {D3DRS_ALPHATESTENABLE, TRUE},
         {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
         {D3DRS_ALPHAREF, 0}},
        {{D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ZWRITEENABLE, FALSE}},
        {{D3DRS_ZFUNC, D3DCMP_LESS},
         {D3DRS_ALPHATESTENABLE, TRUE},
         {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
         {D3DRS_ALPHAREF, 0x40},
         {D3DRS_FOGENABLE, TRUE},
         {D3DRS_FOGCOLOR, 0x00C08040}},
        {{D3DRS_ZENABLE, D3DZB_FALSE}, {D3DRS_COLORWRITEENABLE, 0x7}},
        {{D3DRS_ZFUNC, D3DCMP_EQUAL}},
        {{D3DRS_ZFUNC, D3DCMP_GREATER}, {D3DRS_FOGENABLE, TRUE}, {D3DRS_FOGCOLOR, 0x00204060}},
        {{D3DRS_ZFUNC, D3DCMP_NOTEQUAL}, {D3DRS_COLORWRITEENABLE, 0xA}},
        {{D3DRS_ZFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ZWRITEENABLE, FALSE}},
        {{D3DRS_ZFUNC, D3DCMP_NEVER}},
        {{D3DRS_ZFUNC, D3DCMP_ALWAYS},
         {D3DRS_ALPHATESTENABLE, TRUE},
         {D3DRS_ALPHAFUNC, D3DCMP_LESS},
         {D3DRS_ALPHAREF, 0xC0}},
    };
    std::vector<WriterCase> cases;
    for (const BlendCase& blend : blends) {
        for (std::size_t other = 0; other < std::size(others); ++other) {
            for (const bool opaque : {false, true}) {
                StateStore store;
                store.setDefaults(true);
                if (blended) {
                    store.render[D3DRS_ALPHABLENDENABLE] = TRUE;
                    store.render[D3DRS_SRCBLEND] = blend.src;
                    store.render[D3DRS_DESTBLEND] = blend.dest;
                }
                if (blend.separate) {
                    store.render[D3DRS_SEPARATEALPHABLENDENABLE] = TRUE;
                    store.render[D3DRS_SRCBLENDALPHA] = blend.srcAlpha;
                    store.render[D3DRS_DESTBLENDALPHA] = blend.destAlpha;
                }
                for (const auto& [state, value] : others[other]) store.render[state] = value;
                // Example: the first blend, on the fourth set and a target with alpha, is named
                // "blend 5, 6, states 3", SRCALPHA and INVSRCALPHA being 5 and 6.
                const std::string blendName = blended ? "blend " + std::to_string(blend.src) +
                                                            ", " + std::to_string(blend.dest) +
                                                            (blend.separate ? " separate" : "")
                                                      : "no blend";
                cases.push_back(
                    {OutputState(store), opaque,
                     blendName + ", states " + std::to_string(other) + (opaque ? ", opaque" : "")});
            }
        }
    }
    return cases;
}

// Random colours inside and outside [0, 1], NaN among them, depths (now and then outside
// [0, 1] or NaN) and fog factors.
FragmentRows randomRows(std::mt19937& random) {
    // channel reaches 0.5 beyond each end of [0, 1]; unit stays inside [0, 1].
    std::uniform_real_distribution<float> channel(-0.5f, 1.5f), unit(0.0f, 1.0f);
    FragmentRows values;
    for (auto& row : values.colour)
        for (float& c : row) c = random() % 16 == 0 ? kNaN : channel(random);
    for (int p = 0; p < 4; ++p) {
        const unsigned pick = static_cast<unsigned>(random() % 16);
        // Per pixel: NaN depth 1 time in 16, a depth from channel (possibly outside [0, 1]) 1 time
        // in 16, otherwise a depth inside [0, 1].
        values.z[p] = pick == 0 ? kNaN : pick == 1 ? channel(random) : unit(random);
        // Fog factors range over [-0.5, 1.5), so clamping at both ends is exercised.
        values.fog[p] = channel(random);
    }
    return values;
}

// The writers with a blend built in against writeQuad, bit for bit, on random quads (random
// coverage) over random destination pixels and depths.
TEST(QuadWriters, MatchWriteQuadBitForBit) {
    // Fixed seed, so a failing trial repeats from run to run.
    std::mt19937 random(66);
    for (const WriterCase& c : writerCases(true)) {
        const OutputState& state = c.state;
        const QuadWriter writer = quadWriterFor(state);
        // Each blend in the table must get a writer of its own, not writeQuad.
        ASSERT_NE(writer, &writeQuad) << c.name;
        for (int trial = 0; trial < 200; ++trial) {
            const FragmentRows values = randomRows(random);
            // Odd trials cover the whole quad; even trials take a random mask from 0 (nothing
            // covered) to 0xF.
            const QuadFragment fragment =
                values.fragment(trial % 2 ? 0xFu : static_cast<unsigned>(random() % 16));
            // A 2 x 2 target: the general and the built-in writer each get a copy.
            std::vector<std::uint32_t> colours(4), depths(4);
            for (std::uint32_t& colour : colours) colour = static_cast<std::uint32_t>(random());
            // Shifting right by 8 keeps the stored depths within 24 bits.
            for (std::uint32_t& d : depths) d = static_cast<std::uint32_t>(random()) >> 8;
            // The general writer runs on copies, so both writers start from identical pixels and
            // depths.
            std::vector<std::uint32_t> generalColours = colours, generalDepths = depths;
            // Pitch 2: the 2 x 2 target is exactly the quad.
            writeQuad(state, {generalColours.data(), 2, c.opaque, generalDepths.data(), 2, 24},
                      fragment);
            writer(state, {colours.data(), 2, c.opaque, depths.data(), 2, 24}, fragment);
            ASSERT_EQ(colours, generalColours) << c.name << ", trial " << trial;
            ASSERT_EQ(depths, generalDepths) << c.name << ", trial " << trial;
        }
    }
    // Blends outside the table keep the general writer.
    StateStore store;
    store.setDefaults(true);
    store.render[D3DRS_ALPHABLENDENABLE] = TRUE;
    store.render[D3DRS_SRCBLEND] = D3DBLEND_DESTCOLOR;
    EXPECT_EQ(quadWriterFor(OutputState(store)), &writeQuad);
    store.render[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    store.render[D3DRS_BLENDOP] = D3DBLENDOP_SUBTRACT;
    EXPECT_EQ(quadWriterFor(OutputState(store)), &writeQuad);
}

// The batch writers against writeQuad on each quad in turn, bit for bit: batches of one to eight
// quads (odd counts too) at random places of an 8 x 4 target (so that they lie in different
// rows and columns), with random coverage (none at all for some of them now and then), on depth
// buffers of 24 bits and of 32 (whose whole quads take the per-pixel depth test), some stored
// depths equal to the quads' own.
TEST(QuadWriters, BatchesMatchWriteQuadBitForBit) {
    // Skipped, not failed, on a processor without AVX2, which __builtin_cpu_supports checks at run
    // time.
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    // Eight quad places: four 2-pixel-wide quads on each of two rows of quads.
    constexpr std::size_t kWidth = 8, kHeight = 4, kPlaces = 8;
    std::mt19937 random(69);
    // Blended and unblended cases alike must each have a batch writer.
    std::vector<WriterCase> cases = writerCases(true);
    for (WriterCase& c : writerCases(false)) cases.push_back(std::move(c));
    for (const WriterCase& c : cases) {
        const OutputState& state = c.state;
        const QuadBatchWriter writer = quadBatchWriterFor(state);
        ASSERT_NE(writer, nullptr) << c.name;
        for (int trial = 0; trial < 200; ++trial) {
            // Every third trial uses a 32-bit depth buffer.
            const UINT depthBits = trial % 3 == 2 ? 32 : 24;
            const int count = 1 + static_cast<int>(random() % kPlaces);
            // Different places of the target, in random order.
            std::array<std::size_t, kPlaces> places;
            for (std::size_t i = 0; i < kPlaces; ++i) places[i] = i;
            // Distinct places, shuffled, so quads never overlap and the order in which they are
            // written cannot change the result.
            std::shuffle(places.begin(), places.end(), random);
            const auto offsetOf = [&](int q) {
                // Place i is at quad row i / 4 and quad column i % 4: place 5 gives 1 × 16 + 1 × 2
                // = 18, pixel (2, 2).
                return places[q] / 4 * 2 * kWidth + places[q] % 4 * 2;
            };

            std::vector<FragmentRows> values;
            std::vector<Quad> quads(static_cast<std::size_t>(count));
            // Channel k of quad q sits in rows[k][4q] to rows[k][4q + 3], the layout the batch
            // writer is given.
            alignas(16) float rows[4][4 * kPlaces];
            for (int q = 0; q < count; ++q) {
                values.push_back(randomRows(random));
                const unsigned pick = static_cast<unsigned>(random() % 24);
                Quad& quad = quads[q];
                quad.x = static_cast<int>(offsetOf(q) % kWidth);
                quad.y = static_cast<int>(offsetOf(q) / kWidth);
                // Picks 0 to 15 give that mask (0 covers nothing), picks 16 to 23 the whole quad,
                // so 9 picks in 24 cover the whole quad.
                quad.mask = pick < 16 ? pick : 0xFu;
                std::copy_n(values[q].z, 4, quad.z);
                // The fog factors go into the quad's fog attribute.
                std::copy_n(values[q].fog, 4, quad.attr[kFogAttribute]);
                for (int k = 0; k < 4; ++k) std::copy_n(values[q].colour[k], 4, rows[k] + 4 * q);
            }
            std::vector<std::uint32_t> colours(kWidth * kHeight), depths(kWidth * kHeight);
            for (std::uint32_t& colour : colours) colour = static_cast<std::uint32_t>(random());
            for (std::uint32_t& d : depths)
                d = static_cast<std::uint32_t>(random()) >> (depthBits == 32 ? 0 : 8);
            // About one pixel in four gets a stored depth equal to its own quantised depth, so
            // EQUAL, LESSEQUAL and the like meet ties.
            for (int q = 0; q < count; ++q)
                for (std::size_t p = 0; p < 4; ++p)
                    if (random() % 4 == 0)
                        depths[offsetOf(q) + p / 2 * kWidth + p % 2] =
                            quantiseDepth(values[q].z[p], depthBits);

            std::vector<std::uint32_t> generalColours = colours, generalDepths = depths;
            // Reference: writeQuad once per quad at its own offset, each with its own coverage.
            for (int q = 0; q < count; ++q)
                writeQuad(state,
                          {generalColours.data() + offsetOf(q), kWidth, c.opaque,
                           generalDepths.data() + offsetOf(q), kWidth, depthBits},
                          values[q].fragment(quads[q].mask));
            // The batch writer gets the target from its origin and finds each quad by its x and y.
            writer(state, {colours.data(), kWidth, c.opaque, depths.data(), kWidth, depthBits},
                   quads.data(), count, {rows[0], rows[1], rows[2], rows[3]});
            ASSERT_EQ(colours, generalColours) << c.name << ", trial " << trial;
            ASSERT_EQ(depths, generalDepths) << c.name << ", trial " << trial;
        }
    }
    // Blends outside the table have no batch writer.
    StateStore store;
    store.setDefaults(true);
    store.render[D3DRS_ALPHABLENDENABLE] = TRUE;
    store.render[D3DRS_SRCBLEND] = D3DBLEND_DESTCOLOR;
    // DESTCOLOR as the source factor has no batch writer, so the lookup returns null.
    EXPECT_EQ(quadBatchWriterFor(OutputState(store)), nullptr);
}

// Partly covered quads on the last column and row of a 3 x 3 target, whose uncovered pixels
// lie on the next row or past the end of the buffer: the batch writers write the covered pixels
// as writeQuad does and touch no other (an access past the buffer is the sanitizer's to catch).
TEST(QuadWriters, BatchesTouchOnlyCoveredPixelsAtTheEdges) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    constexpr std::size_t kSide = 3;
    struct Edge {
        int x, y;
        unsigned mask;
    };
    // At x = 2 of a 3-wide target, pixels 1 and 3 would fall on the next row, so masks 0x5 and 0x4
    // leave them out. At y = 2, pixels 2 and 3 would lie past the buffer's end (masks 0x3 and
    // 0x2), and at (2, 2) only pixel 0 is covered.
    const Edge edges[] = {{2, 0, 0x5}, {2, 0, 0x4}, {0, 2, 0x3}, {0, 2, 0x2}, {2, 2, 0x1}};
    std::mt19937 random(70);
    std::vector<WriterCase> cases = writerCases(true);
    for (WriterCase& c : writerCases(false)) cases.push_back(std::move(c));
    for (const WriterCase& c : cases) {
        const QuadBatchWriter writer = quadBatchWriterFor(c.state);
        ASSERT_NE(writer, nullptr) << c.name;
        for (const Edge& edge : edges) {
            // Each edge is tried with both depth widths.
            for (const UINT depthBits : {24u, 32u}) {
                const FragmentRows values = randomRows(random);
                // Value-initialised, so fields not set here are zero.
                Quad quad{};
                quad.x = edge.x;
                quad.y = edge.y;
                quad.mask = edge.mask;
                std::copy_n(values.z, 4, quad.z);
                std::copy_n(values.fog, 4, quad.attr[kFogAttribute]);
                // One quad, so each channel row holds just its four lanes.
                alignas(16) float rows[4][4];
                for (int k = 0; k < 4; ++k) std::copy_n(values.colour[k], 4, rows[k]);
                std::vector<std::uint32_t> colours(kSide * kSide), depths(kSide * kSide);
                for (std::uint32_t& colour : colours) colour = static_cast<std::uint32_t>(random());
                for (std::uint32_t& d : depths)
                    d = static_cast<std::uint32_t>(random()) >> (depthBits == 32 ? 0 : 8);
                std::vector<std::uint32_t> generalColours = colours, generalDepths = depths;
                // writeQuad takes a pointer to the quad's top-left pixel; the batch writer below
                // takes the buffer origin and the quad's x and y.
                const std::size_t offset =
                    static_cast<std::size_t>(edge.y) * kSide + static_cast<std::size_t>(edge.x);
                writeQuad(c.state,
                          {generalColours.data() + offset, kSide, c.opaque,
                           generalDepths.data() + offset, kSide, depthBits},
                          values.fragment(edge.mask));
                writer(c.state, {colours.data(), kSide, c.opaque, depths.data(), kSide, depthBits},
                       &quad, 1, {rows[0], rows[1], rows[2], rows[3]});
                // Comparing the whole buffer also shows that uncovered pixels kept their random
                // values.
                ASSERT_EQ(colours, generalColours) << c.name << ", mask " << edge.mask;
                ASSERT_EQ(depths, generalDepths) << c.name << ", mask " << edge.mask;
            }
        }
    }
}

}  // namespace
}  // namespace tessera::test
