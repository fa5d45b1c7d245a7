#pragma once
// What the shared controller and music natives need of the engine whose script calls them.
// The bootstrap and script-only engines serve it, and so do the engines above this target.
#include <cstdint>

#include "squirrel/squirrel.h"

class Controller;

class SharedNativeHost {
public:
    // The player's controller (0 to 3), or null where the engine has none.
    virtual Controller* controller(uint32_t player) const = 0;
    // The directory that music file names are relative to (interned, ending in '/'), or null.
    virtual const char16_t* musicDirectory() const = 0;

protected:
    ~SharedNativeHost() = default;
};

// The calling task's engine when it serves the shared natives, else null.
SharedNativeHost* callingSharedNativeHost(HSQUIRRELVM vm);
