// The fast paths for copies, additive copies and sprites (alpha modulated or selected) against
// the general pipeline. A second stage that multiplies the current colour by a white texture
// factor changes no pixel but keeps a draw off the fast paths, so each case is drawn both ways and
// the frames must match bit for bit. Copies and adds of rectangles whose texels line up with rows
// and columns go as row spans: their cases cover offsets, sizes, stepping, clipping, addressing,
// formats and the split into triangles.
#include <gtest/gtest.h>

#include "tests/platform/d3d9/device_fixture.h"

namespace tessera::test {
namespace {

// A linear congruential generator whose unsigned arithmetic wraps modulo 2^32. Each texel is the
// next state, so a fixed seed gives the same texels, alpha bytes included, in the fast and the
// general render.
std::vector<std::uint32_t> randomTexels(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint32_t> texels(count);
    for (auto& t : texels) t = seed = seed * 1664525u + 1013904223u;
    return texels;
}

// A sprite's alpha is the product of texture and diffuse, or either one selected. A screen
// pass is a sprite drawn without blending: opaque white, its rectangles copy texels.
enum class Pass {
    // Stage 0 selects the texture, and blending stays off.
    copy,
    // The texture is selected as in copy, then blended with ONE and ONE onto the background.
    add,
    // Colour and alpha are both texture times diffuse, blended by source alpha and its inverse.
    modulate,
    modulateDiffuseAlpha,
    modulateTextureAlpha,
    // Opaque white diffuse, alpha taken from the vertices, no blending.
    whiteScreenPass,
    whiteScreenPassWithTextureAlpha,
    whiteScreenPassAdded,  // blended by its alpha and one
    // A non-white diffuse modulates the texture, alpha comes from the vertices, and blending stays
    // off.
    tintedScreenPass
};

// Which diagonal the quad's two triangles share.
enum class Diagonal { rising, falling };

// One parameterised case. address applies to both U and V, and filter to both minification and
// magnification. The brace lists in the instantiation fill the members in this order, and the
// defaults give the rising diagonal, a viewport over the whole 80 x 60 target and no second stage.
struct FastPathCase {
    const char* name;
    Pass pass;
    D3DFORMAT textureFormat;
    D3DFORMAT targetFormat;
    DWORD address;
    DWORD filter;
    // Pixel centres sit on whole coordinates, so -0.5 to 12.5 covers the 13 pixels 0 to 12.
    float x0, y0, x1, y1;  // the quad on screen
    // Texture coordinates at the quad's corners; the step per pixel in texels is (u1 - u0) * 13 /
    // (x1 - x0). Example: LinearWhiteScreenPassAddedStretchedFourTimes spans 13/13 over 52 pixels,
    // a quarter texel per pixel starting at 1.125, so every sample lands on a whole eighth of a
    // texel.
    float u0, v0, u1, v1;
    Diagonal diagonal = Diagonal::rising;
    // X, Y, Width, Height, MinZ, MaxZ; for example {7, 5, 41, 33, 0, 1} keeps only pixels 7 to 47
    // across and 5 to 37 down.
    D3DVIEWPORT9 viewport = {0, 0, 80, 60, 0, 1};
    bool passThrough = false;  // a second, untextured stage that passes the colour on
};

class FastPaths : public DeviceTest, public ::testing::WithParamInterface<FastPathCase> {
protected:
    // Each call makes a fresh 80 x 60 render-target texture in the case's target format, covers it
    // with a background, draws the case's quad and reads the frame back. Every resource it creates
    // is released before it returns.
    std::vector<std::uint32_t> render(const FastPathCase& c, bool general) {
        IDirect3DTexture9* targetTexture = nullptr;
        EXPECT_EQ(device_->CreateTexture(80, 60, 1, D3DUSAGE_RENDERTARGET, c.targetFormat,
                                         D3DPOOL_DEFAULT, &targetTexture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* target = nullptr;
        targetTexture->GetSurfaceLevel(0, &target);
        device_->SetRenderTarget(0, target);
        // Seeds 99 and 5 are fixed, so both renders of a case see identical background and texture
        // texels.
        IDirect3DTexture9* background = makeTexture(80, 60, randomTexels(80 * 60, 99));
        IDirect3DTexture9* texture = makeTexture(13, 7, randomTexels(13 * 7, 5), c.textureFormat);

        device_->BeginScene();
        // Blending is off so the background replaces whatever the new target holds. The rectangle
        // from -0.5 to 79.5 covers all 80 x 60 pixels at one texel each, so both renders start
        // from the same frame.
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device_->SetTexture(0, background);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        drawRect(-0.5f, -0.5f, 79.5f, 59.5f, 0xFFFFFFFF);

        device_->SetTexture(0, texture);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSV, c.address);
        // The border colour is what BORDER cases read outside 0..1, as in
        // BorderCopyOfAnOpaqueTexture with coordinates from -0.5 to 1.5.
        device_->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0x80C04020);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
        const bool sprite = c.pass != Pass::copy && c.pass != Pass::add;
        const bool white = c.pass == Pass::whiteScreenPass ||
                           c.pass == Pass::whiteScreenPassWithTextureAlpha ||
                           c.pass == Pass::whiteScreenPassAdded;
        // Screen passes keep blending off. For example, whiteScreenPassAdded counts as white but
        // not as a screen pass, so it blends. tintedScreenPass is not white, yet it is a screen
        // pass and is drawn unblended with colour 0xC080FF40.
        const bool screenPass =
            (white && c.pass != Pass::whiteScreenPassAdded) || c.pass == Pass::tintedScreenPass;
        const DWORD op = sprite ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
        const bool diffuseAlpha =
            c.pass == Pass::modulateDiffuseAlpha || c.pass == Pass::whiteScreenPass ||
            c.pass == Pass::whiteScreenPassAdded || c.pass == Pass::tintedScreenPass;
        const bool textureAlpha =
            c.pass == Pass::modulateTextureAlpha || c.pass == Pass::whiteScreenPassWithTextureAlpha;
        // Example: modulateDiffuseAlpha gives COLOROP MODULATE and ALPHAOP SELECTARG2. Pass::add
        // is neither a sprite nor alpha-selecting, so both ops are SELECTARG1 and the texel passes
        // through unchanged before blending.
        const DWORD alphaOp = diffuseAlpha   ? D3DTOP_SELECTARG2
                              : textureAlpha ? D3DTOP_SELECTARG1
                                             : op;
        device_->SetTextureStageState(0, D3DTSS_COLOROP, op);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // On stage 0 D3DTA_CURRENT reads the diffuse colour, so diffuse-alpha passes take the
        // vertex alpha through CURRENT, while the colour argument stays DIFFUSE.
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2,
                                      diffuseAlpha ? D3DTA_CURRENT : D3DTA_DIFFUSE);
        // Blending is only ever turned on here, and it was turned off before the background, so
        // copies and screen passes draw unblended. For example, whiteScreenPassAdded blends
        // SRCALPHA with ONE, add blends ONE with ONE, and modulate blends SRCALPHA with
        // INVSRCALPHA.
        if (c.pass != Pass::copy && !screenPass) {
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device_->SetRenderState(D3DRS_SRCBLEND,
                                    c.pass == Pass::add ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
            const bool adds = c.pass == Pass::add || c.pass == Pass::whiteScreenPassAdded;
            device_->SetRenderState(D3DRS_DESTBLEND, adds ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        }
        if (general) {
            // Stage 1 multiplies the colour by an all-ones factor and selects CURRENT for alpha,
            // leaving alpha as stage 0 produced it.
            device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
            device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        } else if (c.passThrough) {
            // A stage without a texture that hands the colour on leaves the shortcut open.
            device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            device_->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        }
        device_->SetViewport(&c.viewport);
        drawQuad(c, white ? 0xFFFFFFFF : 0xC080FF40);
        // Stage 1 is disabled after the quad, whatever this render set up, so later draws on the
        // device run with stage 0 alone.
        device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device_->EndScene();

        // The frame is read from the case's target surface before the textures and the target are
        // released.
        std::vector<std::uint32_t> frame = readTarget(target);
        device_->SetTexture(0, nullptr);
        texture->Release();
        background->Release();
        // The back buffer becomes the render target again before the target's references are
        // dropped, so the device's target is not a surface this function is about to release.
        device_->SetRenderTarget(0, backBuffer_);
        target->Release();
        targetTexture->Release();
        return frame;
    }

    // Drops the reference that GetRenderTarget added in the test body; gtest runs TearDown before
    // the DeviceTest destructor.
    void TearDown() override {
        if (backBuffer_) backBuffer_->Release();
    }

    // Rising cases go through drawRect. Falling ones use vertices top-left 0, top-right 1,
    // bottom-left 2 and bottom-right 3, with triangles 0-1-3 and 0-3-2 sharing the edge from 0 to
    // 3. Both texture-coordinate sets carry the same values, z is 0 and rhw is 1.
    void drawQuad(const FastPathCase& c, D3DCOLOR colour) {
        if (c.diagonal == Diagonal::rising) {
            drawRect(c.x0, c.y0, c.x1, c.y1, colour, c.u0, c.v0, c.u1, c.v1);
            return;
        }
        const SpriteVertex v[4] = {{c.x0, c.y0, 0, 1, colour, c.u0, c.v0, c.u0, c.v0},
                                   {c.x1, c.y0, 0, 1, colour, c.u1, c.v0, c.u1, c.v0},
                                   {c.x0, c.y1, 0, 1, colour, c.u0, c.v1, c.u0, c.v1},
                                   {c.x1, c.y1, 0, 1, colour, c.u1, c.v1, c.u1, c.v1}};
        const std::uint16_t indices[6] = {0, 1, 3, 0, 3, 2};
        EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices,
                                                  D3DFMT_INDEX16, v, sizeof(SpriteVertex)),
                  D3D_OK);
    }

    IDirect3DSurface9* backBuffer_ = nullptr;
};

TEST_P(FastPaths, MatchTheGeneralPipeline) {
    // Render-target textures of both 32-bit formats.
    AdapterProfile profile = softwareAdapterProfile();
    // The default profile refuses X8R8G8B8 render-target textures, so this entry is what lets
    // cases with that target format create their target.
    profile.formats.push_back({D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET});
    createDevice(80, 60, {profile});
    device_->GetRenderTarget(0, &backBuffer_);
    const FastPathCase& c = GetParam();
    // The fast render comes first and the general one second, on the same device; counting the
    // differing pixels reports how many differ instead of stopping at the first.
    const std::vector<std::uint32_t> fast = render(c, false);
    const std::vector<std::uint32_t> general = render(c, true);
    ASSERT_EQ(fast.size(), general.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < fast.size(); ++i) differing += fast[i] != general[i];
    EXPECT_EQ(differing, 0u);
}

// Worked cases: AlignedCopy covers pixels 0 to 12 by 0 to 6 with u 0..1 over 13 texels, one texel
// per pixel. SpanOfOnePixel covers only pixel (5, 5), whose centre at u 3.5/13 and v 2.5/7 lies in
// texel (3, 2). SpanPartlyOffTheTarget spans 126 x 40 pixels with 126/13 and 40/7 of the texture,
// again one texel per pixel, while hanging past the left, right and bottom edges.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastPaths,
    ::testing::Values(
        FastPathCase{"AlignedCopy", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP,
                     D3DTEXF_POINT, -0.5f, -0.5f, 12.5f, 6.5f, 0, 0, 1, 1},
        FastPathCase{"StretchedWrappedCopy", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP, D3DTEXF_POINT, 3.3f, 2.7f, 71.1f, 55.2f, -1.3f, -0.7f, 2.6f,
                     3.1f},
        FastPathCase{"BorderCopyOfAnOpaqueTexture", Pass::copy, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_BORDER, D3DTEXF_POINT, 1, 1, 70, 50, -0.5f, -0.5f, 1.5f, 1.5f},
        FastPathCase{"CopyOntoAnOpaqueTarget", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,
                     D3DTADDRESS_CLAMP, D3DTEXF_POINT, 5, 5, 60, 40, -0.2f, -0.2f, 1.2f, 1.2f},
        FastPathCase{"AddedCopy", Pass::add, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP,
                     D3DTEXF_POINT, -0.5f, -0.5f, 79.5f, 59.5f, 0, 0, 6, 8},
        FastPathCase{"AddedCopyOntoAnOpaqueTarget", Pass::add, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                     D3DTADDRESS_BORDER, D3DTEXF_POINT, 2, 3, 77, 58, -0.3f, -0.3f, 1.3f, 1.3f},
        // Row spans: 13 x 7 texels one to one, wherever the rectangle lands.
        FastPathCase{"SpanAtAnIntegerOffset", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP, D3DTEXF_POINT, 20.5f, 9.5f, 33.5f, 16.5f, 0, 0, 1, 1},
        FastPathCase{"SpanAtAFractionalOffset", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP, D3DTEXF_POINT, 20.3f, 9.8f, 33.3f, 16.8f, 0, 0, 1, 1},
        FastPathCase{"SpanOfOnePixel", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP, D3DTEXF_POINT, 4.5f, 4.5f, 5.5f, 5.5f, 3.0f / 13, 2.0f / 7,
                     4.0f / 13, 3.0f / 7},
        FastPathCase{"SpanRepeatedAcrossTheTarget", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP, D3DTEXF_POINT, -0.5f, -0.5f, 79.5f, 59.5f, -0.2f, 0.3f,
                     80.0f / 13 - 0.2f, 60.0f / 7 + 0.3f},
        FastPathCase{"SpanHalvedAndDoubled", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP, D3DTEXF_POINT, -0.5f, -0.5f, 51.5f, 27.5f, 0.01f, 0.01f,
                     2.01f, 0.51f},
        FastPathCase{"SpanMirrored", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_CLAMP, D3DTEXF_POINT, 10.5f, 10.5f, 36.5f, 24.5f, 1, 1, -1, -1},
        FastPathCase{"SpanPartlyOffTheTarget", Pass::copy, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_CLAMP, D3DTEXF_POINT, -30.5f, 50.5f, 95.5f, 90.5f, 0, 0,
                     126.0f / 13, 40.0f / 7},
        FastPathCase{"SpanClippedByTheViewport",
                     Pass::copy,
                     D3DFMT_A8R8G8B8,
                     D3DFMT_X8R8G8B8,
                     D3DTADDRESS_BORDER,
                     D3DTEXF_POINT,
                     2.5f,
                     3.5f,
                     72.5f,
                     55.5f,
                     -0.25f,
                     -0.25f,
                     1.25f,
                     1.25f,
                     Diagonal::rising,
                     {7, 5, 41, 33, 0, 1}},
        FastPathCase{"SpanOnTheOtherDiagonal", Pass::add, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP, D3DTEXF_POINT, 0.5f, 1.5f, 78.5f, 57.5f, 0.1f, 0.2f,
                     78.0f / 13 + 0.1f, 56.0f / 7 + 0.2f, Diagonal::falling},
        FastPathCase{"SpanAddedOntoAnOpaqueTargetInAViewport",
                     Pass::add,
                     D3DFMT_A8R8G8B8,
                     D3DFMT_X8R8G8B8,
                     D3DTADDRESS_BORDER,
                     D3DTEXF_POINT,
                     -0.5f,
                     -0.5f,
                     79.5f,
                     59.5f,
                     -1,
                     -1,
                     2,
                     2,
                     Diagonal::falling,
                     {31, 0, 49, 60, 0, 1}},
        // Texel edges on pixel centres: interpolation decides, and the spans must give way.
        FastPathCase{"TexelEdgesOnPixelCentres", Pass::copy, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP, D3DTEXF_POINT, 0, 0, 26, 14, 0, 0, 1, 1},
        FastPathCase{"LinearSprite", Pass::modulate, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, 4.2f, 3.9f, 66.6f, 51.3f, 0, 0, 1, 1},
        FastPathCase{"PointSpriteOnAnOpaqueTarget", Pass::modulate, D3DFMT_X8R8G8B8,
                     D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP, D3DTEXF_POINT, -0.5f, -0.5f, 40.5f, 30.5f,
                     0, 0, 2, 2},
        // Screen passes: the colour modulated, alpha taken from the vertices or the texture.
        FastPathCase{"LinearSpriteWithDiffuseAlpha", Pass::modulateDiffuseAlpha, D3DFMT_A8R8G8B8,
                     D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, -0.5f, -0.5f, 79.5f, 59.5f,
                     0.02f, 0.03f, 0.97f, 0.99f},
        FastPathCase{"PointSpriteWithDiffuseAlphaOnTheOtherDiagonal", Pass::modulateDiffuseAlpha,
                     D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTEXF_POINT, 3.3f, 2.7f,
                     71.1f, 55.2f, -1.3f, -0.7f, 2.6f, 3.1f, Diagonal::falling},
        FastPathCase{"LinearSpriteWithTextureAlpha", Pass::modulateTextureAlpha, D3DFMT_A8R8G8B8,
                     D3DFMT_X8R8G8B8, D3DTADDRESS_BORDER, D3DTEXF_LINEAR, 4.2f, 3.9f, 66.6f, 51.3f,
                     -0.2f, -0.2f, 1.2f, 1.2f},
        FastPathCase{"SpriteBeforeAStageThatPassesItOn",
                     Pass::modulate,
                     D3DFMT_A8R8G8B8,
                     D3DFMT_A8R8G8B8,
                     D3DTADDRESS_WRAP,
                     D3DTEXF_LINEAR,
                     1.5f,
                     2.5f,
                     70.5f,
                     50.5f,
                     -0.1f,
                     0.2f,
                     2.3f,
                     1.7f,
                     Diagonal::rising,
                     {0, 0, 80, 60, 0, 1},
                     true},
        // Screen passes without blending, through a stage that passes the colour on: opaque
        // white ones copy their texels as rows, one to one or stretched, onto either target
        // format; a tinted one is shaded quad by quad.
        FastPathCase{"WhiteScreenPassOneToOne",
                     Pass::whiteScreenPass,
                     D3DFMT_A8R8G8B8,
                     D3DFMT_A8R8G8B8,
                     D3DTADDRESS_CLAMP,
                     D3DTEXF_POINT,
                     20.5f,
                     9.5f,
                     33.5f,
                     16.5f,
                     0,
                     0,
                     1,
                     1,
                     Diagonal::rising,
                     {0, 0, 80, 60, 0, 1},
                     true},
        FastPathCase{"WhiteScreenPassStretchedOnTheOtherDiagonal", Pass::whiteScreenPass,
                     D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTEXF_POINT, 3.3f, 2.7f,
                     71.1f, 55.2f, -1.3f, -0.7f, 2.6f, 3.1f, Diagonal::falling},
        FastPathCase{"WhiteScreenPassHalvingOntoAnOpaqueTarget", Pass::whiteScreenPass,
                     D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DTADDRESS_BORDER, D3DTEXF_POINT, -0.5f,
                     -0.5f, 51.5f, 27.5f, 0.01f, 0.01f, 2.01f, 0.51f},
        FastPathCase{"WhiteScreenPassWithTextureAlphaInAViewport",
                     Pass::whiteScreenPassWithTextureAlpha,
                     D3DFMT_A8R8G8B8,
                     D3DFMT_A8R8G8B8,
                     D3DTADDRESS_BORDER,
                     D3DTEXF_POINT,
                     -0.5f,
                     -0.5f,
                     79.5f,
                     59.5f,
                     -1,
                     -1,
                     2,
                     2,
                     Diagonal::rising,
                     {31, 0, 49, 60, 0, 1},
                     true},
        FastPathCase{"WhiteScreenPassWithTexelEdgesOnPixelCentres", Pass::whiteScreenPass,
                     D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTEXF_POINT, 0, 0, 26,
                     14, 0, 0, 1, 1},
        FastPathCase{"LinearWhiteScreenPass", Pass::whiteScreenPass, D3DFMT_A8R8G8B8,
                     D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, -0.5f, -0.5f, 12.5f, 6.5f,
                     0, 0, 1, 1},
        FastPathCase{"WhiteScreenPassAddedStretchedFourTimes", Pass::whiteScreenPassAdded,
                     D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTEXF_POINT, 0.5f, 0.5f,
                     80.5f, 60.5f, 1.125f / 13, 1.125f / 7, 21.125f / 13, 16.125f / 7},
        FastPathCase{"WhiteScreenPassAddedOntoAnOpaqueTarget", Pass::whiteScreenPassAdded,
                     D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP, D3DTEXF_POINT, -0.5f,
                     -0.5f, 79.5f, 59.5f, 0, 0, 6, 8, Diagonal::falling},
        FastPathCase{"TintedScreenPass", Pass::tintedScreenPass, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
                     D3DTADDRESS_CLAMP, D3DTEXF_POINT, -0.5f, -0.5f, 12.5f, 6.5f, 0, 0, 1, 1},
        // Bilinear white screen passes away from texel centres, stretched or shrunk so that
        // every position is a whole number of eighths of a texel, as the post passes place
        // them: filtered by rows wherever the rectangle lands and however it is addressed. At
        // arbitrary positions some pixel lies too near a texel edge or a step of the weights
        // for the rows to be certain, and the pass is shaded quad by quad.
        FastPathCase{"LinearWhiteScreenPassAddedStretchedFourTimes", Pass::whiteScreenPassAdded,
                     D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, 0, 0, 52,
                     28, 1.125f / 13, 1.125f / 7, 14.125f / 13, 8.125f / 7},
        FastPathCase{"LinearWhiteScreenPassHalving", Pass::whiteScreenPass, D3DFMT_A8R8G8B8,
                     D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, 0, 0, 7, 4, 1.0f / 13,
                     1.0f / 7, 15.0f / 13, 9.0f / 7},
        FastPathCase{"LinearWhiteScreenPassDoubledAndWrapped", Pass::whiteScreenPass,
                     D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTEXF_LINEAR, 0, 0, 52,
                     28, -12.75f / 13, -3.25f / 7, 13.25f / 13, 10.75f / 7, Diagonal::falling},
        FastPathCase{"LinearWhiteScreenPassBorderedOntoAnOpaqueTarget", Pass::whiteScreenPass,
                     D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DTADDRESS_BORDER, D3DTEXF_LINEAR, 2, 1, 78,
                     57, -2.875f / 13, -1.875f / 7, 16.125f / 13, 12.125f / 7},
        FastPathCase{"LinearWhiteScreenPassWithTextureAlphaInAViewport",
                     Pass::whiteScreenPassWithTextureAlpha,
                     D3DFMT_A8R8G8B8,
                     D3DFMT_A8R8G8B8,
                     D3DTADDRESS_CLAMP,
                     D3DTEXF_LINEAR,
                     0,
                     0,
                     80,
                     60,
                     0.125f / 13,
                     0.375f / 7,
                     20.125f / 13,
                     15.375f / 7,
                     Diagonal::rising,
                     {31, 3, 18, 51, 0, 1},
                     true},
        FastPathCase{"LinearWhiteScreenPassAddedMirrored", Pass::whiteScreenPassAdded,
                     D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP, D3DTEXF_LINEAR, 10, 6, 70,
                     50, 14.125f / 13, 8.25f / 7, -15.875f / 13, -13.75f / 7, Diagonal::falling},
        FastPathCase{"LinearWhiteScreenPassOnStepsOfTheWeights", Pass::whiteScreenPass,
                     D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, 0, 0, 80,
                     60, 3.5f / 13, 2.5f / 7, (3.5f + 80.0f / 512) / 13, (2.5f + 60.0f / 512) / 7},
        FastPathCase{"LinearWhiteScreenPassAtArbitraryPositions", Pass::whiteScreenPass,
                     D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTEXF_LINEAR, 3.3f, 2.7f,
                     71.1f, 55.2f, -1.3f, -0.7f, 2.6f, 3.1f, Diagonal::falling}),
    [](const ::testing::TestParamInfo<FastPathCase>& info) {
        // Each case's name becomes its test name, so names must stay unique and use only letters,
        // digits and underscores, as gtest requires.
        return std::string(info.param.name);
    });

// Screen passes one to one, as a post-effect chain draws them: an opaque white rectangle over
// a whole target of each size, at an offset in pixels, modulating a texture of the target's
// size with alpha from the vertices, with a constant rhw. Bilinear samples at texel centres
// and within 1/512 of a texel of them read one texel and go as rows; a quarter texel off they
// mix texels and are shaded. Each is drawn both ways and must match bit for bit.
class ScreenPasses : public DeviceTest {
protected:
    // Inside ScreenPasses this struct hides the enum Pass of the enclosing namespace.
    struct Pass {
        UINT width, height;
        float offsetX, offsetY;  // of the rectangle, in pixels
        float texelShift;        // of the texture coordinates, in texels
        // All four vertices get the same rhw, so perspective-correct interpolation reduces to
        // linear. Values other than 1 check that the fast path still agrees with the general one.
        float rhw;
        DWORD filter;
    };

    // Target and texture share the pass's size, and the texture uses a fixed seed, so both renders
    // of a pass start from identical inputs. The clear gives a defined colour to pixels an offset
    // rectangle leaves uncovered, such as the top 5 rows and right 3 columns at offset (-3, 5).
    std::vector<std::uint32_t> render(const Pass& p, bool general) {
        IDirect3DTexture9* targetTexture = nullptr;
        EXPECT_EQ(device_->CreateTexture(p.width, p.height, 1, D3DUSAGE_RENDERTARGET,
                                         D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &targetTexture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* target = nullptr;
        targetTexture->GetSurfaceLevel(0, &target);
        device_->SetRenderTarget(0, target);
        IDirect3DTexture9* texture =
            makeTexture(p.width, p.height, randomTexels(std::size_t{p.width} * p.height, 7));

        device_->BeginScene();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x20406080, 1.0f, 0);
        device_->SetTexture(0, texture);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, p.filter);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, p.filter);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Alpha is the vertices' own white, selected through DIFFUSE, unlike the fast-path
        // diffuse-alpha cases that read it through CURRENT.
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        if (general) {
            device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
            device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        }
        // Example: width 40 with a shift of 0.25 gives u0 = 0.00625. u spans exactly 1 across 40
        // pixels, so each pixel moves one texel and every sample sits a quarter texel off a texel
        // centre. An offset of 0.5, as in the 320 x 240 case, puts x0 at 0 and each pixel centre
        // on a texel edge.
        const float x0 = p.offsetX - 0.5f, y0 = p.offsetY - 0.5f;
        const float x1 = x0 + static_cast<float>(p.width), y1 = y0 + static_cast<float>(p.height);
        const float u0 = p.texelShift / static_cast<float>(p.width);
        const float v0 = p.texelShift / static_cast<float>(p.height);
        const float u1 = u0 + 1.0f, v1 = v0 + 1.0f;
        const SpriteVertex v[4] = {{x0, y0, 0, p.rhw, 0xFFFFFFFF, u0, v0, u0, v0},
                                   {x1, y0, 0, p.rhw, 0xFFFFFFFF, u1, v0, u1, v0},
                                   {x0, y1, 0, p.rhw, 0xFFFFFFFF, u0, v1, u0, v1},
                                   {x1, y1, 0, p.rhw, 0xFFFFFFFF, u1, v1, u1, v1}};
        // Triangles 0-1-2 and 2-1-3 share the edge from the top-right to the bottom-left corner.
        const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices,
                                                  D3DFMT_INDEX16, v, sizeof(SpriteVertex)),
                  D3D_OK);
        // Stage 1 is disabled after the draw, so each pass's fast render starts with stage 0 alone
        // even after the previous pass's general render.
        device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device_->EndScene();

        std::vector<std::uint32_t> frame = readTarget(target);
        device_->SetTexture(0, nullptr);
        texture->Release();
        device_->SetRenderTarget(0, backBuffer_);
        target->Release();
        targetTexture->Release();
        return frame;
    }

    void TearDown() override {
        if (backBuffer_) backBuffer_->Release();
    }

    IDirect3DSurface9* backBuffer_ = nullptr;
};

TEST_F(ScreenPasses, OneToOneMatchTheGeneralPipeline) {
    createDevice(64, 48);
    device_->GetRenderTarget(0, &backBuffer_);
    // render draws through DrawIndexedPrimitiveUP and never sets a vertex format, so the sprite
    // format is set once here and the device keeps it for every pass.
    device_->SetFVF(kSpriteFvf);
    // kWithin = 1/600 lies below 1/512 of a texel and kBeyond = 1/500 above it, so the signed
    // cases probe that bound from both sides and in both directions.
    constexpr float kQuarter = 0.25f, kWithin = 1.0f / 600, kBeyond = 1.0f / 500;
    const Pass passes[] = {
        {13, 7, 0, 0, 0, 1, D3DTEXF_LINEAR},
        {13, 7, 0, 0, kWithin, 1, D3DTEXF_LINEAR},
        {13, 7, 0, 0, -kWithin, 1, D3DTEXF_LINEAR},
        {13, 7, 0, 0, kBeyond, 1, D3DTEXF_LINEAR},
        {13, 7, 0, 0, -kBeyond, 0.37f, D3DTEXF_LINEAR},
        {13, 7, 2, 1, 0, 0.37f, D3DTEXF_LINEAR},
        {40, 30, 0, 0, 0, 1, D3DTEXF_LINEAR},
        {40, 30, -3, 5, 0, 1, D3DTEXF_LINEAR},
        {40, 30, 0, 0, kQuarter, 1, D3DTEXF_LINEAR},
        {40, 30, 0, 0, 0, 2.5f, D3DTEXF_POINT},
        {320, 240, 0, 0, 0, 1, D3DTEXF_LINEAR},
        {320, 240, 0, 0, 1.0f / 1024, 1, D3DTEXF_LINEAR},
        {320, 240, 0.5f, 0.5f, 0, 1, D3DTEXF_LINEAR},
        {1280, 960, 0, 0, 0, 1, D3DTEXF_LINEAR},
        {1280, 960, 0, 0, 0, 0.37f, D3DTEXF_LINEAR},
        {1280, 960, 0, 0, kQuarter, 1, D3DTEXF_LINEAR},
    };
    // Each pass renders fast, then general, on the same device; the failure message names the pass
    // so a mismatch points at its row.
    for (const Pass& p : passes) {
        const std::vector<std::uint32_t> fast = render(p, false);
        const std::vector<std::uint32_t> general = render(p, true);
        ASSERT_EQ(fast.size(), general.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < fast.size(); ++i) differing += fast[i] != general[i];
        EXPECT_EQ(differing, 0u) << p.width << " x " << p.height << " at (" << p.offsetX << ", "
                                 << p.offsetY << "), shifted " << p.texelShift << " texels, rhw "
                                 << p.rhw << ", filter " << p.filter;
    }
}

}  // namespace
}  // namespace tessera::test
