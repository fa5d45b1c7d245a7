/*
 * Implements the ScriptObject handle and the ScriptArgs stack readers on top of the Squirrel API.
 * Most operations push the handle's object onto its VM's stack, run one API call on it, and let a
 * StackGuard put the stack top back. The push operations are the exception: they restore the top
 * themselves only on failure. A handle takes its reference through sq_addref when it is built and
 * drops it in release. Lookups and writes take a Key that is pushed as a name, a key handle or an
 * index. Typed getters convert the looked-up value and fall back to a default without a report,
 * while failed API calls go to scriptReportError.
 */
#include "engine/script/script_object.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "engine/script/file.h"
#include "engine/script/script_vm.h"
#include "framework/core/format.h"
#include "framework/core/report.h"

// The buffer holds kPelReportMaxText characters plus the terminator, and pelVformatCut is given
// that same size.
void scriptReportError(int32_t level, const char16_t* format, ...) {
    char16_t text[kPelReportMaxText + 1];
    va_list args;
    va_start(args, format);
    pelVformatCut(text, kPelReportMaxText + 1, format, args);
    va_end(args);
    // The formatted text is passed as an argument to %ls, not used as the format, so a '%' inside
    // script text is printed as it stands.
    pelReport(level, u"[%ls] Script Error: %ls", u"", text);
}

// Floats near 2^31 are 256 apart, so the lower bound admits -2147483648.0f and nothing below it.
// The upper bound admits at most 2147483520.0f, so every accepted value fits in int32_t. NaN fails
// both comparisons. For example, 3.9f gives 3, -3.9f gives -3, and 3e9f or NaN gives INT32_MIN.
int32_t scriptTruncate(float value) {
    if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace {

// Restores the VM's stack top when it goes out of scope.
class StackGuard {
public:
    // The top is captured at construction and restored at destruction. That covers every return
    // path, including early failure returns.
    explicit StackGuard(HSQUIRRELVM vm) : vm_(vm), top_(sq_gettop(vm)) {}
    ~StackGuard() { sq_settop(vm_, top_); }
    // Copying is forbidden so that two guards never restore the same recorded top.
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    HSQUIRRELVM vm_;
    SQInteger top_;
};

// sq_resetobject yields an OT_NULL object that holds no reference.
HSQOBJECT nullObject() {
    HSQOBJECT object;
    sq_resetobject(&object);
    return object;
}

// Takes the top of the stack as a handle and pops it.
ScriptObject takeTop(HSQUIRRELVM vm) {
    HSQOBJECT object;
    sq_getstackobj(vm, -1, &object);
    ScriptObject handle(vm, object);
    // The pop comes only after the handle has taken its own reference, so the value stays alive
    // once it leaves the stack.
    sq_pop(vm, 1);
    return handle;
}

// The VM a handle keeps: a task thread's handles work through the VM that owns the thread, so
// that they stay usable after the task (and its thread) is gone.
HSQUIRRELVM homeVm(HSQUIRRELVM vm) {
    // A null VM stays null, which gives a handle without VM.
    if (!vm) return nullptr;
    const ScriptTaskContext* context = scriptContext(vm);
    // If the VM carries a task context with an owning ScriptVM, the handle binds to that VM;
    // otherwise it binds to the VM it was given.
    return context && context->vm ? context->vm->vm() : vm;
}

}  // namespace

// This handle has no VM, so release never calls into Squirrel for it.
ScriptObject::ScriptObject() : vm_(nullptr), object_(nullObject()) {}

// The reference is taken only when there is a VM. A handle without VM therefore owns nothing.
ScriptObject::ScriptObject(HSQUIRRELVM vm, const HSQOBJECT& object)
    : vm_(homeVm(vm)), object_(object) {
    if (vm_) sq_addref(vm_, &object_);
}

// Delegating to the two-argument constructor gives the copy a reference of its own.
ScriptObject::ScriptObject(const ScriptObject& other) : ScriptObject(other.vm_, other.object_) {}

// The source is reset to null so that its destructor does not drop the reference that moved here.
// It keeps its VM, so it becomes a null of that VM.
ScriptObject::ScriptObject(ScriptObject&& other) noexcept : vm_(other.vm_), object_(other.object_) {
    other.object_ = nullObject();
}

ScriptObject& ScriptObject::operator=(ScriptObject&& other) noexcept {
    // Without this check, release would drop the very reference that is about to be kept.
    if (this != &other) {
        release();
        vm_ = other.vm_;
        object_ = other.object_;
        other.object_ = nullObject();
    }
    return *this;
}

// The new reference is taken before the old one is released. Self-assignment, or a source holding
// the same object, therefore never drops the count to zero in between.
void ScriptObject::assign(const ScriptObject& source) {
    HSQOBJECT object = source.object_;
    if (source.vm_) sq_addref(source.vm_, &object);
    release();
    vm_ = source.vm_;
    object_ = object;
}

void ScriptObject::release() {
    // Only reference-counted types hold a reference. vm_ is kept, so the handle becomes a null of
    // the same VM.
    if (vm_ && ISREFCOUNTED(object_._type)) sq_release(vm_, &object_);
    object_ = nullObject();
}

void ScriptObject::reset() { release(); }

// Unlike the default constructor, this null keeps a VM, so getUserPointer treats it as a found
// slot.
ScriptObject ScriptObject::makeNull(HSQUIRRELVM vm) { return ScriptObject(vm, nullObject()); }

ScriptObject ScriptObject::fromStack(HSQUIRRELVM vm, int32_t index) {
    HSQOBJECT object;
    // A position that sq_getstackobj rejects yields a null of the VM rather than a failure.
    if (SQ_FAILED(sq_getstackobj(vm, index, &object))) return makeNull(vm);
    return ScriptObject(vm, object);
}

ScriptObject ScriptObject::fromString(HSQUIRRELVM vm, const char16_t* text) {
    // Each from* and new* maker pushes a fresh value, lets takeTop reference and pop it, and
    // leaves the stack top as it found it.
    StackGuard guard(vm);
    sq_pushstring(vm, text, -1);
    return takeTop(vm);
}

ScriptObject ScriptObject::fromInt(HSQUIRRELVM vm, int32_t value) {
    StackGuard guard(vm);
    sq_pushinteger(vm, value);
    return takeTop(vm);
}

ScriptObject ScriptObject::fromFloat(HSQUIRRELVM vm, float value) {
    StackGuard guard(vm);
    sq_pushfloat(vm, value);
    return takeTop(vm);
}

ScriptObject ScriptObject::fromBool(HSQUIRRELVM vm, int32_t flag) {
    StackGuard guard(vm);
    // Any nonzero flag, say 2, becomes true.
    sq_pushbool(vm, flag != 0);
    return takeTop(vm);
}

ScriptObject ScriptObject::fromUserPointer(HSQUIRRELVM vm, void* pointer) {
    StackGuard guard(vm);
    sq_pushuserpointer(vm, pointer);
    return takeTop(vm);
}

ScriptObject ScriptObject::newTable(HSQUIRRELVM vm) {
    StackGuard guard(vm);
    sq_newtable(vm);
    return takeTop(vm);
}

ScriptObject ScriptObject::newArray(HSQUIRRELVM vm, int32_t size) {
    StackGuard guard(vm);
    // A negative size is clamped, so -5 gives an empty array.
    sq_newarray(vm, size < 0 ? 0 : size);
    return takeTop(vm);
}

ScriptObject ScriptObject::newTableWithDelegate(ScriptVM& vm, const ScriptObject* parent) {
    ScriptObject table = newTable(vm.vm());
    table.setDelegate(parent ? *parent : vm.root());
    return table;
}

ScriptObject ScriptObject::readClosure(File& file, HSQUIRRELVM vm) {
    StackGuard guard(vm);
    // sq_readclosure pulls bytes through scriptReadFile, with the File passed as its user pointer.
    // A failure is reported both on the file and as a script error, and it yields a handle without
    // VM.
    if (SQ_FAILED(sq_readclosure(vm, scriptReadFile, &file))) {
        file.reportBadData("ScriptObject::readClosure", u"no compiled script, reading stopped");
        scriptReportError(PEL_REPORT_ERROR, u"can't read a closure");
        return ScriptObject();
    }
    return takeTop(vm);
}

void ScriptObject::assignInt(int32_t value) {
    // The new value is built in the same VM, and assign swaps the references. A handle without VM
    // ignores the call.
    if (vm_) assign(fromInt(vm_, value));
}

void ScriptObject::assignFloat(float value) {
    if (vm_) assign(fromFloat(vm_, value));
}

void ScriptObject::assignString(const char16_t* text) {
    if (vm_) assign(fromString(vm_, text));
}

void ScriptObject::push() const {
    // There is no guard here: leaving the one pushed value is this call's contract.
    if (vm_) sq_pushobject(vm_, object_);
}

SQObjectType ScriptObject::getType() const {
    if (!vm_) return OT_NULL;
    StackGuard guard(vm_);
    // sq_gettype works on stack positions, so the object is pushed first and the guard pops it.
    sq_pushobject(vm_, object_);
    return sq_gettype(vm_, -1);
}

void* ScriptObject::getTypeTag() const {
    if (!vm_) return nullptr;
    StackGuard guard(vm_);
    sq_pushobject(vm_, object_);
    SQUserPointer tag = nullptr;
    if (SQ_FAILED(sq_gettypetag(vm_, -1, &tag))) {
        scriptReportError(PEL_REPORT_ERROR, u"can't get object type tag");
        return nullptr;
    }
    return tag;
}

int32_t ScriptObject::size() const {
    if (!vm_) return 0;
    StackGuard guard(vm_);
    sq_pushobject(vm_, object_);
    const SQInteger size = sq_getsize(vm_, -1);
    // A negative size is reported and still returned to the caller.
    if (size < 0) scriptReportError(PEL_REPORT_ERROR, u"can't get object size");
    return size;
}

int32_t ScriptObject::toInt() const {
    // The value is read straight from the object, so no VM is needed. A float is truncated (2.7
    // gives 2), and any other type gives 0 without a report.
    if (object_._type == OT_INTEGER) return object_._unVal.nInteger;
    if (object_._type == OT_FLOAT) return scriptTruncate(object_._unVal.fFloat);
    return 0;
}

float ScriptObject::toFloat() const {
    if (object_._type == OT_FLOAT) return object_._unVal.fFloat;
    if (object_._type == OT_INTEGER) return static_cast<float>(object_._unVal.nInteger);
    return 0.0f;
}

const char16_t* ScriptObject::asString() const {
    // Non-strings and handles without VM give an empty string, never null.
    if (!vm_ || object_._type != OT_STRING) return u"";
    StackGuard guard(vm_);
    sq_pushobject(vm_, object_);
    const SQChar* text = u"";
    sq_getstring(vm_, -1, &text);
    return text;
}

void* ScriptObject::asUserPointer() const {
    if (!vm_) return nullptr;
    // A handle without VM gives null silently; a value of another type is reported.
    if (object_._type != OT_USERPOINTER) {
        scriptReportError(PEL_REPORT_ERROR, u"can't get user pointer");
        return nullptr;
    }
    return object_._unVal.pUserPointer;
}

void* ScriptObject::getInstanceUp() const {
    if (!vm_) return nullptr;
    StackGuard guard(vm_);
    sq_pushobject(vm_, object_);
    SQUserPointer pointer = nullptr;
    if (SQ_FAILED(sq_getinstanceup(vm_, -1, &pointer, nullptr))) {
        // Besides the engine report, a Squirrel error is raised in the VM.
        sq_throwerror(vm_, u"the object is not a class instance");
        scriptReportError(PEL_REPORT_ERROR, u"can't get instance up");
        return nullptr;
    }
    return pointer;
}

bool ScriptObject::pushKeyed(const Key& key) const {
    if (!vm_) return false;
    // The top is saved by hand rather than guarded, because on success the value must stay on the
    // stack.
    const SQInteger top = sq_gettop(vm_);
    sq_pushobject(vm_, object_);
    // The name wins over the handle, and the handle over the index. For example, {nullptr,
    // nullptr, 3} looks up integer key 3.
    if (key.name) {
        sq_pushstring(vm_, key.name, -1);
    } else if (key.handle) {
        sq_pushobject(vm_, key.handle->object_);
    } else {
        sq_pushinteger(vm_, key.index);
    }
    // sq_get pops the key and pushes the value. It follows delegates, unlike the raw set used by
    // setKeyed.
    if (SQ_SUCCEEDED(sq_get(vm_, -2))) {
        // Removing the object below the value leaves exactly one value above the saved top.
        sq_remove(vm_, -2);
        return true;
    }
    sq_settop(vm_, top);
    return false;
}

bool ScriptObject::pushSlot(const char16_t* name) const { return pushKeyed({name, nullptr, 0}); }

bool ScriptObject::pushIndex(int32_t index) const { return pushKeyed({nullptr, nullptr, index}); }

bool ScriptObject::pushSlotByKey(const ScriptObject& key) const {
    return pushKeyed({nullptr, &key, 0});
}

ScriptObject ScriptObject::getKeyed(const Key& key) const {
    if (!vm_) return ScriptObject();
    StackGuard guard(vm_);
    // On success the guard also pops the value after takeTop has referenced it.
    if (!pushKeyed(key)) return ScriptObject();
    return takeTop(vm_);
}

void ScriptObject::reportKey(const char16_t* what, const Key& key) const {
    if (key.name) {
        scriptReportError(PEL_REPORT_ERROR, u"%ls(%ls)", what, key.name);
    } else if (key.handle) {
        // The key handle is printed through asString, so a key that is not a string appears empty.
        scriptReportError(PEL_REPORT_ERROR, u"%ls(%ls)", what, key.handle->asString());
    } else {
        scriptReportError(PEL_REPORT_ERROR, u"%ls(%d)", what, key.index);
    }
}

ScriptObject ScriptObject::getKeyedOrError(const Key& key) const {
    if (!vm_) return ScriptObject();
    ScriptObject value = getKeyed(key);
    // A slot that exists but holds null counts as missing and is reported.
    if (value.isNull()) {
        reportKey(u"can't find object", key);
        return ScriptObject();
    }
    return value;
}

ScriptObject ScriptObject::getSlot(const char16_t* name) const {
    return getKeyed({name, nullptr, 0});
}
ScriptObject ScriptObject::getIndex(int32_t index) const {
    return getKeyed({nullptr, nullptr, index});
}
ScriptObject ScriptObject::getObjectByKey(const ScriptObject& key) const {
    return getKeyed({nullptr, &key, 0});
}
ScriptObject ScriptObject::getSlotOrError(const char16_t* name) const {
    return getKeyedOrError({name, nullptr, 0});
}
ScriptObject ScriptObject::getIndexOrError(int32_t index) const {
    return getKeyedOrError({nullptr, nullptr, index});
}
ScriptObject ScriptObject::getObjectByKeyOrError(const ScriptObject& key) const {
    return getKeyedOrError({nullptr, &key, 0});
}
// A slot holding null reads as absent.
bool ScriptObject::hasSlot(const char16_t* name) const { return !getSlot(name).isNull(); }
bool ScriptObject::hasSlotByKey(const ScriptObject& key) const {
    return !getObjectByKey(key).isNull();
}

namespace {

int32_t intOr(const ScriptObject& value, int32_t fallback) {
    const SQObjectType type = value.object()._type;
    // Only numbers convert, so a float of 1.9 gives 1. A missing slot, a string or null gives the
    // fallback.
    return type == OT_INTEGER || type == OT_FLOAT ? value.toInt() : fallback;
}

float floatOr(const ScriptObject& value, float fallback) {
    const SQObjectType type = value.object()._type;
    return type == OT_INTEGER || type == OT_FLOAT ? value.toFloat() : fallback;
}

bool boolOf(const ScriptObject& value) {
    // Only a real bool counts, so the integer 1 gives false.
    return value.object()._type == OT_BOOL && value.object()._unVal.nInteger != 0;
}

}  // namespace

// The fallback is 0, so a missing slot and a stored 0 look the same.
int32_t ScriptObject::getInt(const char16_t* name) const { return intOr(getSlot(name), 0); }
int32_t ScriptObject::getIntByKey(const ScriptObject& key, int32_t fallback) const {
    return intOr(getObjectByKey(key), fallback);
}
int32_t ScriptObject::getIntAtOr(int32_t index, int32_t fallback) const {
    return intOr(getIndex(index), fallback);
}
float ScriptObject::getFloat(const char16_t* name) const { return floatOr(getSlot(name), 0.0f); }
float ScriptObject::getFloatByKey(const ScriptObject& key, float fallback) const {
    return floatOr(getObjectByKey(key), fallback);
}
float ScriptObject::getFloatAtOr(int32_t index, float fallback) const {
    return floatOr(getIndex(index), fallback);
}
bool ScriptObject::getBool(const char16_t* name) const { return boolOf(getSlot(name)); }
bool ScriptObject::getBoolByKey(const ScriptObject& key) const {
    return boolOf(getObjectByKey(key));
}
bool ScriptObject::getBoolAt(int32_t index) const { return boolOf(getIndex(index)); }
const char16_t* ScriptObject::getString(const char16_t* name) const {
    return getSlot(name).asString();
}
const char16_t* ScriptObject::getStringByKey(const ScriptObject& key) const {
    return getObjectByKey(key).asString();
}
const char16_t* ScriptObject::getStringAt(int32_t index) const {
    return getIndex(index).asString();
}

void* ScriptObject::getUserPointer(const char16_t* name) const {
    if (!vm_) return nullptr;
    const ScriptObject value = getSlot(name);
    // A failed lookup has no VM and is reported here. A found value of another type is reported by
    // asUserPointer instead.
    if (!value.vm()) {
        scriptReportError(PEL_REPORT_ERROR, u"can't find slot(%ls) for user pointer", name);
        return nullptr;
    }
    return value.asUserPointer();
}

void* ScriptObject::getUserPointerByKey(const ScriptObject& key) const {
    if (!vm_) return nullptr;
    const ScriptObject value = getObjectByKey(key);
    if (!value.vm()) {
        scriptReportError(PEL_REPORT_ERROR, u"can't find slot(%ls) for user pointer",
                          key.asString());
        return nullptr;
    }
    return value.asUserPointer();
}

bool ScriptObject::setKeyed(const Key& key, const ScriptObject& value) const {
    if (!vm_) return false;
    StackGuard guard(vm_);
    // The stack becomes object, key, value, which is why the target sits at -3.
    sq_pushobject(vm_, object_);
    if (key.name) {
        sq_pushstring(vm_, key.name, -1);
    } else if (key.handle) {
        sq_pushobject(vm_, key.handle->object_);
    } else {
        sq_pushinteger(vm_, key.index);
    }
    sq_pushobject(vm_, value.object_);
    // sq_rawset bypasses delegates and metamethods. The guard clears whatever remains on every
    // path.
    if (SQ_SUCCEEDED(sq_rawset(vm_, -3))) return true;
    reportKey(u"can't set value", key);
    return false;
}

void ScriptObject::setObject(const char16_t* name, const ScriptObject& value) const {
    setKeyed({name, nullptr, 0}, value);
}
void ScriptObject::setObjectAt(int32_t index, const ScriptObject& value) const {
    setKeyed({nullptr, nullptr, index}, value);
}
void ScriptObject::setObjectByKey(const ScriptObject& key, const ScriptObject& value) const {
    setKeyed({nullptr, &key, 0}, value);
}
void ScriptObject::setInt(const char16_t* name, int32_t value) const {
    // The value is created in this handle's VM; a handle without VM does nothing.
    if (vm_) setObject(name, fromInt(vm_, value));
}
void ScriptObject::setIntByKey(const ScriptObject& key, int32_t value) const {
    if (vm_) setObjectByKey(key, fromInt(vm_, value));
}
void ScriptObject::setFloat(const char16_t* name, float value) const {
    if (vm_) setObject(name, fromFloat(vm_, value));
}
void ScriptObject::setFloatByKey(const ScriptObject& key, float value) const {
    if (vm_) setObjectByKey(key, fromFloat(vm_, value));
}
void ScriptObject::setFloatAt(int32_t index, float value) const {
    if (vm_) setObjectAt(index, fromFloat(vm_, value));
}
void ScriptObject::setIntAt(int32_t index, int32_t value) const {
    if (vm_) setObjectAt(index, fromInt(vm_, value));
}
void ScriptObject::setStringAt(int32_t index, const char16_t* text) const {
    if (vm_) setObjectAt(index, fromString(vm_, text));
}
void ScriptObject::setBoolByKey(const ScriptObject& key, bool value) const {
    if (vm_) setObjectByKey(key, fromBool(vm_, value));
}
void ScriptObject::setBoolAt(int32_t index, bool value) const {
    if (vm_) setObjectAt(index, fromBool(vm_, value));
}

void ScriptObject::append(const ScriptObject& value) const {
    if (!vm_) return;
    StackGuard guard(vm_);
    sq_pushobject(vm_, object_);
    sq_pushobject(vm_, value.object_);
    // The target must be an array; for any other type, sq_arrayappend fails and the failure is
    // reported.
    if (SQ_FAILED(sq_arrayappend(vm_, -2))) {
        scriptReportError(PEL_REPORT_ERROR, u"can't append array");
    }
}

void ScriptObject::setDelegate(const ScriptObject& delegate) const {
    if (!vm_) return;
    StackGuard guard(vm_);
    sq_pushobject(vm_, object_);
    sq_pushobject(vm_, delegate.object_);
    // The result is not checked, so the guard alone tidies the stack.
    sq_setdelegate(vm_, -2);
}

void ScriptObject::addClosure(const char16_t* name, SQFUNCTION trampoline, const void* address,
                              size_t size, const NativeSignature* signature) const {
    if (!vm_) return;
    StackGuard guard(vm_);
    sq_pushobject(vm_, object_);
    sq_pushstring(vm_, name, -1);
    // The holder is the trampoline's free variable. It holds size bytes of the function address,
    // then the signature pointer. The trampolines copy the address from offset 0, so it must come
    // first. For a plain function pointer on a 64-bit build, that makes 16 bytes.
    auto* holder = static_cast<char*>(
        sq_newuserdata(vm_, static_cast<SQUnsignedInteger>(size + sizeof(signature))));
    std::memcpy(holder, address, size);
    std::memcpy(holder + size, &signature, sizeof(signature));
    // With one free variable, sq_newclosure pops the holder into the closure, leaving object,
    // name, closure.
    sq_newclosure(vm_, trampoline, 1);
    // sq_newslot creates the slot if needed; SQFalse makes it non-static.
    sq_newslot(vm_, -3, SQFalse);
}

// Stack readers. A position is present when 1 <= i <= top.

void ScriptArgs::reportBadArg(const char16_t* format, int32_t i) {
    // The format takes the position as its only argument.
    scriptReportError(PEL_REPORT_ERROR, format, i);
}

SQObjectType ScriptArgs::getType(int32_t i) const {
    // An out-of-range position is reported and reads as null.
    if (i < 1 || i > top) {
        scriptReportError(PEL_REPORT_ERROR, u"get stack type(%d)", i);
        return OT_NULL;
    }
    return sq_gettype(vm, i);
}

void* ScriptArgs::getInstanceUp(int32_t i) const {
    SQUserPointer pointer = nullptr;
    // An out-of-range position and a value that is not an instance share one report and give null.
    if (i < 1 || i > top || SQ_FAILED(sq_getinstanceup(vm, i, &pointer, nullptr))) {
        scriptReportError(PEL_REPORT_ERROR, u"get instance up from stack(%d)", i);
        return nullptr;
    }
    return pointer;
}

ScriptObject ScriptArgs::getObject(int32_t i) const {
    // Only the range is checked here; fromStack handles a failing read itself.
    if (i < 1 || i > top) {
        scriptReportError(PEL_REPORT_ERROR, u"get stack object(%d)", i);
        return ScriptObject();
    }
    return ScriptObject::fromStack(vm, i);
}

const char16_t* ScriptArgs::getString(int32_t i) const {
    const SQChar* text = nullptr;
    // Unlike ScriptObject::asString, failure here gives null, not an empty string.
    if (i < 1 || i > top || SQ_FAILED(sq_getstring(vm, i, &text))) {
        scriptReportError(PEL_REPORT_ERROR, u"get string from stack(%d)", i);
        return nullptr;
    }
    return text;
}

void* ScriptArgs::getUserPointer(int32_t i) const {
    SQUserPointer pointer = nullptr;
    // Only the user pointer type is accepted; any other value is reported and gives null.
    if (i < 1 || i > top || SQ_FAILED(sq_getuserpointer(vm, i, &pointer))) {
        scriptReportError(PEL_REPORT_ERROR, u"get user pointer from stack(%d)", i);
        return nullptr;
    }
    return pointer;
}
