/*
 * Creates and destroys sprite renderers, the per-context owners of sprite lists, level draw lists,
 * text formats, rects, animations and update bookkeeping. Creation reads the backend's screen
 * size, builds four root states that top-level sprites are updated against, sets up the intrusive
 * lists and one list per level, and links the renderer into its context. Destruction releases what
 * the renderer owns in dependency order before unlinking it. The speed setter scales every root
 * and the text budget together.
 */
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "framework/core/report.h"
#include "framework/sprite/internal.h"
#include "framework/sprite/sprite.h"

namespace tessera::sprite {
namespace {

// Each root translates by the corner its mirror flags reflect about, then scales the renderer's
// resolution to the screen's and flattens z.
void initRoots(PEL_SPRITE_RENDERER* renderer) {
    // The scale maps renderer units to screen pixels, and a zero dimension falls back to 1. For a
    // 640x480 renderer on a 1280x960 screen both scales are 2, and root 3 gets a translation of
    // (1280, 960).
    const float scaleX =
        renderer->width ? static_cast<float>(renderer->screenWidth) / renderer->width : 1.0f;
    const float scaleY =
        renderer->height ? static_cast<float>(renderer->screenHeight) / renderer->height : 1.0f;
    // Bit 0 of the root index is the X mirror and bit 1 the Y mirror, matching how the update
    // picks a top-level sprite's root.
    for (int root = 0; root < 4; ++root) {
        PEL_SPRITE_STATE& state = renderer->roots[root];
        state = {};
        const float tx = (root & 1) ? static_cast<float>(renderer->width) : 0.0f;
        const float ty = (root & 2) ? static_cast<float>(renderer->height) : 0.0f;
        state.matrix[0][0] = scaleX;
        state.matrix[1][1] = scaleY;
        state.matrix[3][0] = tx * scaleX;
        state.matrix[3][1] = ty * scaleY;
        // Colour and speed multiply into each top-level sprite's own values, so 1 leaves those
        // values unchanged.
        state.alphaReference = 1.0f;
        state.red = state.green = state.blue = state.alpha = 1.0f;
        state.speed = 1.0f;
    }
}

}  // namespace
}  // namespace tessera::sprite

using namespace tessera::sprite;

PEL_SPRITE_RENDERER* pelSpriteRendererCreate(PEL_SPRITE_CONTEXT* context, uint32_t width,
                                             uint32_t height, uint32_t levels) {
    uint32_t screenWidth = 0, screenHeight = 0;
    // The backend's screen size fills in a zero width or height and sets the root scales.
    context->backend.screenSize(&screenWidth, &screenHeight, context->backend.user);
    auto* renderer = allocate<PEL_SPRITE_RENDERER>(pools().renderers);
    if (!renderer) return nullptr;
    // Batches make the record large: clear it in place rather than through a temporary.
    std::memset(static_cast<void*>(renderer), 0, sizeof *renderer);
    renderer->width = width ? width : screenWidth;
    renderer->height = height ? height : screenHeight;
    renderer->screenWidth = screenWidth;
    renderer->screenHeight = screenHeight;
    // 256 is the text budget per update at speed 1, the same times-256 scale that
    // pelSpriteRendererSetSpeed uses.
    renderer->textSpeed = 256;
    initRoots(renderer);
    pelListInit(&renderer->textFormats, offsetof(PEL_SPRITE_TEXT_FORMAT, link), nullptr, nullptr);
    pelListInit(&renderer->rects, offsetof(PEL_SPRITE_RECT, link), nullptr, nullptr);
    // Pending texts are chained through the rect's textLink, so a rect can be in rects and
    // pendingTexts at once. Both sprite lists share PEL_SPRITE::link, so a sprite is in only one
    // of them.
    pelListInit(&renderer->pendingTexts, offsetof(PEL_SPRITE_RECT, textLink), nullptr, nullptr);
    pelListInit(&renderer->animations, offsetof(PEL_SPRITE_ANIMATION, link), nullptr, nullptr);
    pelListInit(&renderer->visibleSprites, offsetof(PEL_SPRITE, link), nullptr, nullptr);
    pelListInit(&renderer->hiddenSprites, offsetof(PEL_SPRITE, link), nullptr, nullptr);
    renderer->levelCount = levels;
    // If the level array cannot be allocated, the renderer works with no levels and no sprite
    // joins a draw list.
    if (levels > 0) {
        renderer->levels =
            static_cast<PEL_LIST*>(pelCheckAlloc(std::calloc(levels, sizeof(PEL_LIST))));
        if (!renderer->levels) renderer->levelCount = 0;
    }
    for (uint32_t level = 0; level < renderer->levelCount; ++level) {
        pelListInit(&renderer->levels[level], offsetof(PEL_SPRITE, levelLink), nullptr, nullptr);
    }
    renderer->context = context;
    pelListAppend(&context->renderers, renderer);
    return renderer;
}

void pelSpriteRendererDestroy(PEL_SPRITE_RENDERER* renderer) {
    // A destroyed sprite hands its children to the top-level lists, so the whole tree goes.
    for (;;) {
        // Hidden sprites go first, then visible ones. Each release may push children into either
        // list, so the loop rechecks both until they are empty.
        auto* sprite = static_cast<PEL_SPRITE*>(pelListFirst(&renderer->hiddenSprites));
        if (!sprite) sprite = static_cast<PEL_SPRITE*>(pelListFirst(&renderer->visibleSprites));
        if (!sprite) break;
        pelSpriteRelease(sprite);
    }
    // Level lists are freed only after every sprite is gone, because releasing a sprite clears its
    // rect and leaves its level list.
    std::free(renderer->levels);
    renderer->levels = nullptr;
    renderer->levelCount = 0;
    std::free(renderer->drawOrder);
    std::free(renderer->updateOrder);
    // Animations, rects and formats go after the sprites, which detach their animation and drop
    // their rect reference as they are released.
    while (auto* animation =
               static_cast<PEL_SPRITE_ANIMATION*>(pelListFirst(&renderer->animations))) {
        pelSpriteAnimationRelease(animation);
    }
    while (auto* rect = static_cast<PEL_SPRITE_RECT*>(pelListFirst(&renderer->rects))) {
        pelSpriteRectRelease(rect);
    }
    while (auto* format =
               static_cast<PEL_SPRITE_TEXT_FORMAT*>(pelListFirst(&renderer->textFormats))) {
        pelSpriteTextFormatRelease(format);
    }
    unlinkFrom(&renderer->context->renderers, renderer);
    pelMempoolFreeBlock(renderer, &pools().renderers);
}

void pelSpriteRendererSetSpeed(PEL_SPRITE_RENDERER* renderer, float speed) {
    for (PEL_SPRITE_STATE& root : renderer->roots) root.speed = speed;
    // This uses the same times-256 scale as create: speed 0.5 gives a budget of about 128 per
    // update, and speed 1 gives 256.
    renderer->textSpeed = roundTime(speed * 256.0f);
}
