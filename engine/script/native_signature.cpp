/*
 * Names the parameter kinds and lists the native closures a table or class holds, each with the
 * signature stored in the closure's holder. listNatives walks the table with sq_next and, for a
 * class, its metamethod slots. For each native closure pushed on the stack, signatureOfTop
 * recovers the signature pointer. Every step restores the stack top it found.
 */
#include "engine/script/native_signature.h"

#include <cstring>

#include "squirrel/sqclass.h"
#include "squirrel/sqmetamethod.h"

const char* nativeParamName(NativeParam param) {
    switch (param) {
    case NativeParam::Integer:
        return "integer";
    case NativeParam::Float:
        return "float";
    case NativeParam::Bool:
        return "bool";
    case NativeParam::String:
        return "string";
    case NativeParam::Value:
        return "value";
    case NativeParam::UserPointer:
        return "user pointer";
    }
    // Reached only for a value outside the enum.
    return "?";
}

namespace {

// The signature at the end of the holder of the native closure at the top of the stack.
const NativeSignature* signatureOfTop(HSQUIRRELVM vm) {
    const SQInteger top = sq_gettop(vm);
    const NativeSignature* signature = nullptr;
    if (sq_getfreevariable(vm, -1, 0) && sq_gettype(vm, -1) == OT_USERDATA) {
        SQUserPointer holder = nullptr;
        const SQInteger size = sq_getsize(vm, -1);
        // memcpy copies the pointer out of the holder's last bytes without needing them aligned; a
        // holder smaller than a pointer yields null.
        if (SQ_SUCCEEDED(sq_getuserdata(vm, -1, &holder, nullptr)) &&
            size >= static_cast<SQInteger>(sizeof(signature)))
            std::memcpy(&signature, static_cast<const char*>(holder) + size - sizeof(signature),
                        sizeof(signature));
    }
    sq_settop(vm, top);
    return signature;
}

}  // namespace

std::vector<NativeListing> listNatives(const ScriptObject& table) {
    std::vector<NativeListing> natives;
    const HSQUIRRELVM vm = table.vm();
    if (!vm) return natives;
    const SQInteger top = sq_gettop(vm);
    table.push();
    // The null is the iteration cursor; each sq_next pushes a key and a value above it, which are
    // popped two at a time.
    sq_pushnull(vm);
    while (SQ_SUCCEEDED(sq_next(vm, -2))) {
        const SQChar* name = nullptr;
        if (sq_gettype(vm, -1) == OT_NATIVECLOSURE && SQ_SUCCEEDED(sq_getstring(vm, -2, &name)))
            natives.push_back({name, signatureOfTop(vm), ScriptObject::fromStack(vm, -1)});
        sq_pop(vm, 2);
    }
    sq_settop(vm, top);
    if (table.getType() != OT_CLASS) return natives;
    const SQClass* owner = table.object()._unVal.pClass;
    for (int i = 0; i < MT_LAST; ++i) {
        const SQObjectPtr& method = owner->metamethod(static_cast<SQMetaMethod>(i));
        if (sq_type(method) != OT_NATIVECLOSURE) continue;
        sq_pushobject(vm, method);
        const char* ascii = sq_metamethodname(static_cast<SQMetaMethod>(i));
        // Metamethod names are ASCII, widened unit by unit into a UTF-16 string.
        natives.push_back({std::u16string(ascii, ascii + std::strlen(ascii)), signatureOfTop(vm),
                           ScriptObject::fromStack(vm, -1)});
        sq_settop(vm, top);
    }
    return natives;
}
