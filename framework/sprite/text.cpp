/*
 * Queues text onto sprite rects and draws it one character at a time through the backend, paced by
 * a per-update budget. A text format shares a context font picked by pixel size, and carries a
 * colour, a gamma table, an origin, margins and a per-character interval. pelSpriteRectDrawText
 * copies the string into a chain of fixed-size pages and lists the rect as pending on its
 * renderer. Each flush resumes from the saved page and index and spends the budget on character
 * waits. Once it reaches the terminator or the end of the pages, it cancels the text, freeing its
 * pages and its format reference.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "framework/core/wide_string.h"
#include "framework/sprite/internal.h"
#include "framework/sprite/sprite.h"

namespace tessera::sprite {

// Drops one internal reference. The format is released when its internal and script counts
// together reach zero.
void unrefTextFormat(PEL_SPRITE_TEXT_FORMAT* format) {
    if (--format->internalCount + format->scriptCount == 0) pelSpriteTextFormatRelease(format);
}

namespace {

// Passed as the budget, this makes a flush ignore waits and draw all the remaining text.
constexpr uint32_t kDrawAll = 0xFFFFFFFFu;
constexpr uint32_t kFontFlags = 4;

// Fonts are shared per context and matched only by pixel size, by a linear scan. A missing one is
// created through the backend and appended to the context's list.
PEL_SPRITE_FONT* findOrCreateFont(PEL_SPRITE_CONTEXT* context, uint32_t pixelSize) {
    PEL_LIST* const fonts = &context->fonts;
    for (PEL_LIST_LINK* link = fonts->head.next; link != pelListEnd(fonts); link = link->next) {
        auto* font = static_cast<PEL_SPRITE_FONT*>(pelListElement(fonts, link));
        if (font->pixelSize == pixelSize) return font;
    }
    const PEL_SPRITE_BACKEND& backend = context->backend;
    PelSpriteBackendFont* handle = backend.fontCreate(backend.user, pixelSize, kFontFlags);
    if (!handle) return nullptr;
    auto* font = allocate<PEL_SPRITE_FONT>(pools().fonts);
    if (!font) return nullptr;
    *font = {};
    font->pixelSize = pixelSize;
    font->handle = handle;
    pelListAppend(fonts, font);
    return font;
}

// Fills a 256-entry lookup with 255 * (i/255)^(1/gamma), rounded, and treats a non-positive gamma
// as 1. For gamma 2, entry 64 is sqrt(64/255) * 255 + 0.5 = 128.25, stored as 128.
void buildGamma(uint8_t table[256], float gamma) {
    const float g = gamma > 0.0f ? gamma : 1.0f;
    for (int i = 0; i < 256; ++i) {
        const float w = std::pow(static_cast<float>(i) / 255.0f, 1.0f / g) * 255.0f + 0.5f;
        table[i] = w < 1.0f ? 0 : w >= 255.0f ? 255 : static_cast<uint8_t>(w);
    }
}

// Saturates to the unsigned 32-bit range: negatives become 0 and values above the maximum become
// the maximum.
uint32_t clampToU32(int64_t value) {
    return value < 0 ? 0 : value > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// Pen moves saturate: margins come from scripts and may be anything.
int32_t movePen(int32_t pen, int64_t step) {
    // The sum is taken in 64 bits and clamped, so a pen at INT32_MAX - 2 moved by 10 stops at
    // INT32_MAX instead of wrapping.
    const int64_t moved = pen + step;
    return static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

// Draws one character at the pen; characters outside the rect are skipped.
void drawCharacter(PEL_SPRITE_RECT* rect, PEL_SPRITE_TEXT* text, char16_t unit) {
    const PEL_SPRITE_TEXT_FORMAT& format = *text->format;
    const PEL_SPRITE_BACKEND& backend = rect->image->context->backend;
    const int64_t right = static_cast<int64_t>(rect->x) + rect->width;
    const int64_t bottom = static_cast<int64_t>(rect->y) + rect->height;
    // The clip box stays inside the rect: a pen left of or above it draws at its edge, never
    // over a neighbouring rect of a shared text image.
    const int64_t x0 = std::clamp<int64_t>(rect->x + int64_t{text->penX}, rect->x, right);
    const int64_t y0 = std::clamp<int64_t>(rect->y + int64_t{text->penY}, rect->y, bottom);
    const uint32_t boxWidth = clampToU32(right - x0);
    const uint32_t boxHeight = clampToU32(bottom - y0);
    // A pen past the right or bottom edge leaves an empty box. The character is then skipped and
    // the pen does not advance.
    if (boxWidth == 0 || boxHeight == 0) return;
    PelSpriteBackendFont* const font = format.font->handle;
    backend.glyphRender(font, unit);
    backend.glyphDraw(rect->image->handle, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0),
                      boxWidth, boxHeight, format.color, font, format.gamma);
    uint32_t advance = 0, lineHeight = 0;
    backend.fontMetrics(&advance, &lineHeight, font);
    // Metrics are read after drawing. With a zero advance, the drawn size and the pen stay as they
    // were.
    if (advance == 0) return;
    // Drawn width keeps the widest extent from the origin. With drawX 4, pen 4 and advance 10 it
    // becomes 10, and the pen moves to 14 plus marginX.
    rect->drawnWidth = std::max(rect->drawnWidth,
                                clampToU32(int64_t{text->penX} - format.drawX + int64_t{advance}));
    rect->drawnHeight = clampToU32(int64_t{text->penY} - format.drawY + int64_t{lineHeight});
    text->penX = movePen(text->penX, int64_t{advance} + format.marginX);
}

// Ends the line. The drawn height takes in the current row even if it had no characters, then the
// pen returns to drawX and moves down by the line height plus marginY.
void lineFeed(PEL_SPRITE_RECT* rect, PEL_SPRITE_TEXT* text) {
    const PEL_SPRITE_TEXT_FORMAT& format = *text->format;
    uint32_t advance = 0, lineHeight = 0;
    rect->image->context->backend.fontMetrics(&advance, &lineHeight, format.font->handle);
    rect->drawnHeight = clampToU32(int64_t{text->penY} - format.drawY + int64_t{lineHeight});
    text->penX = format.drawX;
    text->penY = movePen(text->penY, int64_t{lineHeight} + format.marginY);
}

}  // namespace
}  // namespace tessera::sprite

using namespace tessera::sprite;

// Returns null when no font of that size can be found or made, or when no format block can be
// allocated.
PEL_SPRITE_TEXT_FORMAT* pelSpriteTextFormatCreate(PEL_SPRITE_RENDERER* renderer,
                                                  const PEL_SPRITE_TEXT_FORMAT_DESC& desc) {
    PEL_SPRITE_FONT* font = findOrCreateFont(renderer->context, desc.fontSize);
    if (!font) return nullptr;
    auto* format = allocate<PEL_SPRITE_TEXT_FORMAT>(pools().textFormats);
    if (!format) return nullptr;
    *format = {};
    // The creator holds the script reference, and each pending text that uses the format adds an
    // internal one.
    format->scriptCount = 1;
    format->flag = desc.flag;
    format->font = font;
    buildGamma(format->gamma, desc.gamma);
    // The interval is the wait before each later character, in the same times-256 units as the
    // renderer's text budget.
    format->interval = roundTime(desc.speed * 256.0f);
    format->color[0] = desc.red;
    format->color[1] = desc.green;
    format->color[2] = desc.blue;
    format->color[3] = 0.0f;
    format->drawX = desc.drawX;
    format->drawY = desc.drawY;
    format->marginX = desc.marginX;
    format->marginY = desc.marginY;
    format->renderer = renderer;
    // Listing the format on the renderer lets renderer destroy release it whatever its counts.
    pelListAppend(&renderer->textFormats, format);
    return format;
}

// Unlinks and frees at once, ignoring both counts. Shared uses go through unrefTextFormat instead.
void pelSpriteTextFormatRelease(PEL_SPRITE_TEXT_FORMAT* format) {
    unlinkFrom(&format->renderer->textFormats, format);
    pelMempoolFreeBlock(format, &pools().textFormats);
}

PEL_STATUS pelSpriteRectDrawText(PEL_SPRITE_RECT* rect, PEL_SPRITE_TEXT_FORMAT* format,
                                 const char16_t* text) {
    // The new reference is taken before the old text goes: that text may hold the format's
    // last reference.
    if (format) ++format->internalCount;
    pelSpriteRectCancelText(rect);
    // A null format only cancels the rect's current text.
    if (!format) return PEL_OK;
    auto* pending = allocate<PEL_SPRITE_TEXT>(pools().texts);
    if (!pending) {
        unrefTextFormat(format);
        return PEL_E_CREATE;
    }
    *pending = {};
    pending->format = format;
    pelListInit(&pending->pages, offsetof(PEL_SPRITE_TEXT_PAGE, link), nullptr, nullptr);
    const char16_t* const source = text ? text : u"";
    // The length counts the terminator, and a null string is stored as just the terminator. A
    // 100-unit string is 101 units, so with 64-unit pages it would fill one page and 37 units of a
    // second.
    const size_t units = pelStrLength(source) + 1;
    for (size_t start = 0; start < units; start += kPelSpriteTextPageUnits) {
        auto* page = allocate<PEL_SPRITE_TEXT_PAGE>(pools().textPages);
        // If a page cannot be allocated the copy stops there, and the flush ends the text when it
        // runs off the last page.
        if (!page) break;
        *page = {};
        const size_t count = std::min<size_t>(kPelSpriteTextPageUnits, units - start);
        std::copy(source + start, source + start + count, page->units);
        pelListAppend(&pending->pages, page);
    }
    pending->page = static_cast<PEL_SPRITE_TEXT_PAGE*>(pelListFirst(&pending->pages));
    // Only the clear bits of the format's flag are kept, and the flush consumes them once.
    pending->clear = format->flag & (PEL_SPRITE_TEXT_CLEAR_THEN_WAIT | PEL_SPRITE_TEXT_CLEAR);
    pending->penX = format->drawX;
    pending->penY = format->drawY;
    rect->drawnWidth = 0;
    rect->drawnHeight = 0;
    rect->pendingText = pending;
    // The cancel above unlinked the rect if it had a text, so the rect is in pendingTexts exactly
    // while pendingText is set.
    pelListAppend(&rect->renderer->pendingTexts, rect);
    return PEL_OK;
}

void pelSpriteRectCancelText(PEL_SPRITE_RECT* rect) {
    PEL_SPRITE_TEXT* const pending = rect->pendingText;
    if (!pending) return;
    rect->pendingText = nullptr;
    // This may release the format if the text held its last reference.
    unrefTextFormat(pending->format);
    while (auto* page = static_cast<PEL_SPRITE_TEXT_PAGE*>(pelListFirst(&pending->pages))) {
        pelListRemoveFirst(&pending->pages);
        pelMempoolFreeBlock(page, &pools().textPages);
    }
    pelMempoolFreeBlock(pending, &pools().texts);
    unlinkFrom(&rect->renderer->pendingTexts, rect);
}

void pelSpriteRectFlushText(PEL_SPRITE_RECT* rect, uint32_t budget) {
    PEL_SPRITE_TEXT* const text = rect->pendingText;
    if (!text) return;
    const PEL_SPRITE_TEXT_FORMAT& format = *text->format;
    const PEL_SPRITE_BACKEND& backend = rect->image->context->backend;
    PelSpriteBackendImage* const image = rect->image->handle;
    // textBegin and textEnd bracket every backend draw of this flush, including the early return
    // after a clear.
    backend.textBegin(image);
    if (text->clear) {
        // A clear fills the rect with the format colour, whose fourth component create sets to
        // zero. With clear-then-wait this flush only clears, and drawing starts on the next one.
        const bool thenWait = (text->clear & PEL_SPRITE_TEXT_CLEAR_THEN_WAIT) != 0;
        text->clear = 0;
        backend.imageFill(image, rect->x, rect->y, rect->width, rect->height, format.color);
        if (thenWait) {
            backend.textEnd(image);
            return;
        }
    }
    bool done = false;
    // The text can end only on its last page, which holds the terminator.
    while (text->page) {
        const char16_t unit = text->page->units[text->index];
        if (unit == 0) {
            done = true;
            break;
        }
        // The first character costs nothing because wait starts at zero, and each later one waits
        // interval. With interval 512 and budget 256, one flush draws a character and leaves wait
        // 256, and the next spends 256 and draws the second, so one character appears every two
        // updates.
        if (budget != kDrawAll) {
            if (text->wait > budget) {
                text->wait -= budget;
                break;
            }
            budget -= text->wait;
        }
        text->wait = format.interval;
        if (unit == u'\n') {
            lineFeed(rect, text);
        } else {
            drawCharacter(rect, text, unit);
        }
        // Stepping past a page's last unit moves to the next page, or to null when there is none,
        // which ends the text below.
        if (++text->index == kPelSpriteTextPageUnits) {
            text->index = 0;
            PEL_LIST_LINK* const next = text->page->link.next;
            text->page =
                next == pelListEnd(&text->pages)
                    ? nullptr
                    : static_cast<PEL_SPRITE_TEXT_PAGE*>(pelListElement(&text->pages, next));
        }
    }
    backend.textEnd(image);
    // Only a finished text is cancelled. One that ran out of budget stays pending, keeping its
    // page, index and wait for the next flush.
    if (done || !text->page) pelSpriteRectCancelText(rect);
}

void pelSpriteRendererFlushTexts(PEL_SPRITE_RENDERER* renderer) {
    // Each flush with kDrawAll ends its text and unlinks the rect. The exception is a
    // clear-then-wait text, whose first flush only clears; that rect stays first and the next pass
    // draws it, so the loop ends.
    while (auto* rect = static_cast<PEL_SPRITE_RECT*>(pelListFirst(&renderer->pendingTexts))) {
        pelSpriteRectFlushText(rect, kDrawAll);
    }
}
