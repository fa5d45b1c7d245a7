// The system context table: the delegate of every other context, so its natives reach every
// script of the field engine.
#include "engine/field/natives/natives.h"
#include "engine/script/bin_buffer.h"
#include "engine/script_engines/shared_natives.h"

namespace vor {

void registerSystemNatives(const ScriptObject& table) {
    registerBinaryNatives(table);
    registerDirectoryNatives(table);
    registerPostEffectNatives(table);
    registerSceneNatives(table);
    registerEntityNatives(table);
    registerControllerNatives(table);
    registerBulletNatives(table);
    registerMusicNatives(table);
}

}  // namespace vor
