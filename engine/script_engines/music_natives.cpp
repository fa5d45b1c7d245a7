// The music natives over the System's music player. File names are relative to the calling
// engine's music directory.
#include "engine/script/script_native.h"
#include "engine/script_engines/scripted_engine.h"
#include "engine/script_engines/shared_natives.h"
#include "sound/BgmPlayer.h"

namespace {

// The System's music player of the calling engine; outside an engine every music native does
// nothing.
BgmPlayer* musicPlayer(HSQUIRRELVM vm) {
    Engine* engine = callingEngine(vm);
    return engine ? engine->system()->bgmPlayer() : nullptr;
}

// Falls back to "" when the calling engine does not serve the shared natives or has no music
// directory yet (for example, before its root is interned).
const char16_t* musicDirectory(HSQUIRRELVM vm) {
    const SharedNativeHost* engine = callingSharedNativeHost(vm);
    return engine && engine->musicDirectory() ? engine->musicDirectory() : u"";
}

// The intro and the loop are both looked up in the same music directory. This native stays
// file-local, unlike the others, which the action engine registers again.
void bgmPlay(HSQUIRRELVM vm, const char16_t* intro, const char16_t* loop, bool loopFlag) {
    if (BgmPlayer* player = musicPlayer(vm))
        player->playIntroLoop(musicDirectory(vm), intro, loop, loopFlag);
}

}  // namespace

void bgmSetVolume(HSQUIRRELVM vm, float volume) {
    if (BgmPlayer* player = musicPlayer(vm)) player->setVolume(volume);
}

void bgmPlaySound(HSQUIRRELVM vm, int32_t channel, const char16_t* name) {
    if (BgmPlayer* player = musicPlayer(vm)) player->playSound(channel, musicDirectory(vm), name);
}

void bgmStop(HSQUIRRELVM vm) {
    if (BgmPlayer* player = musicPlayer(vm)) player->stop();
}

// The time is passed on unchanged; the player decides how negative values are treated.
void bgmFadeout(HSQUIRRELVM vm, int32_t milliseconds) {
    if (BgmPlayer* player = musicPlayer(vm)) player->fadeOut(milliseconds);
}

void registerMusicNatives(const ScriptObject& table) {
    table.addFunction(u"bgmPlay", &bgmPlay)
        .addFunction(u"bgmStop", &bgmStop)
        .addFunction(u"bgmSetVolume", &bgmSetVolume)
        .addFunction(u"bgmFadeout", &bgmFadeout)
        .addFunction(u"bgmPlaySound", &bgmPlaySound);
}
