/*
 * Checks how the sprite renderer turns visible sprites into four-vertex quads, groups them into
 * batches and hands them to the recording backend. Each test builds sprites under the fixture's
 * renderer and runs frame(), which updates and then draws. It then reads what the backend
 * recorded: the slot numbers of its calls, and the batch lists passed in each slot-4 call. The
 * cases cover mode inheritance and translation to backend codes, batch splitting and flushing,
 * mirroring, scaling to the screen, the matrix chain from parent to child, and draw order by
 * level.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/framework/sprite/sprite_fixture.h"
#include "tests/framework/support/report_capture.h"

namespace tessera::test {
namespace {

class BatchTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        renderer = makeRenderer();
        rectA = makeRect(renderer, u"a.png");
        rectB = makeRect(renderer, u"b.png");
        // Clears whatever the renderer and rect creation recorded, so slots() and draws start
        // empty for the test body.
        backend.clear();
    }
    // One frame: update, then draw.
    void frame() {
        // The draw uses the state computed by the update, so the order of these two calls matters.
        pelSpriteRendererUpdate(renderer);
        pelSpriteRendererDraw(renderer);
    }
    // The batches handed over in the frame's only slot-4 call.
    const std::vector<PEL_SPRITE_BATCH>& onlyDraw() {
        // at(0) throws when nothing was drawn, so a missing draw fails the test without reading
        // past the vector.
        EXPECT_EQ(backend.draws.size(), 1u);
        return backend.draws.at(0);
    }

    PEL_SPRITE_RENDERER* renderer = nullptr;
    PEL_SPRITE_RECT* rectA = nullptr;
    PEL_SPRITE_RECT* rectB = nullptr;
};

TEST_F(BatchTest, SameImageAndModesShareABatchAndChangesSplit) {
    makeSprite(renderer, rectA);
    makeSprite(renderer, rectA);
    // Sprite blend 3 reaches the backend as code 2. It differs from its neighbours, so it splits
    // the rectA run into 8, 4 and 4 vertices before rectB starts the fourth batch.
    makeSprite(renderer, rectA)->blend = 3;
    makeSprite(renderer, rectA);
    makeSprite(renderer, rectB);
    frame();
    const auto& batches = onlyDraw();
    ASSERT_EQ(batches.size(), 4u);
    const uint32_t counts[] = {8, 4, 4, 4};
    const int32_t blends[] = {0, 2, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(batches[i].vertexCount, counts[i]);
        EXPECT_EQ(batches[i].blend, blends[i]);
        EXPECT_EQ(batches[i].mask, nullptr);
    }
    EXPECT_EQ(batches[0].image, rectA->image->handle);
    EXPECT_EQ(batches[3].image, rectB->image->handle);
    // Begin (2), one draw (4) and end (3). The batches are handed over together in one call, not
    // one call per batch.
    EXPECT_EQ(backend.slots(), (std::vector<int>{2, 4, 3}));
}

TEST_F(BatchTest, FullBatchesAreFlushedTogetherAndDrawingGoesOnInBatchZero) {
    // Alternating blends give every sprite its own batch. Sprite 0 gets blend 1 (code 0) and odd
    // sprites get blend 2 (code 1).
    for (int i = 0; i < 129; ++i) makeSprite(renderer, rectA, float(i))->blend = i % 2 ? 2 : 1;
    frame();
    ASSERT_EQ(backend.draws.size(), 2u);
    // 128 batches fill the table and are flushed in one call. Sprite 127 is odd, so its batch
    // carries code 1.
    ASSERT_EQ(backend.draws[0].size(), 128u);
    EXPECT_EQ(backend.draws[0][127].blend, 1);
    ASSERT_EQ(backend.draws[1].size(), 1u);
    EXPECT_EQ(backend.draws[1][0].vertices[0].x, 128.0f);
    // After the draw, the batch table is back at batch 0 and that batch is emptied for the next
    // frame.
    EXPECT_EQ(renderer->currentBatch, 0u);
    EXPECT_EQ(renderer->batches[0].vertexCount, 0u);
}

TEST_F(BatchTest, A512VertexBatchContinuesInTheNextWithTheSameHeader) {
    for (int i = 0; i < 129; ++i) makeSprite(renderer, rectA, float(i));
    frame();
    const auto& batches = onlyDraw();
    ASSERT_EQ(batches.size(), 2u);
    // 128 sprites of four vertices give 512, a full batch, so the 129th sprite's quad goes into
    // batch 1. Batch 1 copies the image and blend of batch 0 instead of starting a new run.
    EXPECT_EQ(batches[0].vertexCount, 512u);
    EXPECT_EQ(batches[1].vertexCount, 4u);
    EXPECT_EQ(batches[1].image, batches[0].image);
    EXPECT_EQ(batches[1].blend, batches[0].blend);
    EXPECT_EQ(batches[1].vertices[0].x, 128.0f);
}

TEST_F(BatchTest, ADrawWithNothingVisibleCallsBeginAndEndOnly) {
    pelSpriteCreate(renderer);                             // no rect
    pelSpriteSetShow(makeSprite(renderer, rectA), false);  // hidden
    frame();
    // No slot-4 call happens at all, because neither sprite yields a quad: one has no rect and the
    // other is hidden.
    EXPECT_EQ(backend.slots(), (std::vector<int>{2, 3}));
}

TEST_F(BatchTest, ModesAreInheritedAndTranslatedToBackendCodes) {
    struct Case {
        int32_t parentBlend, blend;
        int32_t parentTest, test;
        float parentReference, reference;
        int32_t parentScaling, scaling;
        int32_t blendCode, testCode;
        float sentReference;
        int32_t filter;
    };
    // A child's 0 in blend, test or scaling takes the parent's value. Blend maps 1 to 0, 2 to 1, 3
    // to 2 and 9 to 8. Scaling 1 gives point filtering (filter 0). The reference travels with the
    // test mode: the inherited test 5 sends the parent's 0.7, while own test 3 with own reference
    // 0 sends 0.
    const Case cases[] = {
        {3, 0, 0, 0, 0.7f, 0.2f, 0, 0, 2, 0, 0.0f, 1},  // blend inherited
        {3, 1, 0, 0, 0.7f, 0.2f, 0, 1, 0, 0, 0.0f, 0},  // 1: no blending; scaling 1: point
        {9, 2, 1, 0, 0.7f, 0.2f, 2, 0, 1, 0, 0.0f, 1},  // test 1 sends reference 0
        {0, 0, 5, 0, 0.7f, 0.2f, 0, 0, 0, 4, 0.7f, 1},  // mode and reference inherited
        {0, 9, 5, 3, 0.7f, 0.2f, 1, 2, 8, 2, 0.2f, 1},  // the sprite's own
        {0, 0, 5, 3, 0.7f, 0.0f, 1, 0, 0, 2, 0.0f, 0},  // own test, own zero reference; point
    };
    for (const Case& c : cases) {
        PEL_SPRITE* parent = pelSpriteCreate(renderer);
        parent->blend = c.parentBlend;
        parent->alphaTest = c.parentTest;
        parent->alphaReference = c.parentReference;
        parent->scaling = c.parentScaling;
        PEL_SPRITE* child = makeSprite(renderer, rectA);
        child->blend = c.blend;
        child->alphaTest = c.test;
        child->alphaReference = c.reference;
        child->scaling = c.scaling;
        pelSpriteSetParent(child, parent);
        dropScript(child);  // held by the parent only, so it goes with it
        // Drops the previous case's calls, so onlyDraw() sees only this case's frame.
        backend.clear();
        frame();
        const PEL_SPRITE_BATCH& batch = onlyDraw().at(0);
        EXPECT_EQ(batch.blend, c.blendCode);
        EXPECT_EQ(batch.alphaTest, c.testCode);
        EXPECT_EQ(batch.alphaReference, c.sentReference);
        EXPECT_EQ(batch.filter, c.filter);
        // Releasing the parent takes the child with it, so the next case starts with no leftover
        // sprites.
        pelSpriteRelease(parent);
    }
}

TEST_F(BatchTest, ReferencesCloserThanATenThousandthShareABatch) {
    struct Case {
        float second;
        size_t batches;
    };
    // Both sprites use alpha test 2. A difference of 0.000005 in reference keeps one batch, while
    // 0.00002 splits it in two.
    for (const Case& c : {Case{0.500005f, 1}, Case{0.50002f, 2}}) {
        for (float reference : {0.5f, c.second}) {
            PEL_SPRITE* sprite = makeSprite(renderer, rectA);
            sprite->alphaTest = 2;
            sprite->alphaReference = reference;
        }
        backend.clear();
        frame();
        EXPECT_EQ(onlyDraw().size(), c.batches) << c.second;
        // Destroying and recreating the renderer removes this case's two sprites. rectA is made
        // again because the old one belonged to the destroyed renderer.
        pelSpriteRendererDestroy(renderer);
        renderer = makeRenderer();
        rectA = makeRect(renderer, u"a.png");
    }
}

TEST_F(BatchTest, MirroredTopLevelSpriteReflectsAcrossTheRenderer) {
    PEL_SPRITE* sprite = makeSprite(renderer, makeRect(renderer, u"a.png", 20, 8), 10, 4);
    pelSpriteSetReverse(sprite, true, false);
    frame();
    const PEL_SPRITE_VERTEX* v = onlyDraw().at(0).vertices;
    // The renderer's width here is 640, so a mirrored x becomes 640 - x. The pivot at 10 maps to
    // 630, and the right edge at 10 + 20 = 30 maps to 610.
    EXPECT_EQ(v[0].x, 630.0f);  // the pivot
    EXPECT_EQ(v[0].y, 4.0f);
    EXPECT_EQ(v[2].x, 610.0f);  // the right edge goes left

    // Mirrored in Y too: about the bottom edge.
    pelSpriteSetReverse(sprite, true, true);
    backend.clear();
    frame();
    // Y mirrors as 480 - y. The pivot's 4 gives 476 and the bottom edge at 4 + 8 = 12 gives 468.
    EXPECT_EQ(onlyDraw().at(0).vertices[0].y, 476.0f);
    EXPECT_EQ(onlyDraw().at(0).vertices[1].y, 468.0f);
}

TEST_F(BatchTest, MirroredChildReflectsAboutItsParentsOrigin) {
    PEL_SPRITE* parent = pelSpriteCreate(renderer);
    parent->x = 100;
    PEL_SPRITE* child = makeSprite(renderer, makeRect(renderer, u"a.png", 20, 8), 10, 0);
    pelSpriteSetReverse(child, true, false);
    pelSpriteSetParent(child, parent);
    frame();
    // The child's 10 becomes -10 about the parent at 100, giving 90. Its right edge at 30 becomes
    // -30, giving 70.
    EXPECT_EQ(onlyDraw().at(0).vertices[0].x, 90.0f);
    EXPECT_EQ(onlyDraw().at(0).vertices[2].x, 70.0f);
}

TEST_F(BatchTest, SmallRendererIsScaledToTheScreen) {
    PEL_SPRITE_RENDERER* small = makeRenderer(320, 240);
    makeSprite(small, makeRect(small, u"a.png", 8, 4), 10, 20);
    pelSpriteRendererUpdate(small);
    pelSpriteRendererDraw(small);
    const PEL_SPRITE_VERTEX* v = onlyDraw().at(0).vertices;
    // A 320 by 240 renderer doubles every position: the sprite at (10, 20) with an 8 by 4 rect
    // covers (20, 40) to (36, 48). Corners run top-left, bottom-left, top-right, bottom-right.
    const float expected[4][4] = {{20, 40, 0, 0}, {20, 48, 0, 4}, {36, 40, 8, 0}, {36, 48, 8, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].u, expected[i][2]);  // texture coordinates stay in image pixels
        EXPECT_EQ(v[i].v, expected[i][3]);
    }
}

TEST_F(BatchTest, QuadFollowsOriginRotationScaleTransformAndColour) {
    PEL_SPRITE* parent = pelSpriteCreate(renderer);
    parent->x = 100;
    parent->y = 100;
    parent->alpha = 0.5f;
    pelSpriteSetRotationZ(parent, float(M_PI / 2));
    PEL_SPRITE_IMAGE* image = pelSpriteImageLoad(u"a.png", context);
    // The rect values read as texture origin (32, 16), size 10 by 6 and pivot (2, 3), matching the
    // corners and texture edges checked below.
    PEL_SPRITE_RECT* rect = pelSpriteRectCreate(image, {renderer, 32, 16, 10, 6, 2, 3});
    PEL_SPRITE* child = makeSprite(renderer, rect, 4, 0);
    child->scaleX = 2;
    child->alpha = 0.5f;
    child->red = 0.25f;
    pelSpriteSetParent(child, parent);
    frame();
    // Local corners (-2, -3) .. (8, 3), x doubled, moved by (4, 0), then turned a quarter
    // (x -> y, y -> -x) about the parent at (100, 100).
    const PEL_SPRITE_VERTEX* v = onlyDraw().at(0).vertices;
    const float expected[4][4] = {
        {103, 100, 32, 16}, {97, 100, 32, 22}, {103, 120, 42, 16}, {97, 120, 42, 22}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-4);
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-4);
        EXPECT_EQ(v[i].u, expected[i][2]);
        EXPECT_EQ(v[i].v, expected[i][3]);
        // Alpha multiplies down the chain (0.5 times 0.5). Red is the child's own 0.25.
        EXPECT_EQ(v[i].alpha, 0.25f);
        EXPECT_EQ(v[i].red, 0.25f);
    }

    // A transform applies after rotation and scale, before the position.
    const float shift[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 50, 0};
    pelSpriteSetTransform(parent, shift);
    pelSpriteSetRectReverse(child, true, false);
    backend.clear();
    frame();
    v = onlyDraw().at(0).vertices;
    EXPECT_NEAR(v[0].x, 103, 1e-4);
    EXPECT_NEAR(v[0].y, 150, 1e-4);
    EXPECT_EQ(v[0].u, 42.0f);  // mirrored in U
    EXPECT_EQ(v[2].u, 32.0f);
}

// A plain sprite's matrix is what its own children build on: a plain child, and one turned a
// quarter about X, whose y axis becomes its parent's z row (zero: it is seen edge-on), two
// levels below a turned sprite.
TEST_F(BatchTest, PlainSpritesPassTheirWholeMatrixToTheirChildren) {
    PEL_SPRITE* top = pelSpriteCreate(renderer);
    top->x = 100;
    top->y = 100;
    pelSpriteSetRotationZ(top, float(M_PI / 2));  // x -> y, y -> -x
    PEL_SPRITE* middle = pelSpriteCreate(renderer);
    middle->x = 10;
    middle->scaleX = 2;
    middle->scaleY = 3;
    pelSpriteSetParent(middle, top);
    PEL_SPRITE_RECT* rect = makeRect(renderer, u"a.png", 20, 8);
    PEL_SPRITE* plain = makeSprite(renderer, rect, 1, 2);
    pelSpriteSetParent(plain, middle);
    PEL_SPRITE* turned = makeSprite(renderer, rect, 1, 2);
    pelSpriteSetRotationX(turned, float(M_PI / 2));  // y -> z
    pelSpriteSetParent(turned, middle);
    frame();
    // The middle sprite's axes are (0, 2) and (-3, 0), its origin (100, 110); the children's
    // origin is (94, 112).
    const PEL_SPRITE_VERTEX* v = onlyDraw().at(0).vertices;
    const float expected[2][4][2] = {{{94, 112}, {70, 112}, {94, 152}, {70, 152}},
                                     {{94, 112}, {94, 112}, {94, 152}, {94, 152}}};
    for (int sprite = 0; sprite < 2; ++sprite) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[sprite * 4 + i].x, expected[sprite][i][0], 1e-4) << sprite << i;
            EXPECT_NEAR(v[sprite * 4 + i].y, expected[sprite][i][1], 1e-4) << sprite << i;
        }
    }
}

TEST_F(BatchTest, RectMirrorsSwapTextureEdgesAndTheCachedQuadDrawsTheSame) {
    struct Case {
        bool u, v;
        float left, right, top, bottom;  // the texture edges the corners take
    };
    const Case cases[] = {{false, false, 32, 42, 16, 22},
                          {true, false, 42, 32, 16, 22},
                          {false, true, 32, 42, 22, 16},
                          {true, true, 42, 32, 22, 16}};
    PEL_SPRITE_IMAGE* image = pelSpriteImageLoad(u"a.png", context);
    PEL_SPRITE* sprite =
        makeSprite(renderer, pelSpriteRectCreate(image, {renderer, 32, 16, 10, 6, 2, 3}), 7, 9);
    sprite->red = 0.75f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " v " << c.v);
        pelSpriteSetRectReverse(sprite, c.u, c.v);
        backend.clear();
        frame();
        const std::vector<PEL_SPRITE_VERTEX> built(onlyDraw().at(0).vertices,
                                                   onlyDraw().at(0).vertices + 4);
        // Sprite (7, 9) minus pivot (2, 3) gives the top-left at (5, 6), and the 10 by 6 size
        // reaches (15, 12). Mirroring swaps only the texture edges, never the positions.
        const float expected[4][4] = {{5, 6, c.left, c.top},
                                      {5, 12, c.left, c.bottom},
                                      {15, 6, c.right, c.top},
                                      {15, 12, c.right, c.bottom}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(built[i].x, expected[i][0]);
            EXPECT_EQ(built[i].y, expected[i][1]);
            EXPECT_EQ(built[i].u, expected[i][2]);
            EXPECT_EQ(built[i].v, expected[i][3]);
            EXPECT_EQ(built[i].red, 0.75f);
            EXPECT_EQ(built[i].alpha, 1.0f);
        }
        // Nothing changed: the next frame draws the cached quad, the same to the bit.
        backend.clear();
        frame();
        // A byte compare, so even a rebuilt quad that merely rounds the same way would not be told
        // apart from the cached one.
        EXPECT_EQ(std::memcmp(onlyDraw().at(0).vertices, built.data(), 4 * sizeof built[0]), 0);
    }
}

TEST_F(BatchTest, ExtremeOriginsStayFinite) {
    PEL_SPRITE_IMAGE* image = pelSpriteImageLoad(u"a.png", context);
    makeSprite(renderer, pelSpriteRectCreate(image, {renderer, 0, 0, 4, 4, INT32_MIN, INT32_MAX}));
    frame();
    const PEL_SPRITE_VERTEX* v = onlyDraw().at(0).vertices;
    // The vertex lies at minus the pivot. -INT32_MIN does not fit an int32_t, so 2147483648 here
    // shows the negation ends up in floating point. -INT32_MAX rounds to the float -2147483648.
    EXPECT_EQ(v[0].x, 2147483648.0f);
    EXPECT_EQ(v[0].y, -2147483648.0f);
}

TEST_F(BatchTest, RotationsCombineYThenXThenZ) {
    // The product of the Y half turn and the Z quarter turn takes (10, 0) to (0, 10); the
    // product in the other order would take it to (0, -10).
    PEL_SPRITE* sprite = makeSprite(renderer, makeRect(renderer, u"a.png", 10, 10), 100, 100);
    pelSpriteSetRotationY(sprite, float(M_PI));
    pelSpriteSetRotationZ(sprite, float(M_PI / 2));
    frame();
    const PEL_SPRITE_VERTEX* v = onlyDraw().at(0).vertices;
    EXPECT_NEAR(v[2].x, 100, 1e-4);
    EXPECT_NEAR(v[2].y, 110, 1e-4);
}

TEST_F(BatchTest, ChangingTheRectRebuildsTheQuadWithoutAnUpdate) {
    PEL_SPRITE* sprite = makeSprite(renderer, rectA, 5, 5);
    frame();
    pelSpriteSetRect(sprite, makeRect(renderer, u"c.png", 4, 2));
    backend.clear();
    // No update runs between the rect change and this draw, yet the batch already has the new
    // image and the new 4 by 2 size: the bottom-right corner sits at x 5 + 4 and v 2.
    pelSpriteRendererDraw(renderer);
    const PEL_SPRITE_BATCH& batch = onlyDraw().at(0);
    EXPECT_EQ(batch.image, sprite->rect->image->handle);
    EXPECT_EQ(batch.vertices[3].x, 9.0f);
    EXPECT_EQ(batch.vertices[3].v, 2.0f);
}

TEST_F(BatchTest, HiddenChildFollowsItsParentWhenShownAgain) {
    PEL_SPRITE* parent = pelSpriteCreate(renderer);
    PEL_SPRITE* child = makeSprite(renderer, rectA, 1, 0);
    pelSpriteSetParent(child, parent);
    frame();
    pelSpriteSetShow(child, false);
    parent->x = 50;
    parent->flags |= PEL_SPRITE_DIRTY;
    frame();
    pelSpriteSetShow(child, true);
    backend.clear();
    frame();
    // The parent moved to 50 while the child was hidden. Once shown, the child draws at 50 + 1,
    // not at the 1 it last drew at.
    EXPECT_EQ(onlyDraw().at(0).vertices[0].x, 51.0f);
}

TEST_F(BatchTest, LevelsDrawInOrder) {
    PEL_SPRITE* high = makeSprite(renderer, rectA, 1);
    pelSpriteSetLevel(high, 2);
    makeSprite(renderer, rectA, 2);
    makeSprite(renderer, rectA, 3);
    frame();
    const PEL_SPRITE_BATCH& batch = onlyDraw().at(0);
    // Level 0 sprites draw first in creation order; the sprite moved to level 2 draws last.
    EXPECT_EQ(batch.vertices[0].x, 2.0f);
    EXPECT_EQ(batch.vertices[4].x, 3.0f);
    EXPECT_EQ(batch.vertices[8].x, 1.0f);
}

TEST_F(BatchTest, EachDrawFollowsTheLevelListsAsTheyAreThen) {
    PEL_SPRITE* one = makeSprite(renderer, rectA, 1);
    PEL_SPRITE* two = makeSprite(renderer, rectA, 2);
    PEL_SPRITE* three = makeSprite(renderer, rectA, 3);
    struct Step {
        const char* change;
        std::function<void()> apply;
        std::vector<float> drawn;  // the x of each quad, in draw order
    };
    // The steps build on each other: each later change acts on the state the earlier ones left.
    // Hiding, releasing and clearing the rect each remove a quad from the very next draw, and a
    // newly created sprite is drawn in that frame.
    const Step steps[] = {
        {"none", [] {}, {1, 2, 3}},
        {"level", [&] { pelSpriteSetLevel(one, 2); }, {2, 3, 1}},
        {"hide", [&] { pelSpriteSetShow(two, false); }, {3, 1}},
        {"release", [&] { pelSpriteRelease(three); }, {1}},
        {"show", [&] { pelSpriteSetShow(two, true); }, {2, 1}},
        {"no rect", [&] { pelSpriteSetRect(one, nullptr); }, {2}},
        {"create", [&] { makeSprite(renderer, rectA, 4); }, {2, 4}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        backend.clear();
        frame();
        std::vector<float> drawn;
        for (const PEL_SPRITE_BATCH& batch : onlyDraw()) {
            for (uint32_t i = 0; i < batch.vertexCount; i += 4)
                drawn.push_back(batch.vertices[i].x);
        }
        EXPECT_EQ(drawn, step.drawn);
    }
}

TEST_F(BatchTest, ContextRunsItsRenderersInOrder) {
    makeSprite(renderer, rectA, 1);
    PEL_SPRITE_RENDERER* second = makeRenderer();
    makeSprite(second, makeRect(second, u"a.png"), 2);
    pelSpriteUpdate(context);
    pelSpriteDraw(context);
    // The context calls produce slots 1 and 9. Each renderer then runs its own begin, draw and
    // end, the first created first.
    EXPECT_EQ(backend.slots(), (std::vector<int>{1, 9, 2, 4, 3, 2, 4, 3}));
    ASSERT_EQ(backend.draws.size(), 2u);
    EXPECT_EQ(backend.draws[0][0].vertices[0].x, 1.0f);
    EXPECT_EQ(backend.draws[1][0].vertices[0].x, 2.0f);
}

TEST_F(BatchTest, CodesOutsideTheTablesAreFatal) {
    struct Case {
        int32_t blend, test, scaling;
    };
    // Blend 10 and -1, test 6 and scaling 3 fall outside the codes the earlier cases accept (blend
    // up to 9, test up to 5, scaling up to 2).
    for (const Case& c : {Case{10, 0, 0}, Case{-1, 0, 0}, Case{0, 6, 0}, Case{0, 0, 3}}) {
        PEL_SPRITE* sprite = makeSprite(renderer, rectA);
        sprite->blend = c.blend;
        sprite->alphaTest = c.test;
        sprite->scaling = c.scaling;
        pelSpriteRendererUpdate(renderer);
        ReportCapture capture;
        // The update comes first so the quad is pushed with the sprite's modes already resolved.
        // The push itself raises the fatal report.
        EXPECT_THROW(pelSpriteRendererPushQuad(sprite), FatalReport);
        ASSERT_EQ(ReportCapture::entries().size(), 1u);
        EXPECT_EQ(ReportCapture::entries()[0].text, u"Error: Not Implemented.");
        // Removes this case's sprite so the next case's update does not reach it again.
        pelSpriteRelease(sprite);
    }
}

}  // namespace
}  // namespace tessera::test
