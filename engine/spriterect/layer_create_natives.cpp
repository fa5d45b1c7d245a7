// The four natives that make the older sprite layer's images, fonts and renderers, in the layer
// of the engine whose task calls them.
#include <algorithm>

#include "engine/script/script_native.h"
#include "engine/script/script_vm.h"
#include "engine/spriterect/sprite_rect_layer.h"
#include "engine/spriterect/sprite_rect_natives.h"

namespace {

// The most draw levels a renderer gets: each is a slot the renderer allocates up front.
constexpr int32_t kMaxRendererLevels = 4096;

// Sizes and counts from scripts: negative ones are 0.
uint32_t nonNegative(int32_t value) { return static_cast<uint32_t>(std::max(value, 0)); }

void* spriteCreateImage(HSQUIRRELVM vm, const char16_t* path) {
    const ScriptTaskContext* context = scriptContext(vm);
    return context ? spriteRectCreateImageIn(vm, context->scriptDirectory, path) : nullptr;
}

void* spriteCreateDynamicImage(HSQUIRRELVM vm, int32_t width, int32_t height) {
    SpriteRectLayer* layer = spriteRectLayerOf(vm);
    if (!layer) return nullptr;
    return spriteRectHandle(layer->createDynamicImage(nonNegative(width), nonNegative(height)));
}

void* spriteCreateFont(HSQUIRRELVM vm, int32_t pixelSize) {
    SpriteRectLayer* layer = spriteRectLayerOf(vm);
    return layer ? spriteRectHandle(layer->createFont(pixelSize)) : nullptr;
}

// A level count above kMaxRendererLevels is cut to it, with a message.
void* spriteCreateRenderer(HSQUIRRELVM vm, int32_t width, int32_t height, int32_t levels) {
    SpriteRectLayer* layer = spriteRectLayerOf(vm);
    if (!layer) return nullptr;
    if (levels > kMaxRendererLevels) {
        scriptReportError(PEL_REPORT_MESSAGE, u"renderer levels out of range(%d)", levels);
        levels = kMaxRendererLevels;
    }
    return spriteRectHandle(
        layer->createRenderer(nonNegative(width), nonNegative(height), nonNegative(levels)));
}

}  // namespace

void* spriteRectCreateImageIn(HSQUIRRELVM vm, const char16_t* directory, const char16_t* name) {
    SpriteRectLayer* layer = spriteRectLayerOf(vm);
    if (!layer) return nullptr;
    return spriteRectHandle(layer->createImage(directory, name ? name : u""));
}

void registerSpriteRectLayerCreateNatives(const ScriptObject& table) {
    table.addFunction(u"spriteCreateImage", &spriteCreateImage);
    registerSpriteRectBlankCreateNatives(table);
}

void registerSpriteRectBlankCreateNatives(const ScriptObject& table) {
    table.addFunction(u"spriteCreateDynamicImage", &spriteCreateDynamicImage)
        .addFunction(u"spriteCreateFont", &spriteCreateFont)
        .addFunction(u"spriteCreateRenderer", &spriteCreateRenderer);
}
