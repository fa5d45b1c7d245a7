#pragma once
// The virtual machine: a value stack, a call stack, exception traps and the interpreter.

#include "squirrel/sqcallstack.h"
#include "squirrel/sqfuncproto.h"
#include "squirrel/sqmetamethod.h"
#include "squirrel/sqobject.h"
#include "squirrel/sqstate.h"

#include <string>
#include <utility>
#include <vector>

struct SQExceptionTrap {
  SQInteger _stackbase;
  SQInteger _stacksize;  // the stack top when the trap was set
  const SQInstruction* _ip;
  SQInteger _extarget;
};

// Stack slots kept free above a frame for natives.
constexpr SQInteger MIN_STACK_OVERHEAD = 10;
// Deepest chain of script calls, and the most value-stack slots their frames may hold
// together: a call past either raises "stack overflow", so that runaway recursion ends with an
// error long before it exhausts memory. A plain recursive function reaches 1,000,000 frames.
constexpr SQInteger MAX_CALL_DEPTH = 1000000;
constexpr SQInteger MAX_STACK_SLOTS = SQInteger{1} << 24;

struct SQVM : SQCollectable {
  SQVM(SQSharedState* ss);
  ~SQVM() override;
  void Release() override { delete this; }
  void Finalize() override;
  void EnumRefs(SQRefVisitor& v) override;
  bool Init(SQInteger stacksize);

  // Calls `closure` with nparams arguments already at the stack top (`this` first).
  bool Call(SQObjectPtr& closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres,
            SQBool raiseerror);
  bool Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw,
           bool fetchroot);
  bool Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool fetchroot);
  bool NewSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
               bool bstatic);
  bool DeleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& res);
  bool Clone(const SQObjectPtr& self, SQObjectPtr& target);
  // Three-way comparison (-1, 0, 1); false with an error for incomparable values.
  bool ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& res);
  bool ObjEqual(const SQObjectPtr& o1, const SQObjectPtr& o2);
  void ToString(const SQObjectPtr& o, SQObjectPtr& res);
  SQString* PrintObjVal(const SQObject& o);
  bool ArithOp(SQInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2);
  bool StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest);
  void TypeOf(const SQObjectPtr& obj, SQObjectPtr& dest);
  // One step of iteration over o1 from iterator o4 (null: start): key into o2, value into
  // o3, next iterator into o4; `finished` when nothing is left.
  bool FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4,
                  bool& finished);
  bool CallNative(SQNativeClosure* nclosure, SQInteger nargs, SQInteger newbase,
                  SQObjectPtr& retval);
  // How a native call ended, and where its result lies once its frame is left: null for none.
  // A result the call pushed above the caller's top is moved out, which leaves its slot clear
  // like the others the call filled; any other is copied.
  struct NativeResult {
    bool ok = false;
    bool movable = false;
    SQObjectPtr* slot = nullptr;
    void HandTo(SQObjectPtr& dest) const {
      if (!slot) {
        dest.Null();
      } else if (movable) {
        dest = std::move(*slot);
      } else {
        dest = *slot;
      }
    }
  };
  // Runs a native as a frame of its own. The caller hands the result on before anything else
  // touches the stack.
  NativeResult RunNative(SQNativeClosure* nclosure, SQInteger nargs, SQInteger newbase);
  // Thread support: a native returning SQ_SUSPEND_FLAG leaves the interpreter with every frame
  // kept; WakeUp continues it, the suspend call's result already stored in its register.
  SQInteger Suspend();
  bool WakeUp(SQObjectPtr& outres, SQBool raiseerror);
  // Runs a suspended generator as a new invocation until it yields (the yielded value) or
  // returns (its result), above the current stack top.
  bool ResumeGenerator(const SQObjectPtr& generator, SQObjectPtr& outres, SQBool raiseerror);
  SQInteger VMState() const;
  // Calls the debug hook with an event ('l' line, 'c' call, 'r' return) for the current frame.
  void CallDebugHook(SQInteger type, SQInteger forcedline = 0);

  // Metamethods and classes (sqvm_class.cpp).
  // The metamethod `mm` of a table's or user data's delegate, or of an instance's class.
  bool GetMetaMethod(const SQObjectPtr& self, SQMetaMethod mm, SQObjectPtr& closure);
  // Calls metamethod `mm` of `self` with the nparams values on the stack top (`self` first)
  // and pops them; false when there is none or it failed. Errors never reach a handler.
  bool CallMetaMethod(const SQObjectPtr& self, SQMetaMethod mm, SQInteger nparams,
                      SQObjectPtr& outres);
  // A new instance of `cls` and the constructor to call on it (null if none).
  void CreateClassInstance(SQClass* cls, SQObjectPtr& inst, SQObjectPtr& constructor);
  // Calling a class: creates the instance and runs its constructor with the arguments at
  // stackbase (whose slot 0 becomes the instance); the result is the instance.
  bool CallClass(SQClass* cls, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres,
                 SQBool raiseerror);
  // The class statement: base in register `base` (-1: none), attributes in `attrs` (0xFF: none).
  bool CLASS_OP(SQObjectPtr& target, SQInteger base, SQInteger attrs);
  // A class member declared with attributes or `static` (NEWSLOTA), through `_newmember`.
  bool NewClassMember(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
                      const SQObjectPtr& attrs, bool hasattrs, bool bstatic);
  bool InstanceOf(const SQObjectPtr& cls, const SQObjectPtr& inst, SQObjectPtr& res);
  // FOREACH over an instance or user data: asks `_nexti` for the next key. The four values
  // are registers of the current frame.
  bool NextByMetaMethod(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4,
                        bool& finished);

  // Raises `error`, a value of any type; every raise goes through here and is counted.
  void Raise(const SQObjectPtr& error) {
    _lasterror = error;
    _nraised++;
  }
  void Raise_Error(const std::u16string& msg);
  void Raise_Error(const char* fmt, ...);
  void Raise_IdxError(const SQObject& o);
  void Raise_CompareError(const SQObject& o1, const SQObject& o2);
  void Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type);

  void Push(const SQObjectPtr& o) {
    GrowStack(_top + 1);
    _stack[static_cast<size_t>(_top++)] = o;
  }
  // Pushes an integer, float or bool, which carries no reference to take. Growing the stack
  // is the rare case and kept off the usual path, which then saves no registers.
  template <typename Plain>
  void PushPlain(Plain value) {
    if (static_cast<size_t>(_top + 1 + MIN_STACK_OVERHEAD) > _stack.size()) [[unlikely]] {
      ResizeStack(_top + 1);
    }
    _stack[static_cast<size_t>(_top++)] = value;
  }
  void Pop() { _stack[static_cast<size_t>(--_top)].Null(); }
  void Pop(SQInteger n) {
    for (SQInteger i = 0; i < n; i++) Pop();
  }
  void Remove(SQInteger n);
  SQObjectPtr& Top() { return _stack[static_cast<size_t>(_top - 1)]; }
  SQObjectPtr& GetUp(SQInteger n) { return _stack[static_cast<size_t>(_top + n)]; }
  SQObjectPtr& GetAt(SQInteger n) { return _stack[static_cast<size_t>(n)]; }
  // Makes room for `size` slots plus the overhead natives may use; grows by doubling.
  void GrowStack(SQInteger size) {
    if (static_cast<size_t>(size + MIN_STACK_OVERHEAD) > _stack.size()) ResizeStack(size);
  }
  void ResizeStack(SQInteger size);
  CallInfo* ci() { return _callsstack.empty() ? nullptr : &_callsstack.back(); }
  // Whether one more frame, its registers reaching up to `newtop`, passes the bounds above.
  bool FrameOverflows(SQInteger newtop) const {
    return static_cast<SQInteger>(_callsstack.size()) >= MAX_CALL_DEPTH || newtop > MAX_STACK_SLOTS;
  }

  std::vector<SQObjectPtr> _stack;
  std::vector<SQObjectPtr> _vargsstack;
  SQCallStack _callsstack;
  std::vector<SQExceptionTrap> _etraps;
  SQInteger _top = 0;
  SQInteger _stackbase = 0;
  // Every stack slot at or above both _top and _dirtytop is null. Slots are nulled when their
  // frame is left; only a tail call into a smaller frame leaves values above the top, and
  // _dirtytop bounds them until a new frame reaching past them nulls them.
  SQInteger _dirtytop = 0;
  SQObjectPtr _roottable;
  SQObjectPtr _lasterror;
  SQObjectPtr _errorhandler;
  SQObjectPtr _debughook;
  SQObjectPtr temp_reg;
  SQInteger _nnativecalls = 0;
  SQUnsignedInteger _nraised = 0;  // errors raised so far, as Raise counts them
  SQUserPointer _foreignptr = nullptr;
  bool _inside_debughook = false;
  bool _suspended = false;
  // False: every fast path is off and the general one runs (SQSharedState::_shortpaths).
  const bool _shortpaths;
  SQInteger _suspended_target = -1;  // register of the suspending call, -1 for none
  size_t _suspended_entrytraps = 0;
  SQSharedState* _ss;

 private:
  // Runs `closure` (a script closure, or a generator to resume) as a new invocation, or with
  // `resume` continues a suspended one.
  bool Execute(SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
               SQBool raiseerror, bool resume = false);
  // Execute's loop, with its short paths or without.
  template <bool kShortPaths>
  bool Interpret(SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
                 SQBool raiseerror, bool resume);
  // The frame machinery is defined inline in sqexecute.cpp, its only user, next to the loop.
  // A new frame for a call; tail calls go to StartCallGeneral.
  inline bool StartCall(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger stackbase);
  // The usual call's new frame: false, with nothing changed, for a call it does not cover.
  inline bool StartPlainCall(SQClosure* closure, SQInteger target, SQInteger nargs,
                             SQInteger stackbase);
  // Every call StartPlainCall does not take, and every tail call: variable and default
  // parameters, bound environments, the debug hook, generators, the bounds.
  bool StartCallGeneral(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger stackbase,
                        bool tailcall);
  // Leaves the current script frame; true when it was the invocation's entry frame.
  inline bool Return(SQInteger _arg0, SQInteger _arg1, SQObjectPtr& retval);
  // Forced inline: left to itself the compiler calls it, and every return pays for the call.
  [[gnu::always_inline]] inline void LeaveFrame();
  // Nulls the stack slots [from, to).
  inline void NullSlots(SQInteger from, SQInteger to);
  bool CLOSURE_OP(SQObjectPtr& target, SQFunctionProto* func);
  bool BW_OP(SQUnsignedInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2);
  bool CMP_OP(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, SQObjectPtr& res);
  bool NEG_OP(SQObjectPtr& trg, const SQObjectPtr& o1);
  bool DerefInc(SQInteger op, SQObjectPtr& target, const SQObjectPtr& self, const SQObjectPtr& key,
                const SQObjectPtr& incr, bool postfix);
  bool FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw);
  bool FallBackSet(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val);
  void CallErrorHandler(const SQObjectPtr& error);
};

constexpr SQInteger MAX_NATIVE_CALLS = 100;
// What a native returns to suspend its thread.
constexpr SQInteger SQ_SUSPEND_FLAG = -666;

// ASCII text as a UTF-16 string.
std::u16string sq_u16(const char* ascii);
