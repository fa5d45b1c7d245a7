#pragma once
// The call stack: one record per running frame, script or native.

#include "squirrel/sqfuncproto.h"
#include "squirrel/sqobject.h"

#include <memory>
#include <vector>

struct CallInfo {
  const SQInstruction* _ip = nullptr;  // null for native frames
  SQObjectPtr _closure;
  SQObjectPtr _generator;  // the generator running this frame, if any
  SQInteger _prevstkbase = 0;
  SQInteger _prevtop = 0;
  SQInteger _target = -1;  // caller register receiving the result
  // Where the frame's variable arguments start on the vargs stack. Read only when it has
  // some: the usual script call leaves it 0, since the stack then ends where the frame began.
  SQInteger _vargs_base = 0;
  SQInteger _etraps = 0;
  SQInteger _ncalls = 1;
  SQInteger _vargs_size = 0;
  bool _root = false;  // the first frame of an interpreter invocation
  // A class's constructor called by the interpreter: the call gives the instance, the frame's
  // `this`, in place of what the constructor returns.
  bool _constructor = false;
};

// The records outlive their frames: a frame left by a return hands its record to the next call
// at that depth, so that a call allocates and constructs nothing and a return destroys nothing.
// A record above the depth holds no reference, so that the collector and the lifetime of values
// see only the frames running.
class SQCallStack {
 public:
  bool empty() const { return _depth == 0; }
  size_t size() const { return _depth; }
  CallInfo& back() { return _top[-1]; }
  CallInfo& operator[](size_t i) { return _records[i]; }
  const CallInfo* begin() const { return _records.data(); }
  const CallInfo* end() const { return _top; }

  // A new frame's record holding `closure` (a closure pointer or object), its generator null
  // and its counts at their start.
  template <typename Closure>
  CallInfo& Push(const Closure& closure, const SQInstruction* ip, SQInteger prevstkbase,
                 SQInteger prevtop, SQInteger target, SQInteger vargsbase) {
    CallInfo& c = PushClosure(closure);
    c._ip = ip;
    c._prevstkbase = prevstkbase;
    c._prevtop = prevtop;
    c._target = target;
    c._vargs_base = vargsbase;
    c._etraps = 0;
    c._ncalls = 1;
    c._vargs_size = 0;
    c._root = false;
    c._constructor = false;
    return c;
  }
  // A native's frame: only what the debug functions and the collector read of it (the
  // closure, the null instruction pointer that marks a native, the caller's stack base). The
  // native's caller restores its own stack and reads nothing else back.
  void PushNative(SQNativeClosure* closure, SQInteger prevstkbase) {
    CallInfo& c = PushClosure(closure);
    c._ip = nullptr;
    c._prevstkbase = prevstkbase;
  }
  // Leaves the top frame; its generator must be null already. The closure is released once
  // the record is off the stack, because its release may run any code. A running frame's
  // closure is always a counted object, so its reference is dropped without a type test.
  void Pop() {
    _depth--;
    SQObject& closure = (--_top)->_closure;
    SQRefCounted* counted = closure._unVal.pRefCounted;
    closure = SQObject{OT_NULL, {.raw = 0}};
    if (--counted->_uiRef == 0) counted->Release();
  }
  // Drops every frame and the records.
  void Clear();

 private:
  // A new record at the top holding `closure`, its other fields as the last frame left them.
  template <typename Closure>
  CallInfo& PushClosure(const Closure& closure) {
    if (_top == _limit) [[unlikely]] {
      Grow();
    }
    CallInfo& c = *_top++;
    _depth++;
    // The record's closure is null (see above): the reference is taken without a release.
    std::construct_at(&c._closure, closure);
    return c;
  }
  void Grow();

  std::vector<CallInfo> _records;
  // The depth, and as pointers the end of the running records and of all records: the frame
  // machinery reads the top record at a fixed offset from _top.
  size_t _depth = 0;
  CallInfo* _top = nullptr;
  CallInfo* _limit = nullptr;
};
