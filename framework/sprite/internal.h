#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/core/mempool.h"
#include "framework/sprite/records.h"

// What the library's files share: the module's pools and the count helpers.
namespace tessera::sprite {

struct Pools {
    PEL_MEMPOOL images;
    PEL_MEMPOOL renderers;
    PEL_MEMPOOL rects;
    PEL_MEMPOOL fonts;
    PEL_MEMPOOL textPages;
    PEL_MEMPOOL textFormats;
    PEL_MEMPOOL texts;
    PEL_MEMPOOL sprites;
    PEL_MEMPOOL cursors;
};
Pools& pools();

template <typename T>
T* allocate(PEL_MEMPOOL& pool) {
    return static_cast<T*>(pelMempoolAllocateBlock(&pool));
}

// Drop one internal reference and destroy the record when both counts are then zero.
void unrefImage(PEL_SPRITE_IMAGE* image);
void unrefRect(PEL_SPRITE_RECT* rect);
void unrefAnimation(PEL_SPRITE_ANIMATION* animation);
void unrefTextFormat(PEL_SPRITE_TEXT_FORMAT* format);

// The fatal report of a code outside the tables.
void reportNotImplemented();

// Half away from zero, clamped to the range of u32.
uint32_t roundTime(float value);

inline void unlinkFrom(PEL_LIST* list, void* element) {
    pelListRemove(list, pelListLink(list, element));
}

// The list a sprite is linked in: its parent's or the renderer's, visible or hidden.
PEL_LIST* placeList(PEL_SPRITE* sprite);
void joinLevel(PEL_SPRITE* sprite);
void leaveLevel(PEL_SPRITE* sprite);

// The sprite of a link in a sprite list (its parent's or the renderer's) or in a level list.
inline PEL_SPRITE* spriteOfLink(PEL_LIST_LINK* link) {
    return reinterpret_cast<PEL_SPRITE*>(reinterpret_cast<char*>(link) -
                                         offsetof(PEL_SPRITE, link));
}
inline PEL_SPRITE* spriteOfLevelLink(PEL_LIST_LINK* link) {
    return reinterpret_cast<PEL_SPRITE*>(reinterpret_cast<char*>(link) -
                                         offsetof(PEL_SPRITE, levelLink));
}

// Neither walk of a frame finds the records of a large tree in cache, and the links of their
// lists would tell where the next sprite lies only once the current one has arrived. Each walk
// therefore reads ahead through an array: the draw through its draw order, the update through
// the order the previous update visited the sprites in. The spans cover the fields each walk
// reads (see PEL_SPRITE).
inline void prefetchSpan(const PEL_SPRITE* sprite, size_t first, size_t end) {
    const auto* const bytes = reinterpret_cast<const char*>(sprite);
    for (size_t offset = first; offset < end; offset += 64) __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + end - 1);
}
inline void prefetchForUpdate(const PEL_SPRITE* sprite) {
    prefetchSpan(sprite, offsetof(PEL_SPRITE, flags),
                 offsetof(PEL_SPRITE, hiddenChildren) + sizeof(PEL_LIST_LINK));
}
inline void prefetchForDraw(const PEL_SPRITE* sprite) {
    prefetchSpan(sprite, 0, offsetof(PEL_SPRITE, state) + sizeof sprite->state);
}

// Calls f on every sprite of the list; the next link is taken before each call, so f may move
// the sprite to another list or destroy it.
template <typename F>
void forEachSprite(PEL_LIST* list, F f) {
    for (PEL_LIST_LINK* link = list->head.next; link != pelListEnd(list);) {
        PEL_LIST_LINK* const next = link->next;
        f(static_cast<PEL_SPRITE*>(pelListElement(list, link)));
        link = next;
    }
}

}  // namespace tessera::sprite
