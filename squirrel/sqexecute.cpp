// The interpreter: runs script frames until the entry frame returns or an error escapes it.
#include "squirrel/sqarray.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqdirectaccess.h"
#include "squirrel/sqgenerator.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"
#include "squirrel/sqweakref.h"

#include <cstring>
#include <memory>
#include <utility>

// Registers of the running frame. R reads through the loop's cached base pointer and is for
// code that has called nothing since the frame state was loaded; STK indexes the stack afresh
// and stays right after a call that may have grown (moved) the stack.
#define R(n) (stk[n])
#define STK(n) (_stack[static_cast<size_t>(_stackbase + (n))])
#define K(n) (literals[n])
// The running frame's record and closure, looked up where a handler needs them rather than
// held in locals: the loop keeps its registers for the instruction pointer, the slot base and
// the literals.
#define FRAME (_callsstack.back())
#define FRAME_CLOSURE (_closure(FRAME._closure))
// Every case that may call out of the loop or raise an error first stores the instruction
// pointer back into its frame: errors, the debug hook and callees read it from there.
#define SAVE_IP() (FRAME._ip = ip)
// Threaded dispatch: every handler ends by jumping straight to the next instruction's handler;
// the table has an entry for every byte, so an opcode past the set goes to the invalid-opcode
// handler without a separate check.
#define HANDLER(op) handler##op
#define DISPATCH()               \
  do {                           \
    goto* kHandlers[(ip++)->op]; \
  } while (0)
// The running instruction, one before the instruction pointer, and its operands, read where a
// handler uses them. A handler that moves the instruction pointer reads them first. Holding no
// pointer of its own leaves the loop one value fewer to keep in registers.
#define INST (ip - 1)
#define ARG0 static_cast<SQInteger>(INST->_arg0)
#define ARG1 static_cast<SQInteger>(INST->_arg1)
#define ARG2 static_cast<SQInteger>(INST->_arg2)
#define ARG3 static_cast<SQInteger>(INST->_arg3)
#define INVALID_HANDLERS_2 &&HANDLER(_OP_INVALID), &&HANDLER(_OP_INVALID)
#define INVALID_HANDLERS_8 \
  INVALID_HANDLERS_2, INVALID_HANDLERS_2, INVALID_HANDLERS_2, INVALID_HANDLERS_2
#define INVALID_HANDLERS_64                                                       \
  INVALID_HANDLERS_8, INVALID_HANDLERS_8, INVALID_HANDLERS_8, INVALID_HANDLERS_8, \
      INVALID_HANDLERS_8, INVALID_HANDLERS_8, INVALID_HANDLERS_8, INVALID_HANDLERS_8
#define THROW_IF(cond)             \
  do {                             \
    if (cond) goto exception_trap; \
  } while (0)

// Frame push and pop sit next to the loop so that it can inline them.
bool SQVM::StartCall(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger stackbase) {
  return (_shortpaths && StartPlainCall(closure, target, nargs, stackbase)) ||
         StartCallGeneral(closure, target, nargs, stackbase, false);
}

bool SQVM::StartPlainCall(SQClosure* closure, SQInteger target, SQInteger nargs,
                          SQInteger stackbase) {
  SQFunctionProto* func = closure->proto();
  const SQInteger newtop = stackbase + func->_stacksize;
  // The usual call, kept short enough to inline: a new frame for a plain function given
  // exactly its parameters, with no bound environment and no debug hook.
  if (func->_plainnargs != nargs || sq_type(closure->_env) == OT_WEAKREF ||
      sq_type(_debughook) != OT_NULL || FrameOverflows(newtop)) {
    return false;
  }
  GrowStack(newtop);
  // No variable arguments: the frame's vargs base is never read.
  _callsstack.Push(closure, func->_instructions.data(), _stackbase, _top, target, 0);
  // Slots above the stack top are null already, except those a tail call left behind. The
  // arguments lie below the top, so a frame reaching past those leftovers nulls them all.
  // Without leftovers, the usual case, only the caller's registers the frame covers remain.
  if (_dirtytop == 0) [[likely]] {
    NullSlots(stackbase + nargs, newtop < _top ? newtop : _top);
  } else {
    const SQInteger dirtyend = _top > _dirtytop ? _top : _dirtytop;
    NullSlots(stackbase + nargs, newtop < dirtyend ? newtop : dirtyend);
    if (newtop >= _dirtytop) _dirtytop = 0;
  }
  _stackbase = stackbase;
  _top = newtop;
  return true;
}

bool SQVM::StartCallGeneral(SQClosure* closure, SQInteger target, SQInteger nargs,
                            SQInteger stackbase, bool tailcall) {
  SQFunctionProto* func = closure->proto();
  const SQInteger paramssize = static_cast<SQInteger>(func->_parameters.size());
  const SQInteger newtop = stackbase + func->_stacksize;
  // A tail call replaces its frame, so only new frames are held to the bounds.
  if (!tailcall && FrameOverflows(newtop)) {
    Raise_Error("stack overflow");
    return false;
  }
  GrowStack(newtop);
  SQInteger nvargs = 0;
  if (func->_varparams) {
    if (nargs < paramssize) {
      Raise_Error("wrong number of parameters");
      return false;
    }
    nvargs = nargs - paramssize;
  } else if (paramssize != nargs) {
    const SQInteger ndef = static_cast<SQInteger>(closure->_defaultparams.size());
    if (ndef && nargs < paramssize && paramssize - nargs <= ndef) {
      for (SQInteger n = nargs; n < paramssize; n++) {
        _stack[static_cast<size_t>(stackbase + n)] =
            closure->_defaultparams[static_cast<size_t>(n - (paramssize - ndef))];
      }
    } else {
      Raise_Error("wrong number of parameters");
      return false;
    }
  }
  if (tailcall) {
    if (ci()->_vargs_size != 0) _vargsstack.resize(static_cast<size_t>(ci()->_vargs_base));
    ci()->_ncalls++;
  } else {
    _callsstack.Push(closure, nullptr, _stackbase, _top, target,
                     static_cast<SQInteger>(_vargsstack.size()));
  }
  // The frame holds the closure from here on, so the caller's slot may be cleared below.
  CallInfo& c = _callsstack.back();
  if (tailcall) c._closure = SQObjectPtr(closure);
  const SQInteger vargsbase = static_cast<SQInteger>(_vargsstack.size());
  for (SQInteger n = 0; n < nvargs; n++) {
    _vargsstack.push_back(std::move(_stack[static_cast<size_t>(stackbase + paramssize + n)]));
  }
  if (sq_type(closure->_env) == OT_WEAKREF) {
    _stack[static_cast<size_t>(stackbase)] = _weakref(closure->_env)->_obj;
  }
  NullSlots(stackbase + (nargs < paramssize ? paramssize : nargs), newtop);
  c._ip = func->_instructions.data();
  c._etraps = 0;
  c._vargs_base = vargsbase;
  c._vargs_size = nvargs;
  // A tail call into a smaller frame leaves the old frame's upper slots as they are.
  if (tailcall && _top > _dirtytop) _dirtytop = _top;
  _stackbase = stackbase;
  _top = newtop;
  if (sq_type(_debughook) != OT_NULL && !func->_bgenerator) CallDebugHook('c');
  if (func->_bgenerator) {
    // Calling a generator function runs no code: the new frame becomes the generator.
    SQGenerator* g = SQGenerator::Create(_ss, closure);
    SQObjectPtr gen = sq_generator_object(g);
    g->Save(this);
    LeaveFrame();
    if (target != -1) {
      _stack[static_cast<size_t>(_stackbase + target)] = gen;
    } else {
      temp_reg = gen;
    }
  }
  return true;
}

void SQVM::NullSlots(SQInteger from, SQInteger to) {
  // Plain values are overwritten in place; a counted value is released through the stack
  // afresh, because whatever its release runs may move the stack.
  const bool inplace = _shortpaths;
  SQObjectPtr* slots = _stack.data();
  for (SQInteger i = from; i < to; i++) {
    if (!inplace || ISREFCOUNTED(sq_type(slots[i]))) [[unlikely]] {
      _stack[static_cast<size_t>(i)].Null();
      slots = _stack.data();
    } else {
      slots[i].Null();
    }
  }
}

void SQVM::LeaveFrame() {
  CallInfo& c = _callsstack.back();
  if (sq_type(c._generator) == OT_GENERATOR) {
    _generator(c._generator)->Kill();
    c._generator.Null();
  }
  for (SQInteger i = 0; i < c._etraps; i++) _etraps.pop_back();
  // Only a frame given variable arguments holds some on the vargs stack.
  if (c._vargs_size != 0) _vargsstack.resize(static_cast<size_t>(c._vargs_base));
  NullSlots(_stackbase, _top);
  _stackbase = c._prevstkbase;
  _top = c._prevtop;
  _callsstack.Pop();
}

bool SQVM::Return(SQInteger _arg0, SQInteger _arg1, SQObjectPtr& retval) {
  const bool root = _callsstack.back()._root;
  const SQInteger target = _callsstack.back()._target;
  if (sq_type(_debughook) != OT_NULL) {
    for (SQInteger i = 0; i < _callsstack.back()._ncalls; i++) CallDebugHook('r');
  }
  if (_callsstack.back()._constructor) {
    retval = _stack[static_cast<size_t>(_stackbase)];
  } else if (_arg0 != MAX_FUNC_STACKSIZE) {
    retval = std::move(_stack[static_cast<size_t>(_stackbase + _arg1)]);
  } else {
    retval.Null();
  }
  LeaveFrame();
  if (!root && target != -1) _stack[static_cast<size_t>(_stackbase + target)] = std::move(retval);
  return root;
}

namespace {

// Integer `+` and `-` wrap around, as ArithOp's unsigned arithmetic does.
inline SQInteger WrapAddSub(SQInteger op, SQInteger a, SQInteger b) {
  const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  return static_cast<SQInteger>(op == '+' ? ua + ub : ua - ub);
}

// The integer case of `CMP_OP`, kept here so the loop can take it without a call.
inline bool CompareIntegers(SQInteger op, SQInteger i1, SQInteger i2, bool& r) {
  switch (op) {
    case CMP_G:
      r = i1 > i2;
      return true;
    case CMP_GE:
      r = i1 >= i2;
      return true;
    case CMP_L:
      r = i1 < i2;
      return true;
    case CMP_LE:
      r = i1 <= i2;
      return true;
  }
  return false;
}

// The member cache of instruction `inst` of the frame's function when `self` is an instance,
// made on the function's first access to one; null otherwise.
inline SQMemberCache* InstanceMemberCache(const CallInfo& frame, const SQInstruction* inst,
                                          const SQObject& self) {
  if (sq_type(self) != OT_INSTANCE) return nullptr;
  SQFunctionProto* proto = _closure(frame._closure)->proto();
  if (!proto->_membercaches) [[unlikely]] {
    proto->_membercaches = std::make_unique<SQMemberCache[]>(proto->_instructions.size());
  }
  return &proto->_membercaches[static_cast<size_t>(inst - proto->_instructions.data())];
}

}  // namespace

bool SQVM::Execute(SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& outres,
                   SQBool raiseerror, bool resume) {
  return _shortpaths ? Interpret<true>(closure, nargs, stackbase, outres, raiseerror, resume)
                     : Interpret<false>(closure, nargs, stackbase, outres, raiseerror, resume);
}

// The loop is built twice: with kShortPaths false every shortcut below is off and each
// instruction takes its general path, which the test suites hold against the shortcuts.
template <bool kShortPaths>
bool SQVM::Interpret(SQObjectPtr& closure, SQInteger nargs, SQInteger stackbase,
                     SQObjectPtr& outres, SQBool raiseerror, bool resume) {
  if (_nnativecalls + 1 > MAX_NATIVE_CALLS) {
    Raise_Error("Native stack overflow");
    return false;
  }
  const size_t entrytraps = resume ? _suspended_entrytraps : _etraps.size();
  if (resume) {
    _suspended = false;
  } else {
    SQObjectPtr entryclosure = closure;
    if (sq_type(entryclosure) == OT_GENERATOR) {
      if (!_generator(entryclosure)->Resume(this, -1)) return false;
    } else {
      if (!StartCall(_closure(entryclosure), -1, nargs, stackbase)) return false;
      if (_closure(entryclosure)->proto()->_bgenerator) {
        outres = temp_reg;
        temp_reg.Null();
        return true;
      }
    }
    _callsstack.back()._root = true;
  }
  _nnativecalls++;

  // One handler per opcode, in opcode order (GNU labels as values), then the invalid-opcode
  // handler for every other byte.
  static const void* const kHandlers[] = {
      &&HANDLER(_OP_LINE),
      &&HANDLER(_OP_LOAD),
      &&HANDLER(_OP_LOADINT),
      &&HANDLER(_OP_LOADFLOAT),
      &&HANDLER(_OP_DLOAD),
      &&HANDLER(_OP_TAILCALL),
      &&HANDLER(_OP_CALL),
      &&HANDLER(_OP_PREPCALL),
      &&HANDLER(_OP_PREPCALLK),
      &&HANDLER(_OP_GETK),
      &&HANDLER(_OP_MOVE),
      &&HANDLER(_OP_NEWSLOT),
      &&HANDLER(_OP_DELETE),
      &&HANDLER(_OP_SET),
      &&HANDLER(_OP_GET),
      &&HANDLER(_OP_EQ),
      &&HANDLER(_OP_NE),
      &&HANDLER(_OP_ARITH),
      &&HANDLER(_OP_BITW),
      &&HANDLER(_OP_RETURN),
      &&HANDLER(_OP_LOADNULLS),
      &&HANDLER(_OP_LOADROOTTABLE),
      &&HANDLER(_OP_LOADBOOL),
      &&HANDLER(_OP_DMOVE),
      &&HANDLER(_OP_JMP),
      &&HANDLER(_OP_JNZ),
      &&HANDLER(_OP_JZ),
      &&HANDLER(_OP_LOADFREEVAR),
      &&HANDLER(_OP_VARGC),
      &&HANDLER(_OP_GETVARGV),
      &&HANDLER(_OP_NEWTABLE),
      &&HANDLER(_OP_NEWARRAY),
      &&HANDLER(_OP_APPENDARRAY),
      &&HANDLER(_OP_GETPARENT),
      &&HANDLER(_OP_COMPARITH),
      &&HANDLER(_OP_COMPARITHL),
      &&HANDLER(_OP_INC),
      &&HANDLER(_OP_INCL),
      &&HANDLER(_OP_PINC),
      &&HANDLER(_OP_PINCL),
      &&HANDLER(_OP_CMP),
      &&HANDLER(_OP_EXISTS),
      &&HANDLER(_OP_INSTANCEOF),
      &&HANDLER(_OP_AND),
      &&HANDLER(_OP_OR),
      &&HANDLER(_OP_NEG),
      &&HANDLER(_OP_NOT),
      &&HANDLER(_OP_BWNOT),
      &&HANDLER(_OP_CLOSURE),
      &&HANDLER(_OP_YIELD),
      &&HANDLER(_OP_RESUME),
      &&HANDLER(_OP_FOREACH),
      &&HANDLER(_OP_POSTFOREACH),
      &&HANDLER(_OP_DELEGATE),
      &&HANDLER(_OP_CLONE),
      &&HANDLER(_OP_TYPEOF),
      &&HANDLER(_OP_PUSHTRAP),
      &&HANDLER(_OP_POPTRAP),
      &&HANDLER(_OP_THROW),
      &&HANDLER(_OP_CLASS),
      &&HANDLER(_OP_NEWSLOTA),
      // The other 195 byte values.
      INVALID_HANDLERS_64,
      INVALID_HANDLERS_64,
      INVALID_HANDLERS_64,
      INVALID_HANDLERS_2,
      &&HANDLER(_OP_INVALID),
  };
  static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == 256);

  // The running frame's state, kept in locals. Handlers that stay inside the frame use and
  // update them and end with DISPATCH; every other handler saves the instruction pointer first
  // and ends with `goto reload`, because a call, a return or a metamethod may change the frame
  // or move the stack.
  const SQObjectPtr* literals;
  const SQInstruction* ip;
  SQObjectPtr* stk;
  // The operands of a look-up: the key, a literal or a register, and the object. Opcodes that
  // differ only in where these are set them and go on in one body.
  const SQObjectPtr* lookupkey;
  const SQObjectPtr* lookupself;
  // The outcome of an integer comparison, stored and branched on in one place.
  bool compared;
reload:
  literals = FRAME_CLOSURE->proto()->_literals.data();
  ip = FRAME._ip;
  stk = _stack.data() + _stackbase;
  DISPATCH();
  HANDLER(_OP_LINE) : if (sq_type(_debughook) == OT_NULL) DISPATCH();
  SAVE_IP();
  CallDebugHook('l', ARG1);
  goto reload;
  HANDLER(_OP_LOAD) : R(ARG0) = K(ARG1);
  DISPATCH();
  HANDLER(_OP_LOADINT) : {
    // The compiler loads a constant right operand into the register that the next `+`, `-`
    // or comparison writes its result to (`n - 1`, `i < 10`). With an integer left operand
    // the two instructions run as one: the register ends with the result either way.
    const SQInstruction* next = ip;
    const SQInteger reg = ARG0;
    if (kShortPaths && next->_arg1 == reg && next->_arg0 == reg &&
        (next->op == _OP_ARITH || next->op == _OP_CMP) && next->_arg2 != reg &&
        sq_type(R(next->_arg2)) == OT_INTEGER) {
      const SQInteger left = _integer(R(next->_arg2));
      const SQInteger right = ARG1;
      if (next->op == _OP_CMP) {
        if (CompareIntegers(next->_arg3, left, right, compared)) {
          ip++;
          goto integers_compared;
        }
      } else if (next->_arg3 == '+' || next->_arg3 == '-') {
        ip++;
        R(reg) = WrapAddSub(next->_arg3, left, right);
        DISPATCH();
      }
    }
    R(reg) = ARG1;
    DISPATCH();
  }
  HANDLER(_OP_LOADFLOAT) : {
    SQFloat f;
    memcpy(&f, &INST->_arg1, sizeof(f));
    R(ARG0) = f;
    DISPATCH();
  }
  HANDLER(_OP_DLOAD) : R(ARG0) = K(ARG1);
  R(ARG2) = K(ARG3);
  DISPATCH();
  HANDLER(_OP_TAILCALL) : {
    SAVE_IP();
    SQObjectPtr t = STK(ARG1);
    // A constructor's frame stays: its `this` is what its call gives.
    if (sq_type(t) == OT_CLOSURE && !_closure(t)->proto()->_bgenerator && !FRAME._constructor) {
      for (SQInteger i = 0; i < ARG3; i++) STK(i) = STK(ARG2 + i);
      THROW_IF(!StartCallGeneral(_closure(t), FRAME._target, ARG3, _stackbase, true));
      goto reload;
    }
  }
  HANDLER(_OP_CALL) : {
    SAVE_IP();
    if (sq_type(R(ARG1)) == OT_CLOSURE) {
      // The new frame takes its own reference to the closure: no copy needed here.
      SQClosure* callee = _closure(R(ARG1));
      if (kShortPaths && StartPlainCall(callee, ARG0, ARG3, _stackbase + ARG2)) {
        // The new frame starts at its first instruction; its state is at hand.
        const SQFunctionProto* func = callee->proto();
        literals = func->_literals.data();
        ip = func->_instructions.data();
        stk = _stack.data() + _stackbase;
        DISPATCH();
      }
      THROW_IF(!StartCallGeneral(callee, ARG0, ARG3, _stackbase + ARG2, false));
      goto reload;
    }
    if (sq_type(STK(ARG1)) == OT_NATIVECLOSURE) {
      // The native's frame record holds the closure while it runs: no copy needed here.
      const NativeResult result = RunNative(_nativeclosure(STK(ARG1)), ARG3, _stackbase + ARG2);
      THROW_IF(!result.ok);
      if (_suspended) {
        // The thread stops here with all its frames; WakeUp continues after this call.
        _suspended_target = ARG0;
        _suspended_entrytraps = entrytraps;
        result.HandTo(outres);
        _nnativecalls--;
        return true;
      }
      result.HandTo(STK(ARG0));
      goto reload;
    }
    SQObjectPtr clo = STK(ARG1);
    switch (sq_type(clo)) {
      case OT_CLASS: {
        // A script constructor runs as a frame of this invocation, so that it nests no
        // interpreter and counts no native call; its frame gives the instance, its `this`, to
        // the target. The target may lie among the frame's slots (a class called from a local
        // sits below its arguments), so it is written only when the frame is left. A
        // constructor that would not keep the instance as `this` (bound to an environment, or
        // a generator function), or one that is not a script closure, is called on its own.
        SQObjectPtr instance, constructor;
        CreateClassInstance(_class(clo), instance, constructor);
        if (sq_type(constructor) == OT_NULL) {
          STK(ARG0) = std::move(instance);
          goto reload;
        }
        STK(ARG2) = instance;
        if (sq_type(constructor) == OT_CLOSURE &&
            sq_type(_closure(constructor)->_env) != OT_WEAKREF &&
            !_closure(constructor)->proto()->_bgenerator) {
          THROW_IF(!StartCall(_closure(constructor), ARG0, ARG3, _stackbase + ARG2));
          FRAME._constructor = true;
        } else {
          SQObjectPtr ignored;
          THROW_IF(!Call(constructor, ARG3, _stackbase + ARG2, ignored, SQFalse));
          STK(ARG0) = std::move(instance);
        }
        goto reload;
      }
      case OT_TABLE:
      case OT_USERDATA:
      case OT_INSTANCE: {
        SQObjectPtr mm;
        if (GetMetaMethod(clo, MT_CALL, mm)) {
          // `_call` gets the callee as `this`, then the call's own `this` and arguments. A
          // `_call` that raises an error counts as no `_call`.
          Push(clo);
          for (SQInteger i = 0; i < ARG3; i++) {
            SQObjectPtr arg = STK(ARG2 + i);
            Push(arg);
          }
          SQObjectPtr ret;
          if (CallMetaMethod(clo, MT_CALL, ARG3 + 1, ret)) {
            STK(ARG0) = std::move(ret);
            goto reload;
          }
        }
      }
        [[fallthrough]];
      default:
        Raise_Error("attempt to call '%s'", sq_typename(sq_type(clo)));
        goto exception_trap;
    }
  }
  HANDLER(_OP_PREPCALLK) : lookupkey = &K(ARG1);
  goto prepcall;
  HANDLER(_OP_PREPCALL) : lookupkey = &R(ARG1);
prepcall : {
  const SQObjectPtr& key = *lookupkey;
  // The callee lands in ARG0 and `this` in ARG3; the shortcut keeps to the usual register
  // layout, where neither store overwrites the object before the other reads it.
  if (kShortPaths && ARG0 != ARG2 && ARG0 != ARG3) {
    if (const SQObject* v =
            sq_directvalue(R(ARG2), key, InstanceMemberCache(FRAME, INST, R(ARG2)))) {
      R(ARG0) = *v;
      R(ARG3) = R(ARG2);
      DISPATCH();
    }
  }
  SAVE_IP();
  SQObjectPtr k = key;
  SQObjectPtr o = STK(ARG2);
  if (!Get(o, k, temp_reg, false, true)) {
    // A class answers calls it has no member for from the class default delegate.
    if (sq_type(o) != OT_CLASS || !_table(_ss->_class_default_delegate)->Get(k, temp_reg)) {
      Raise_IdxError(k);
      goto exception_trap;
    }
    STK(ARG3) = o;
    STK(ARG0) = temp_reg;
    goto reload;
  }
  // `Base.method()` runs on the caller's own `this`.
  STK(ARG3) = sq_type(o) == OT_CLASS ? STK(0) : o;
  STK(ARG0) = temp_reg;
  goto reload;
}
  HANDLER(_OP_GETK) : lookupkey = &K(ARG1);
  lookupself = &R(ARG2);
  goto get;
  HANDLER(_OP_GET) : lookupkey = &R(ARG2);
  lookupself = &R(ARG1);
get : {
  const SQObjectPtr& key = *lookupkey;
  const SQObjectPtr& self = *lookupself;
  if (const SQObject* v = kShortPaths
                              ? sq_directvalue(self, key, InstanceMemberCache(FRAME, INST, self))
                              : nullptr) {
    R(ARG0) = *v;
    DISPATCH();
  }
  SAVE_IP();
  SQObjectPtr k = key;
  SQObjectPtr o = self;
  if (!Get(o, k, temp_reg, false, true)) {
    Raise_IdxError(k);
    goto exception_trap;
  }
  STK(ARG0) = temp_reg;
  goto reload;
}
  HANDLER(_OP_MOVE) : R(ARG0) = R(ARG1);
  DISPATCH();
  HANDLER(_OP_NEWSLOT) : SAVE_IP();
  THROW_IF(!NewSlot(STK(ARG1), STK(ARG2), STK(ARG3), false));
  if (ARG0 != ARG3) STK(ARG0) = STK(ARG3);
  goto reload;
  HANDLER(_OP_DELETE) : {
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!DeleteSlot(STK(ARG1), STK(ARG2), res));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_SET)
      : if (SQObjectPtr* slot =
                kShortPaths
                    ? sq_directslot(R(ARG1), R(ARG2), InstanceMemberCache(FRAME, INST, R(ARG1)))
                    : nullptr) {
    *slot = R(ARG3);
    if (ARG0 != ARG3) R(ARG0) = R(ARG3);
    DISPATCH();
  }
  SAVE_IP();
  if (!Set(STK(ARG1), STK(ARG2), STK(ARG3), true)) {
    Raise_IdxError(STK(ARG2));
    goto exception_trap;
  }
  if (ARG0 != ARG3) STK(ARG0) = STK(ARG3);
  goto reload;
  HANDLER(_OP_EQ) : HANDLER(_OP_NE) : {
    const bool eq = ObjEqual(R(ARG2), ARG3 ? K(ARG1) : R(ARG1));
    R(ARG0) = INST->op == _OP_EQ ? eq : !eq;
    DISPATCH();
  }
  HANDLER(_OP_ARITH) : {
    const SQObjectPtr& o1 = R(ARG2);
    const SQObjectPtr& o2 = R(ARG1);
    if (kShortPaths && sq_type(o1) == OT_INTEGER && sq_type(o2) == OT_INTEGER &&
        (ARG3 == '+' || ARG3 == '-')) {
      R(ARG0) = WrapAddSub(ARG3, _integer(o1), _integer(o2));
      DISPATCH();
    }
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!ArithOp(ARG3, res, STK(ARG2), STK(ARG1)));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_BITW) : {
    // The result's scope closes before the dispatch: an indirect jump may not leave the
    // scope of a local with a destructor.
    {
      SAVE_IP();
      SQObjectPtr res;
      THROW_IF(!BW_OP(ARG3, res, R(ARG2), R(ARG1)));
      R(ARG0) = std::move(res);
    }
    DISPATCH();
  }
  HANDLER(_OP_RETURN) : {
    SAVE_IP();
    SQObjectPtr ret;
    if (Return(ARG0, ARG1, ret)) {
      outres = std::move(ret);
      _nnativecalls--;
      return true;
    }
    goto reload;
  }
  HANDLER(_OP_LOADNULLS) : for (SQInteger n = 0; n < ARG1; n++) R(ARG0 + n).Null();
  DISPATCH();
  HANDLER(_OP_LOADROOTTABLE) : R(ARG0) = _roottable;
  DISPATCH();
  HANDLER(_OP_LOADBOOL) : R(ARG0) = ARG1 != 0;
  DISPATCH();
  HANDLER(_OP_DMOVE) : R(ARG0) = R(ARG1);
  R(ARG2) = R(ARG3);
  DISPATCH();
  HANDLER(_OP_JMP) : ip += ARG1;
  DISPATCH();
  HANDLER(_OP_JNZ) : if (sq_istrue(R(ARG0))) ip += ARG1;
  DISPATCH();
  HANDLER(_OP_JZ) : if (!sq_istrue(R(ARG0))) ip += ARG1;
  DISPATCH();
  HANDLER(_OP_LOADFREEVAR) : R(ARG0) = FRAME_CLOSURE->_outervalues[static_cast<size_t>(ARG1)];
  DISPATCH();
  HANDLER(_OP_VARGC) : R(ARG0) = FRAME._vargs_size;
  DISPATCH();
  HANDLER(_OP_GETVARGV) : {
    SAVE_IP();
    const SQObjectPtr& idx = R(ARG1);
    if (!(sq_type(idx) & SQOBJECT_NUMERIC)) {
      Raise_Error("indexing 'vargv' with %s", sq_typename(sq_type(idx)));
      goto exception_trap;
    }
    if (FRAME._vargs_size == 0) {
      Raise_Error("the function doesn't have var args");
      goto exception_trap;
    }
    const SQInteger n = sq_toint(idx);
    if (n < 0 || n >= FRAME._vargs_size) {
      Raise_Error("vargv index out of range");
      goto exception_trap;
    }
    R(ARG0) = _vargsstack[static_cast<size_t>(FRAME._vargs_base + n)];
    DISPATCH();
  }
  HANDLER(_OP_NEWTABLE) : {
    // The hint is a table literal's slot count, and each slot is set by an instruction of this
    // function. A larger hint comes only from a forged stream; it is cut to that bound rather
    // than to a fixed cap, because the first size decides the order of a literal's slots.
    const SQInteger most = static_cast<SQInteger>(FRAME_CLOSURE->proto()->_instructions.size());
    R(ARG0) = SQObjectPtr(SQTable::Create(_ss, ARG1 < most ? ARG1 : most));
    DISPATCH();
  }
  HANDLER(_OP_NEWARRAY) : {
    SQArray* a = SQArray::Create(_ss, 0);
    R(ARG0) = SQObjectPtr(a);
    a->_values.reserve(static_cast<size_t>(ARG1 < 0 ? 0 : (ARG1 > 4096 ? 4096 : ARG1)));
    DISPATCH();
  }
  HANDLER(_OP_APPENDARRAY)
      :  // Only a loaded stream can aim this at something that is not an array.
        if (sq_type(R(ARG0)) != OT_ARRAY) {
    SAVE_IP();
    Raise_Error("internal vm error: appending to a %s", sq_typename(sq_type(R(ARG0))));
    goto exception_trap;
  }
  _array(R(ARG0))->Append(ARG3 ? K(ARG1) : R(ARG1));
  DISPATCH();
  HANDLER(_OP_GETPARENT) : {
    const SQObjectPtr& o = R(ARG1);
    if (sq_type(o) == OT_CLASS) {
      SQClass* base = _class(o)->base();
      if (base) {
        R(ARG0) = SQObjectPtr(base);
      } else {
        R(ARG0).Null();
      }
      DISPATCH();
    }
    if (sq_type(o) != OT_TABLE) {
      SAVE_IP();
      Raise_Error("the %s type doesn't have a parent slot", sq_typename(sq_type(o)));
      goto exception_trap;
    }
    SQTable* d = _table(o)->_delegate;
    if (d) {
      R(ARG0) = SQObjectPtr(d);
    } else {
      R(ARG0).Null();
    }
    DISPATCH();
  }
  HANDLER(_OP_COMPARITH) : {
    const SQInteger selfidx =
        static_cast<SQInteger>((static_cast<uint32_t>(ARG1) & 0xFFFF0000u) >> 16);
    const SQObjectPtr& incr = R(ARG1 & 0xFFFF);
    if (kShortPaths && sq_type(incr) == OT_INTEGER && (ARG3 == '+' || ARG3 == '-')) {
      SQObjectPtr* slot =
          sq_directslot(R(selfidx), R(ARG2), InstanceMemberCache(FRAME, INST, R(selfidx)));
      if (slot && sq_type(*slot) == OT_INTEGER) {
        const SQInteger result = WrapAddSub(ARG3, _integer(*slot), _integer(incr));
        *slot = result;
        R(ARG0) = result;
        DISPATCH();
      }
    }
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!DerefInc(ARG3, res, STK(selfidx), STK(ARG2), STK(ARG1 & 0xFFFF), false));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_COMPARITHL) : {
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!ArithOp(ARG3, res, STK(ARG1), STK(ARG2)));
    STK(ARG1) = res;
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_INC) : HANDLER(_OP_PINC) : {
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!DerefInc('+', res, STK(ARG1), STK(ARG2), SQObjectPtr(static_cast<signed char>(ARG3)),
                       INST->op == _OP_PINC));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_INCL) : HANDLER(_OP_PINCL) : {
    // The target is written before the local: when both are one register (a free variable
    // loaded into the slot of the local being declared) it ends with the new value.
    if (kShortPaths && sq_type(R(ARG1)) == OT_INTEGER) {
      const SQInteger before = _integer(R(ARG1));
      const SQInteger after = WrapAddSub('+', before, static_cast<signed char>(ARG3));
      R(ARG0) = INST->op == _OP_PINCL ? before : after;
      R(ARG1) = after;
      DISPATCH();
    }
    SAVE_IP();
    SQObjectPtr old = STK(ARG1), res;
    THROW_IF(!ArithOp('+', res, old, SQObjectPtr(static_cast<signed char>(ARG3))));
    STK(ARG0) = INST->op == _OP_PINCL ? old : res;
    STK(ARG1) = res;
    goto reload;
  }
  HANDLER(_OP_CMP) : {
    const SQObjectPtr& o1 = R(ARG2);
    const SQObjectPtr& o2 = R(ARG1);
    if (kShortPaths && sq_type(o1) == OT_INTEGER && sq_type(o2) == OT_INTEGER &&
        CompareIntegers(ARG3, _integer(o1), _integer(o2), compared)) {
      goto integers_compared;
    }
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!CMP_OP(ARG3, STK(ARG2), STK(ARG1), res));
    STK(ARG0) = std::move(res);
    goto reload;
  }
integers_compared:
  R(ARG0) = compared;
  // The compiler follows a loop or `if` condition with a jump on its register: take that
  // jump here.
  if (ip->op == _OP_JZ && ip->_arg0 == INST->_arg0) {
    const SQInteger offset = ip->_arg1;
    ip += compared ? 1 : 1 + offset;
  }
  DISPATCH();
  HANDLER(_OP_EXISTS) : {
    SAVE_IP();
    SQObjectPtr ignored;
    const bool exists = Get(STK(ARG1), STK(ARG2), ignored, true, false);
    STK(ARG0) = exists;
    goto reload;
  }
  HANDLER(_OP_INSTANCEOF) : {
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!InstanceOf(STK(ARG1), STK(ARG2), res));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_AND) : if (!sq_istrue(R(ARG2))) {
    R(ARG0) = R(ARG2);
    ip += ARG1;
  }
  DISPATCH();
  HANDLER(_OP_OR) : if (sq_istrue(R(ARG2))) {
    R(ARG0) = R(ARG2);
    ip += ARG1;
  }
  DISPATCH();
  HANDLER(_OP_NEG) : {
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!NEG_OP(res, STK(ARG1)));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_NOT) : R(ARG0) = !sq_istrue(R(ARG1));
  DISPATCH();
  HANDLER(_OP_BWNOT) : if (sq_type(R(ARG1)) != OT_INTEGER) {
    SAVE_IP();
    Raise_Error("attempt to perform a bitwise op on a %s", sq_typename(sq_type(R(ARG1))));
    goto exception_trap;
  }
  R(ARG0) = ~_integer(R(ARG1));
  DISPATCH();
  HANDLER(_OP_CLOSURE) : {
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!CLOSURE_OP(
        res, _funcproto(FRAME_CLOSURE->proto()->_functions[static_cast<size_t>(ARG1)])));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_YIELD) : {
    SAVE_IP();
    CallInfo& frame = FRAME;
    if (sq_type(frame._generator) != OT_GENERATOR) {
      Raise_Error("trying to yield a '%s',only genenerator can be yielded",
                  sq_typename(sq_type(frame._closure)));
      goto exception_trap;
    }
    SQObjectPtr gen = frame._generator, value;
    if (ARG0 != 0xFF) value = STK(ARG1);
    _generator(gen)->Save(this);
    frame._generator.Null();
    const SQInteger target = frame._target;
    const bool root = frame._root;
    LeaveFrame();
    if (root) {
      // A generator resumed from native code hands its value back to that code.
      outres = std::move(value);
      _nnativecalls--;
      return true;
    }
    if (target != -1) STK(target) = value;
    goto reload;
  }
  HANDLER(_OP_RESUME) : {
    SAVE_IP();
    SQObjectPtr gen = STK(ARG1);
    if (sq_type(gen) != OT_GENERATOR) {
      Raise_Error("trying to resume a '%s',only genenerator can be resumed",
                  sq_typename(sq_type(gen)));
      goto exception_trap;
    }
    THROW_IF(!_generator(gen)->Resume(this, ARG0));
    goto reload;
  }
  HANDLER(_OP_FOREACH) : {
    SAVE_IP();
    if (sq_type(STK(ARG0)) == OT_GENERATOR) {
      // The generator runs until its next yield, which lands in the value register and
      // returns to POSTFOREACH; the key counts the steps.
      SQObjectPtr gen = STK(ARG0);
      SQGenerator* g = _generator(gen);
      if (g->_state == SQGenerator::eDead) {
        FRAME._ip += ARG1;
        goto reload;
      }
      if (g->_state == SQGenerator::eSuspended) {
        SQObjectPtr& iter = STK(ARG2 + 2);
        // A forged stream can start the counter anywhere: it wraps as script integers do.
        iter = sq_type(iter) == OT_NULL ? SQInteger(0) : WrapAddSub('+', _integer(iter), 1);
        STK(ARG2) = iter;
        THROW_IF(!g->Resume(this, ARG2 + 1));
        goto reload;
      }
      Raise_Error("cannot iterate %s", sq_typename(OT_GENERATOR));
      goto exception_trap;
    }
    bool finished = false;
    THROW_IF(!FOREACH_OP(STK(ARG0), STK(ARG2), STK(ARG2 + 1), STK(ARG2 + 2), finished));
    // `_nexti` may have run and grown the call stack: look the frame up again.
    _callsstack.back()._ip += finished ? ARG1 : 1;
    goto reload;
  }
  HANDLER(_OP_POSTFOREACH)
      : if (sq_type(R(ARG0)) == OT_GENERATOR && _generator(R(ARG0))->_state == SQGenerator::eDead) {
    ip += ARG1 - 1;
  }
  DISPATCH();
  HANDLER(_OP_DELEGATE) : {
    SAVE_IP();
    const SQObjectPtr& t = STK(ARG1);
    const SQObjectPtr& d = STK(ARG2);
    if (sq_type(t) != OT_TABLE) {
      Raise_Error("delegating a '%s'", sq_typename(sq_type(t)));
      goto exception_trap;
    }
    if (sq_type(d) != OT_TABLE && sq_type(d) != OT_NULL) {
      Raise_Error("using '%s' as delegate", sq_typename(sq_type(d)));
      goto exception_trap;
    }
    if (!_table(t)->SetDelegate(sq_type(d) == OT_TABLE ? _table(d) : nullptr)) {
      Raise_Error("delegate cycle detected");
      goto exception_trap;
    }
    STK(ARG0) = STK(ARG1);
    goto reload;
  }
  HANDLER(_OP_CLONE) : {
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!Clone(STK(ARG1), res));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_TYPEOF) : {
    SAVE_IP();
    SQObjectPtr res;
    TypeOf(STK(ARG1), res);
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_PUSHTRAP) : _etraps.push_back({_stackbase, _top, ip + ARG1, ARG0});
  FRAME._etraps++;
  DISPATCH();
  HANDLER(_OP_POPTRAP) : if (ARG0 > FRAME._etraps) {
    SAVE_IP();
    Raise_Error("internal vm error: trap underflow");
    goto exception_trap;
  }
  for (SQInteger i = 0; i < ARG0; i++) {
    _etraps.pop_back();
    FRAME._etraps--;
  }
  DISPATCH();
  HANDLER(_OP_THROW) : SAVE_IP();
  Raise(STK(ARG0));
  goto exception_trap;
  HANDLER(_OP_NEWSLOTA) : {
    SAVE_IP();
    // Table literals with computed keys use this form too.
    const bool bstatic = (ARG0 & NEW_SLOT_STATIC_FLAG) != 0;
    if (sq_type(STK(ARG1)) != OT_CLASS) {
      THROW_IF(!NewSlot(STK(ARG1), STK(ARG2), STK(ARG3), bstatic));
      goto reload;
    }
    const bool hasattrs = (ARG0 & NEW_SLOT_ATTRIBUTES_FLAG) != 0;
    THROW_IF(!NewClassMember(STK(ARG1), STK(ARG2), STK(ARG3), hasattrs ? STK(ARG2 - 1) : _null_,
                             hasattrs, bstatic));
    goto reload;
  }
  HANDLER(_OP_CLASS) : {
    SAVE_IP();
    SQObjectPtr res;
    THROW_IF(!CLASS_OP(res, ARG1, ARG2));
    STK(ARG0) = std::move(res);
    goto reload;
  }
  HANDLER(_OP_INVALID) : SAVE_IP();
  Raise_Error("internal vm error: invalid opcode");
  goto exception_trap;
exception_trap : {
  SQObjectPtr currerror = _lasterror;
  if (raiseerror && (_etraps.size() == entrytraps || _ss->_notifyallexceptions)) {
    CallErrorHandler(currerror);
  }
  for (;;) {
    CallInfo& frame = _callsstack.back();
    if (frame._etraps > 0) {
      const SQExceptionTrap et = _etraps.back();
      _etraps.pop_back();
      frame._etraps--;
      frame._ip = et._ip;
      NullSlots(et._stacksize, _top);
      _top = et._stacksize;
      _stackbase = et._stackbase;
      STK(et._extarget) = currerror;
      goto reload;
    }
    const bool root = frame._root;
    LeaveFrame();
    if (root) {
      _lasterror = currerror;
      _nnativecalls--;
      return false;
    }
  }
}
}
