#pragma once
// The natives that the bootstrap and the script-only contexts share.
#include <cstdint>

#include "squirrel/squirrel.h"

class ScriptObject;

// The global natives (script parameters, screen size, network session, game version, the
// engine switches), the engine natives, inputCustomize, the controller natives and the music
// natives, in that order.
void registerSharedNatives(const ScriptObject& table);

// Script parameters, screen size, network session and game version.
void registerGlobalNatives(const ScriptObject& table);
// engineRequestExit, engineReload, engineResetFrameController, engineSetAudioVolume,
// engineSwitchSeGroup, enginePlaySe, engineGetRandomValue and engineGetRandomRange.
void registerEngineNatives(const ScriptObject& table);
// The same exit, frame-control and audio-volume natives under the names systemRequestExit,
// systemResetFrameController and systemSetAudioVolume, for the contexts of higher engines.
void registerSystemEngineNatives(const ScriptObject& table);
// The random natives under the names systemGetRandomValue and systemGetRandomRange.
void registerSystemRandomNatives(const ScriptObject& table);
// inputCustomize, ctrlIsExist, ctrlGetStatus and ctrlGetEvent.
void registerInputControlNatives(const ScriptObject& table);
// ctrlGetStatus and ctrlGetEvent alone, for the contexts of engines above this target.
void registerControllerReadNatives(const ScriptObject& table);
// bgmPlay, bgmStop, bgmSetVolume, bgmFadeout and bgmPlaySound over the System's music player;
// file names are relative to the calling engine's music directory.
void registerMusicNatives(const ScriptObject& table);

// The calling engine's seeded generator: its next value times 2^-32 (exact in double, rounded
// once to float, so the largest values give 1.0), and an integer from min(a, b) to max(a, b).
// The action engine registers them under its own names.
float engineGetRandomValue(HSQUIRRELVM vm);
int32_t engineGetRandomRange(HSQUIRRELVM vm, int32_t a, int32_t b);

// The natives the action engine's contexts register again, unchanged: the input-customisation
// script of that name on the system input, the music player's stop, fade-out (a negative time
// as 1 ms), volume and one-shot sound (a file of the music directory), the exit request, the
// frame loop's resynchronisation and whether a network session exists.
void inputCustomize(HSQUIRRELVM vm, const char16_t* path);
void bgmStop(HSQUIRRELVM vm);
void bgmFadeout(HSQUIRRELVM vm, int32_t milliseconds);
void bgmSetVolume(HSQUIRRELVM vm, float volume);
void bgmPlaySound(HSQUIRRELVM vm, int32_t channel, const char16_t* name);
void engineRequestExit(HSQUIRRELVM vm);
void engineResetFrameController(HSQUIRRELVM vm);
bool globalIsNetSync(HSQUIRRELVM vm);
