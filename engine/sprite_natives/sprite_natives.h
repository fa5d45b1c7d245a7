#pragma once
#include "squirrel/squirrel.h"

class ScriptObject;

// Registers the layered sprite natives (images, renderers, text formats and queued text, rects
// and sprites) in the table. Each native works on the sprite context of the engine whose task
// calls it; records reach scripts as ids of that engine's SpriteHandles.
void registerSpriteNatives(const ScriptObject& root);

// Loads the sprite image of the path resolved against the directory into the calling engine's
// sprite context and returns its id; a failure is the level-0 report with the tag and the path.
void* loadSpriteImageIn(HSQUIRRELVM vm, const char16_t* directory, const char16_t* path,
                        const char* tag);
