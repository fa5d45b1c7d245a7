#pragma once
// What "systemClearRuntimeResources" asks of the game engine whose script calls it: each
// engine knows what its world has in flight.
#include "squirrel/squirrel.h"

class RuntimeResourceHost {
public:
    // Removes what the world has in flight (flying bullets and the like) without recording it.
    virtual void clearRuntimeResources() = 0;

protected:
    ~RuntimeResourceHost() = default;
};

// The native of the action and field engines' global contexts; nothing when the calling
// engine has no such resources.
void systemClearRuntimeResources(HSQUIRRELVM vm);
