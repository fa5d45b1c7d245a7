/*
 * Drives the sprite device set's function table against a software Direct3D 9 device and checks
 * what reaches that device. Tests check the recorded calls, the render, texture-stage and sampler
 * states read back afterwards, the vertices left in the set and, in one case, the presented
 * pixels. Each test builds batches with makeBatch and sends them through drawBegin and
 * drawBatches, then reads the state the last batch left. The recorder is switched on just before
 * the calls whose arguments a test compares.
 */
#include <cmath>

#include "engine/system/system.h"
#include "platform/d3d9/api/d3d9_enums.h"
#include "tests/engine/sprite/sprite2_fixture.h"

namespace tessera::test {
namespace {

using namespace platform::d3d9;

class DeviceRenderTest : public Sprite2Test {
protected:
    // Writes a width x height PNG in which every pixel is rgba, then loads it through the table.
    // The name is widened byte by byte, so it must be ASCII.
    PelSpriteBackendImage* loadSolid(const std::string& name, uint32_t width, uint32_t height,
                                     std::vector<uint8_t> rgba) {
        std::vector<uint8_t> pixels;
        for (uint32_t i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        writeImage(name, width, height, pixels);
        return table().imageLoad(table().user, 0, widen(name).c_str());
    }
    // The value the device currently holds for a render state, read from its state row rather than
    // from the recorded calls.
    uint32_t renderState(uint32_t state) { return device().renderStateRow(state).value; }
    static std::u16string widen(const std::string& text) {
        return std::u16string(text.begin(), text.end());
    }
};

TEST_F(DeviceRenderTest, BeginSelectsPretransformedModulatedDrawing) {
    recorder().setEnabled(true);
    table().drawBegin(table().user);
    // One 4 x 4 untextured quad is enough to make the set issue its state changes and one draw.
    auto batch = makeBatch(nullptr, 0, 0, 0, {{0, 0, 4, 4, 0, 0, {1, 1, 1, 1}}});
    table().drawBatches(table().user, batch.get(), 1);
    EXPECT_EQ(recorded("SetFVF"), std::vector<std::string>{"580"});  // 0x244
    EXPECT_EQ(renderState(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(renderState(D3DRS_CULLMODE), uint32_t{D3DCULL_NONE});
    for (DWORD stage : {0u, 1u}) {
        for (D3DTEXTURESTAGESTATETYPE state : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) {
            DWORD value = 0;
            device().device()->GetTextureStageState(stage, state, &value);
            EXPECT_EQ(value, DWORD{D3DTOP_MODULATE}) << stage << "/" << state;
        }
    }
    // One quad: four vertices and two triangles in a single call.
    EXPECT_EQ(recorded("DrawIndexedPrimitiveUP"),
              std::vector<std::string>{"4, 0, 4, 2, ptr, 101, ptr, 36"});
}

TEST_F(DeviceRenderTest, TheSystemGivesTheDeviceTheScreenAndTheScale) {
    System system;
    PEL_SPRITE_BACKEND systemTable{};
    // Here the set is built from a System instead of a device and screen size, so it must take the
    // system's device and display size.
    sprite2CreateDeviceSet(&systemTable, &system);
    const Sprite2DeviceSet* systemSet = sprite2Set(systemTable.user);
    EXPECT_EQ(systemSet->target.device, &system.device());
    EXPECT_EQ(systemSet->target.resourceScale, 1);  // no Config yet
    uint32_t width = 1, height = 1;
    systemTable.screenSize(&width, &height, systemTable.user);
    EXPECT_EQ(width, system.displayWidth());
    EXPECT_EQ(height, system.displayHeight());
    EXPECT_EQ(systemTable.drawEnd, table().drawEnd);  // the same slots as every set
    sprite2DestroyDeviceSet(&systemTable);
}

TEST_F(DeviceRenderTest, QuadsAreDrawnInCallsOfAtMost512Vertices) {
    writeImage("a.png", 4, 4, std::vector<uint8_t>(64, 255));
    PEL_SPRITE_CONTEXT* sprites = context();
    PEL_SPRITE_RENDERER* renderer = pelSpriteRendererCreate(sprites, 0, 0, 1);
    PEL_SPRITE_IMAGE* image = pelSpriteImageLoad(u"a.png", sprites);
    ASSERT_NE(image, nullptr);
    PEL_SPRITE_RECT* rect = pelSpriteRectCreate(image, {renderer, 0, 0, 4, 4, 0, 0});
    // 129 sprites on a grid 40 wide and 4 pixels apart make 516 vertices. The set fills one call
    // with 512 (128 quads, 256 triangles) and sends the last quad's 4 vertices in a second call.
    for (int i = 0; i < 129; ++i) {
        PEL_SPRITE* sprite = pelSpriteCreate(renderer);
        pelSpriteSetRect(sprite, rect);
        sprite->x = static_cast<float>(i % 40) * 4;
        sprite->y = static_cast<float>(i / 40) * 4;
    }
    recorder().setEnabled(true);
    drawFrame(0);
    EXPECT_EQ(recorded("DrawIndexedPrimitiveUP"),
              (std::vector<std::string>{"4, 0, 512, 256, ptr, 101, ptr, 36",
                                        "4, 0, 4, 2, ptr, 101, ptr, 36"}));
}

TEST_F(DeviceRenderTest, ResourceScaleSetsTheLogicalSizeThatTexelsAreMappedOver) {
    // At scale 2 a 16 x 8 texture reports a logical size of 32 x 16, and texture coordinates are
    // divided by that logical size.
    remakeDeviceSet(2);
    PelSpriteBackendImage* image = loadSolid("s.png", 16, 8, {255, 0, 0, 255});
    uint32_t width = 0, height = 0;
    table().imageSize(&width, &height, image);
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 16u);
    // An image loaded from a file cannot be written.
    EXPECT_EQ(table().imageIsWritable(image), 0);
    auto batch = makeBatch(image, 0, 0, 0, {{10, 20, 32, 16, 0, 0, {1, 1, 1, 1}}});
    table().drawBatches(table().user, batch.get(), 1);
    const Sprite2Vertex* vertices = set()->vertices;
    // Positions are shifted by half a pixel: 10 becomes 9.5 and 20 becomes 19.5.
    EXPECT_FLOAT_EQ(vertices[0].x, 9.5f);
    EXPECT_FLOAT_EQ(vertices[0].y, 19.5f);
    EXPECT_FLOAT_EQ(vertices[0].uv[0][0], 0.0f);
    // Vertex 3 is the corner (1, 1) in makeBatch's order: u = 32 over a logical width of 32 gives
    // 1.
    EXPECT_FLOAT_EQ(vertices[3].uv[0][0], 1.0f);
    EXPECT_FLOAT_EQ(vertices[3].uv[0][1], 1.0f);
    EXPECT_EQ(vertices[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(vertices[0].z, 0.0f);
    EXPECT_FLOAT_EQ(vertices[0].rhw, 1.0f);
    table().imageRelease(image);
}

TEST_F(DeviceRenderTest, ColoursAreClampedAndRoundedToBytes) {
    // Red 1.5 clamps to 1 (0xFF) and blue -1 clamps to 0. The bytes pack from the top as alpha,
    // red, green, blue: 0x33, 0xFF, 0x80, 0x00.
    auto batch = makeBatch(nullptr, 0, 0, 0, {{0, 0, 4, 4, 0, 0, {1.5f, 0.5f, -1.0f, 0.2f}}});
    table().drawBatches(table().user, batch.get(), 1);
    // 0.5 x 255 + 0.5 = 128; 0.2 x 255 + 0.5 = 51.5 -> 51.
    EXPECT_EQ(set()->vertices[0].colour, 0x33FF8000u);
}

struct BlendCase {
    int32_t code;
    uint32_t enable, source, destination;
};

TEST_F(DeviceRenderTest, BlendCodesSelectTheFactors) {
    const BlendCase cases[] = {
        {0, 0, 0, 0},
        {1, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {2, 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {3, 1, D3DBLEND_ONE, D3DBLEND_ONE},
        {4, 1, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
        {5, 1, D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA},
        {6, 1, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
        {7, 1, D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA},
        {8, 1, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
    };
    for (const BlendCase& c : cases) {
        table().drawBegin(table().user);
        // Every case uses alpha test 3 with reference 0.25. That becomes EQUAL with 0.25 x 255 +
        // 0.5 = 64.25, stored as 64, so the blend code must not disturb it.
        auto batch = makeBatch(nullptr, c.code, 3, 0.25f, {{0, 0, 4, 4, 0, 0, {1, 1, 1, 1}}});
        table().drawBatches(table().user, batch.get(), 1);
        // Code 0 turns blending off, so its factors are left unchecked.
        EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), c.enable) << c.code;
        if (c.enable) {
            EXPECT_EQ(renderState(D3DRS_SRCBLEND), c.source) << c.code;
            EXPECT_EQ(renderState(D3DRS_DESTBLEND), c.destination) << c.code;
        }
        // An explicit alpha test stays whatever the blend.
        EXPECT_EQ(renderState(D3DRS_ALPHAFUNC), uint32_t{D3DCMP_EQUAL}) << c.code;
        EXPECT_EQ(renderState(D3DRS_ALPHAREF), 64u) << c.code;
    }
}

struct AlphaTestCase {
    int32_t blend, test;
    float reference;
    uint32_t enable, function, byte;
};

TEST_F(DeviceRenderTest, AlphaTestCodesSelectTheComparison) {
    // Test codes 1 to 4 give GREATER, LESS, EQUAL and NOTEQUAL. References are clamped to 0..1 and
    // rounded: 0.5 -> 128, 1.5 -> 255, -1 -> 0, and 0.1 -> 25.5 + 0.5 = 26. With test 0, blend
    // codes 1 and 2 still switch on GREATER against 0, while codes 0 and 3 leave the test off.
    const AlphaTestCase cases[] = {
        {0, 0, 0.5f, 0, 0, 0},
        {1, 0, 0.5f, 1, D3DCMP_GREATER, 0},  // blending with alpha switches the test on
        {2, 0, 0.5f, 1, D3DCMP_GREATER, 0},
        {3, 0, 0.5f, 0, 0, 0},
        {0, 1, 0.5f, 1, D3DCMP_GREATER, 128},
        {0, 2, 1.5f, 1, D3DCMP_LESS, 255},
        {0, 3, -1.0f, 1, D3DCMP_EQUAL, 0},
        {1, 4, 0.1f, 1, D3DCMP_NOTEQUAL, 26},
    };
    for (const AlphaTestCase& c : cases) {
        table().drawBegin(table().user);
        auto batch =
            makeBatch(nullptr, c.blend, c.test, c.reference, {{0, 0, 4, 4, 0, 0, {1, 1, 1, 1}}});
        table().drawBatches(table().user, batch.get(), 1);
        EXPECT_EQ(renderState(D3DRS_ALPHATESTENABLE), c.enable) << c.blend << "/" << c.test;
        if (c.enable) {
            EXPECT_EQ(renderState(D3DRS_ALPHAFUNC), c.function) << c.blend << "/" << c.test;
            EXPECT_EQ(renderState(D3DRS_ALPHAREF), c.byte) << c.blend << "/" << c.test;
        }
    }
}

TEST_F(DeviceRenderTest, FilterCodesSetEveryFilterOfTheUsedStages) {
    // A textured batch, so stage 0 is in use and its sampler states get set.
    PelSpriteBackendImage* image = loadSolid("f.png", 2, 2, {0, 0, 255, 255});
    recorder().setEnabled(true);
    for (int32_t filter : {0, 1}) {
        table().drawBegin(table().user);
        auto batch = makeBatch(image, 0, 0, 0, {{0, 0, 2, 2, 0, 0, {1, 1, 1, 1}}}, filter);
        table().drawBatches(table().user, batch.get(), 1);
    }
    // Calls are recorded as stage, state and value. Each of the three states must appear once with
    // the value for filter 0 and once with the value for filter 1.
    const auto calls = recorded("SetSamplerState");
    for (const char* expected : {"0, 5, 1", "0, 6, 1", "0, 7, 1", "0, 5, 2", "0, 6, 2", "0, 7, 2"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;
    // Both filter codes leave texture addressing clamped on stage 0.
    for (D3DSAMPLERSTATETYPE state : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV}) {
        DWORD value = 0;
        device().device()->GetSamplerState(0, state, &value);
        EXPECT_EQ(value, DWORD{D3DTADDRESS_CLAMP});
    }
    table().imageRelease(image);
}

struct FatalCase {
    int32_t blend, test, filter;
    const char16_t* text;
};

TEST_F(DeviceRenderTest, CodesOutsideTheTablesAreFatal) {
    const FatalCase cases[] = {
        {9, 0, 0, u"Error: [deviceRender] 未対応のブレンド"},
        {-1, 0, 0, u"Error: [deviceRender] 未対応のブレンド"},
        {0, 5, 0, u"Error: [deviceRender] 未対応のアルファテスト"},
        {0, 0, 2, u"Error: [deviceRender] 未対応のスケーリング"},
    };
    // Codes just past each table (blend 9 and -1, test 5, filter 2) report an error naming the
    // unsupported table, then throw FatalReport.
    for (const FatalCase& c : cases) {
        auto batch =
            makeBatch(nullptr, c.blend, c.test, 0, {{0, 0, 4, 4, 0, 0, {1, 1, 1, 1}}}, c.filter);
        EXPECT_THROW(table().drawBatches(table().user, batch.get(), 1), FatalReport);
        EXPECT_TRUE(wasReported(PEL_REPORT_ERROR, c.text)) << c.blend << c.test << c.filter;
    }
}

// Pixels of alpha 0, 128 and 129 over a blue screen, blended (code 1) with the alpha test
// off and with "greater than 0.5".
TEST_F(DeviceRenderTest, AlphaTestSkipsPixelsAtOrBelowTheReference) {
    // Three red pixels in one row, with alpha 0, 128 and 129.
    writeImage("edge.png", 3, 1, {255, 0, 0, 0, 255, 0, 0, 128, 255, 0, 0, 129});
    PelSpriteBackendImage* image = table().imageLoad(table().user, 0, u"edge.png");
    struct Case {
        int32_t test;
        float reference;
        bool drawn[3];
    };
    // Test 0 under blend 1 still compares greater than 0, so only alpha 0 is skipped. Test 1 at
    // 0.5 compares against 128, so 128 is skipped too and only 129 is drawn.
    const Case cases[] = {{0, 0.0f, {false, true, true}}, {1, 0.5f, {false, false, true}}};
    for (const Case& c : cases) {
        auto batch = makeBatch(image, 1, c.test, c.reference, {{0, 0, 3, 1, 0, 0, {1, 1, 1, 1}}});
        // The drawing runs inside a scene over the clear colour, and the frame comes back through
        // the memory presenter; indices 0 to 2 are the top row's first three pixels.
        const std::vector<uint32_t> frame = drawFrame(0xFF0000FF, [&] {
            table().drawBegin(table().user);
            table().drawBatches(table().user, batch.get(), 1);
        });
        ASSERT_FALSE(frame.empty());
        // A pixel counts as drawn when it differs from the clear colour.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(frame[x] != 0xFF0000FF, c.drawn[x]) << c.test << " x " << x;
    }
    table().imageRelease(image);
}

}  // namespace
}  // namespace tessera::test
