// The bootstrap context: the shared natives, the older sprite layer's natives with the four
// that create its images, fonts and renderers, and the byte-buffer natives.
#include "engine/script/bin_buffer.h"
#include "engine/script_engines/shared_natives.h"
#include "engine/script_engines/simple_engine.h"
#include "engine/spriterect/sprite_rect_natives.h"

namespace simple {

void registerNatives(const ScriptObject& table) {
    registerSharedNatives(table);
    registerSpriteRectLayerCreateNatives(table);
    registerSpriteRectNatives(table);
    registerBinaryNatives(table);
}

}  // namespace simple
