#pragma once
#include <cstdint>

#include "framework/core/hash.h"
#include "framework/core/list.h"
#include "framework/sprite/backend.h"

// The records of the sprite library. Every record but the context and the animation comes from
// a pool of the module. Records referenced by others carry two counts: internal (held by other
// records of the library) and script (held by their creator); a record goes when a decrement
// leaves both at zero.

struct PEL_SPRITE_CONTEXT;
struct PEL_SPRITE_RENDERER;
struct PEL_SPRITE_TEXT;
struct PEL_SPRITE;

struct PEL_SPRITE_CONTEXT {
    PEL_SPRITE_BACKEND backend;  // a copy of the creator's table
    PEL_LIST images;
    PEL_HASH imageCache;  // lower-cased name -> image; releases nothing itself
    PEL_LIST fonts;
    PEL_LIST renderers;
    PEL_LIST_LINK link;  // in the module's context list
};

struct PEL_SPRITE_IMAGE {
    char16_t* name;  // the cache key; NULL for text images
    int32_t internalCount;
    int32_t scriptCount;
    PelSpriteBackendImage* handle;
    PEL_SPRITE_CONTEXT* context;
    PEL_LIST_LINK link;
};

struct PEL_SPRITE_RECT {
    int32_t internalCount;
    int32_t scriptCount;
    PEL_SPRITE_IMAGE* image;
    uint32_t x, y, width, height;
    int32_t originX, originY;
    PEL_SPRITE_RENDERER* renderer;
    PEL_LIST_LINK link;
    PEL_SPRITE_TEXT* pendingText;
    uint32_t drawnWidth, drawnHeight;
    PEL_LIST_LINK textLink;  // in the renderer's pending-text list while a text is pending
    // What every quad of the rect starts from, fixed at creation: the corners about the origin
    // (left, top, right, bottom) and the texture edges (u left, v top, u right, v bottom).
    float edges[4];
    float texture[4];
};

// The computed state of a sprite, and of each renderer root. What a quad's batch header and
// colour need lies first, so that drawing a sprite whose quad is cached reads only those fields.
struct PEL_SPRITE_STATE {
    int32_t blendCode;
    int32_t alphaTestCode;
    int32_t filterCode;
    float effectiveAlphaReference;  // what the backend gets
    float red, green, blue, alpha;
    float matrix[4][3];  // row vectors; row 3 is the translation
    int32_t blend;
    int32_t alphaTest;
    float alphaReference;  // as inherited
    int32_t scaling;
    float speed;  // the time scale handed to the children
};

struct PEL_SPRITE_RENDERER {
    uint32_t width, height;
    uint32_t screenWidth, screenHeight;
    uint32_t textSpeed;         // 8.8
    PEL_SPRITE_STATE roots[4];  // by the top-level sprite's mirror flags: none, X, Y, both
    PEL_LIST textFormats;
    PEL_LIST rects;
    PEL_LIST pendingTexts;
    PEL_LIST animations;
    PEL_LIST visibleSprites;
    PEL_LIST hiddenSprites;
    uint32_t levelCount;
    PEL_LIST* levels;
    uint32_t levelMembers;  // sprites in the level lists
    // The sprites of the level lists in draw order, listed again by the first draw after any
    // list changed: the draw then walks an array, which it can read ahead in, instead of links.
    bool drawOrderStale;
    uint32_t drawOrderCount;
    uint32_t drawOrderCapacity;
    PEL_SPRITE** drawOrder;
    // The sprites in the order the last update visited them, by which the next reads ahead.
    uint32_t updateOrderCount;
    uint32_t updateOrderCapacity;
    PEL_SPRITE** updateOrder;
    uint32_t currentBatch;
    PEL_SPRITE_BATCH batches[kPelSpriteBatchCount];
    PEL_SPRITE_CONTEXT* context;
    PEL_LIST_LINK link;
};

// Sprite flags.
enum : uint32_t {
    PEL_SPRITE_DIRTY = 0x1,
    PEL_SPRITE_SHOWN = 0x2,
    PEL_SPRITE_VISIBLE = 0x4,
    PEL_SPRITE_MIRROR_X = 0x8,
    PEL_SPRITE_MIRROR_Y = 0x10,
    PEL_SPRITE_ROTATE_X = 0x20,
    PEL_SPRITE_ROTATE_Y = 0x40,
    PEL_SPRITE_ROTATE_Z = 0x80,
    PEL_SPRITE_TRANSFORM = 0x100,
    PEL_SPRITE_RECT_MIRROR_U = 0x200,
    PEL_SPRITE_RECT_MIRROR_V = 0x400,
    PEL_SPRITE_HOLD = 0x800,
    PEL_SPRITE_SELF_REFERENCE = 0x1000,
    PEL_SPRITE_ANIMATING = 0x2000,
    PEL_SPRITE_QUAD_VALID = 0x4000,
};

struct PEL_SPRITE_ANIMATION;
struct PEL_SPRITE_CURSOR;

// A frame walks the sprites twice: the draw reads the fields from `levelLink` to the state's
// colour (and the rest of the state when it rebuilds the quad); the update reads the fields from
// `flags` to the hidden children's head and writes the state. The fields lie in that order so
// that each walk touches as few cache lines of a sprite as it can; what only rotated,
// transformed or animated sprites and the tree operations read lies behind them.
struct PEL_SPRITE {
    PEL_LIST_LINK levelLink;
    PEL_SPRITE_RECT* rect;
    // The cached quad: x, y, u, v of each corner, as a vertex's first 16-byte lane; the colour
    // of all four is the state's.
    alignas(16) float quad[4][4];
    uint32_t flags;
    float x, y;  // beside the flags, which a move sets dirty
    float animationSpeed;
    PEL_SPRITE_STATE state;
    PEL_LIST_LINK link;  // in the parent's or the renderer's visible or hidden list
    PEL_SPRITE* parent;
    PEL_SPRITE_ANIMATION* animation;
    float scaleX, scaleY;
    int32_t blend;
    int32_t alphaTest;
    float alphaReference;
    int32_t scaling;
    float red, green, blue, alpha;
    PEL_LIST visibleChildren;
    PEL_LIST hiddenChildren;

    PEL_SPRITE_RENDERER* renderer;
    uint32_t level;
    float rotationX, rotationY, rotationZ;
    float transform[4][3];
    PEL_SPRITE_CURSOR* cursor;
    int32_t internalCount;
    int32_t scriptCount;
};

// An animation: a header followed, in the same heap block, by the typed table of its rects and
// by its words. Word 0 is the rect count n; words 1 to n are the rects' places (the rects
// themselves are in the table); then seven tracks, each a header {end, loop} and its records.
struct PEL_SPRITE_ANIMATION {
    int32_t internalCount;
    int32_t scriptCount;
    PEL_SPRITE_RENDERER* renderer;
    PEL_LIST_LINK link;
    uint32_t flags;  // PEL_SPRITE_ANIMATION_HOLD
    uint32_t rectCount;
    PEL_SPRITE_RECT** rects;  // one internal reference held on each
    uint32_t wordCount;
    const uint32_t* words;
};

enum : uint32_t { PEL_SPRITE_ANIMATION_HOLD = 1 };

inline constexpr uint32_t kPelSpriteTrackCount = 7;
inline constexpr uint32_t kPelSpriteNoRecord = 0xFFFFFFFFu;

// Where one track of an animation stands, in word indices of the animation's data.
struct PEL_SPRITE_TRACK_CURSOR {
    uint32_t record;  // kPelSpriteNoRecord when the track has stopped
    uint32_t time;    // 8.8: until the current command, or left in the current key
    uint32_t end;
    uint32_t header;
};

enum : uint32_t { PEL_SPRITE_CURSOR_FIRST_RUN = 1 };

struct PEL_SPRITE_CURSOR {
    uint32_t flags;
    uint32_t consumed;                                     // 8.8
    uint32_t endCountdown;                                 // 8.8, 0 when no end is pending
    PEL_SPRITE_TRACK_CURSOR tracks[kPelSpriteTrackCount];  // 0: commands, 1 to 6: keys
};

struct PEL_SPRITE_FONT {
    uint32_t pixelSize;
    PelSpriteBackendFont* handle;
    PEL_LIST_LINK link;
};

enum : uint32_t {
    PEL_SPRITE_TEXT_CLEAR_THEN_WAIT = 1,  // clear, and draw from the next flush on
    PEL_SPRITE_TEXT_CLEAR = 2,            // clear and draw in the same flush
};

struct PEL_SPRITE_TEXT_FORMAT {
    int32_t internalCount;
    int32_t scriptCount;
    uint32_t flag;
    PEL_SPRITE_FONT* font;
    uint8_t gamma[256];
    uint32_t interval;  // 8.8 text time per character
    float color[4];     // alpha always 0: the clearing colour's
    int32_t drawX, drawY;
    int32_t marginX, marginY;
    PEL_SPRITE_RENDERER* renderer;
    PEL_LIST_LINK link;
};

inline constexpr uint32_t kPelSpriteTextPageUnits = 64;

struct PEL_SPRITE_TEXT_PAGE {
    PEL_LIST_LINK link;
    char16_t units[kPelSpriteTextPageUnits];
};

struct PEL_SPRITE_TEXT {
    PEL_SPRITE_TEXT_FORMAT* format;
    PEL_LIST pages;
    PEL_SPRITE_TEXT_PAGE* page;
    uint32_t index;
    uint32_t clear;
    uint32_t wait;  // 8.8
    int32_t penX, penY;
};
