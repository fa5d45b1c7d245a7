#pragma once
// What a registered native takes, derived from its C++ parameter types when it is registered:
// every native closure made by addFunction or addMethod carries its signature after the
// function address in its holder, so the natives a table holds can be listed with what each
// one expects (the hostile-script sweep and the fuzz targets read them).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/script_object.h"

// The kind of one parameter, as the trampoline converts it.
enum class NativeParam : uint8_t {
    Integer,      // int32_t: an integer, or a float truncated; handles and ids are integers
    Float,        // float: a float or an integer
    Bool,         // bool: a bool only
    String,       // const char16_t*: a string
    Value,        // ScriptObject: any value (a table, an array, a Vec3, a closure, ...)
    UserPointer,  // any other pointer: a user pointer (the sprite layer's handles)
};

const char* nativeParamName(NativeParam param);

struct NativeSignature {
    const NativeParam* params;
    uint32_t count;
    bool method;      // called on an instance of the class that holds it
    bool readsStack;  // reads the call's arguments itself: any count of any kinds
};

// The native closures a table or class holds itself (not through its delegate or base), each
// with its signature, in the table's order; a class's metamethods follow its members.
struct NativeListing {
    std::u16string name;
    const NativeSignature* signature;  // null for a native closure made another way
    ScriptObject closure;
};
std::vector<NativeListing> listNatives(const ScriptObject& table);
