// Value operations of the VM: lookups and stores with delegation, arithmetic, comparison,
// conversion to text and error reporting.
#include "squirrel/sqarray.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/squserdata.h"
#include "squirrel/sqvm.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

// Widens each byte to one UTF-16 unit without decoding, so bytes above 127 become the matching
// unit from 0x80 to 0xFF (0xE9 gives 0x00E9). Only plain ASCII text therefore comes through
// unchanged.
std::u16string sq_u16(const char* ascii) {
  std::u16string s;
  while (*ascii) s.push_back(static_cast<unsigned char>(*ascii++));
  return s;
}

void SQVM::Raise_Error(const std::u16string& msg) {
  Raise(SQObjectPtr(SQString::Create(_ss, msg)));
}

// Formats into a fixed 512-byte buffer. vsnprintf cuts a longer message short rather than
// overrunning it, and the narrow text is then widened by sq_u16.
void SQVM::Raise_Error(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  Raise_Error(sq_u16(buf));
}

// Builds the short text used inside error messages. Strings are cut to their first 50 units,
// numbers are printed, and any other type is shown only by its type name, so no metamethod runs
// while an error is being reported.
SQString* SQVM::PrintObjVal(const SQObject& o) {
  char buf[64];
  switch (sq_type(o)) {
    case OT_STRING: {
      std::u16string_view v = _string(o)->view();
      if (v.size() > 50) v = v.substr(0, 50);
      return SQString::Create(_ss, v);
    }
    case OT_INTEGER:
      snprintf(buf, sizeof(buf), "%d", _integer(o));
      break;
    case OT_FLOAT:
      // Uses 14 significant digits, more than ToString's %g, so values that differ only in late
      // digits still read differently in an error.
      snprintf(buf, sizeof(buf), "%.14g", static_cast<double>(_float(o)));
      break;
    default:
      return SQString::CreateAscii(_ss, sq_typename(sq_type(o)));
  }
  return SQString::CreateAscii(_ss, buf);
}

void SQVM::Raise_IdxError(const SQObject& o) {
  SQObjectPtr key(PrintObjVal(o));
  Raise_Error(u"the index '" + std::u16string(_string(key)->view()) + u"' does not exist");
}

void SQVM::Raise_CompareError(const SQObject& o1, const SQObject& o2) {
  SQObjectPtr a(PrintObjVal(o1)), b(PrintObjVal(o2));
  Raise_Error(u"comparsion between '" + std::u16string(_string(a)->view()) + u"' and '" +
              std::u16string(_string(b)->view()) + u"'");
}

// Joins the names of every type bit set in the mask with '|'. For example, a mask of 0b101 lists
// the names of types 1 and 4 as "name1|name4".
void SQVM::Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type) {
  std::string expected;
  // Only the low 16 bits are examined, and each set bit is passed to sq_typename as a type value.
  for (SQInteger i = 0; i < 16; i++) {
    const SQInteger bit = 1 << i;
    if (typemask & bit) {
      if (!expected.empty()) expected += "|";
      expected += sq_typename(static_cast<SQObjectType>(bit));
    }
  }
  Raise_Error("parameter %d has an invalid type '%s' ; expected: '%s'", nparam,
              sq_typename(static_cast<SQObjectType>(type)), expected.c_str());
}

namespace {
// Objects that can answer a metamethod: tables and userdata only while a delegate is attached,
// instances always.
bool HasMetaMethods(const SQObject& o) {
  switch (sq_type(o)) {
    case OT_TABLE:
      return _table(o)->_delegate != nullptr;
    case OT_USERDATA:
      return _userdata(o)->_delegate != nullptr;
    case OT_INSTANCE:
      return true;
    default:
      return false;
  }
}

// MT_LAST serves as "no metamethod" for operators outside + - * / %, and ArithOp then skips the
// metamethod call.
SQMetaMethod ArithMetaMethod(SQInteger op) {
  switch (op) {
    case '+':
      return MT_ADD;
    case '-':
      return MT_SUB;
    case '*':
      return MT_MUL;
    case '/':
      return MT_DIV;
    case '%':
      return MT_MODULO;
    default:
      return MT_LAST;
  }
}
}  // namespace

// Returns a string result from a _tostring metamethod when one is available; otherwise it formats
// the value itself.
void SQVM::ToString(const SQObjectPtr& oref, SQObjectPtr& res) {
  char buf[64];
  // Works on a copy, because the metamethod call may move the stack that oref points into.
  const SQObjectPtr o = oref;
  if (HasMetaMethods(o)) {
    SQObjectPtr s;
    // The object is pushed as the single argument of the metamethod, matching the count 1.
    Push(o);
    // A failed call or a non-string result is ignored, and the built-in formatting below is used
    // instead.
    if (CallMetaMethod(o, MT_TOSTRING, 1, s) && sq_type(s) == OT_STRING) {
      res = s;
      return;
    }
  }
  switch (sq_type(o)) {
    case OT_STRING:
      res = o;
      return;
    case OT_FLOAT:
      snprintf(buf, sizeof(buf), "%g", static_cast<double>(_float(o)));
      break;
    case OT_INTEGER:
      snprintf(buf, sizeof(buf), "%d", _integer(o));
      break;
    case OT_BOOL:
      snprintf(buf, sizeof(buf), "%s", _integer(o) ? "true" : "false");
      break;
    default:
      // Non-printable types show their type name and payload pointer; null prints a null pointer.
      snprintf(buf, sizeof(buf), "(%s : 0x%p)", sq_typename(sq_type(o)),
               sq_type(o) == OT_NULL ? nullptr : o._unVal.pUserPointer);
      break;
  }
  res = SQObjectPtr(SQString::CreateAscii(_ss, buf));
}

// Converts both sides through ToString, so a _tostring metamethod shapes the result: "a" + 1 gives
// "a1". It always reports success.
bool SQVM::StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest) {
  SQObjectPtr a, b;
  ToString(str, a);
  ToString(obj, b);
  std::u16string s(_string(a)->view());
  s += _string(b)->view();
  dest = SQObjectPtr(SQString::Create(_ss, s));
  return true;
}

// Asks a _typeof metamethod first and falls back to the plain type name when the call fails.
void SQVM::TypeOf(const SQObjectPtr& objref, SQObjectPtr& dest) {
  const SQObjectPtr obj = objref;
  if (HasMetaMethods(obj)) {
    Push(obj);
    if (CallMetaMethod(obj, MT_TYPEOF, 1, dest)) return;
  }
  dest = SQObjectPtr(SQString::CreateAscii(_ss, sq_typename(sq_type(obj))));
}

// The order of checks matters: two integers, then any numeric pair as floats, then string
// concatenation for '+', and last a metamethod. An integer/float pair therefore never reaches a
// metamethod.
bool SQVM::ArithOp(SQInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
  if (sq_type(o1) == OT_INTEGER && sq_type(o2) == OT_INTEGER) {
    // Adding, subtracting and multiplying in uint32_t makes overflow wrap modulo 2^32 instead of
    // being undefined signed overflow.
    const uint32_t a = static_cast<uint32_t>(_integer(o1));
    const uint32_t b = static_cast<uint32_t>(_integer(o2));
    const SQInteger i1 = _integer(o1), i2 = _integer(o2);
    switch (op) {
      case '+':
        trg = static_cast<SQInteger>(a + b);
        return true;
      case '-':
        trg = static_cast<SQInteger>(a - b);
        return true;
      case '*':
        trg = static_cast<SQInteger>(a * b);
        return true;
      case '/':
        if (i2 == 0) {
          Raise_Error("division by zero");
          return false;
        }
        // Division by -1 is done as unsigned negation, so the most negative integer wraps to
        // itself instead of overflowing in i1 / i2.
        trg = (i2 == -1) ? static_cast<SQInteger>(0u - a) : i1 / i2;
        return true;
      case '%':
        if (i2 == 0) {
          Raise_Error("modulo by zero");
          return false;
        }
        // Any value modulo -1 is 0; this also avoids the overflowing most-negative % -1.
        trg = (i2 == -1) ? 0 : i1 % i2;
        return true;
    }
  } else if ((sq_type(o1) & SQOBJECT_NUMERIC) && (sq_type(o2) & SQOBJECT_NUMERIC)) {
    // Any integer operand is promoted, so 7 / 2.0 gives 3.5. Float division or modulo by zero
    // raises no error and yields an infinity or NaN.
    const SQFloat f1 = sq_tofloat(o1), f2 = sq_tofloat(o2);
    switch (op) {
      case '+':
        trg = f1 + f2;
        return true;
      case '-':
        trg = f1 - f2;
        return true;
      case '*':
        trg = f1 * f2;
        return true;
      case '/':
        trg = f1 / f2;
        return true;
      case '%':
        trg = static_cast<SQFloat>(fmod(static_cast<double>(f1), static_cast<double>(f2)));
        return true;
    }
  } else if (op == '+' && (sq_type(o1) == OT_STRING || sq_type(o2) == OT_STRING)) {
    // Reached only for '+' when at least one side is a string and the pair is not numeric; the
    // other side may be of any type.
    return StringCat(o1, o2, trg);
  }
  // Copies: a metamethod call may move the stack the operands live in.
  const SQObjectPtr left = o1, right = o2;
  const SQMetaMethod mm = ArithMetaMethod(op);
  // Only the left operand's metamethod is tried, with both operands pushed as its two arguments.
  if (mm != MT_LAST && HasMetaMethods(left)) {
    Push(left);
    Push(right);
    if (CallMetaMethod(left, mm, 2, trg)) return true;
  }
  // A metamethod's own error gives way to the generic one.
  Raise_Error("arith op %c on between '%s' and '%s'", static_cast<int>(op),
              sq_typename(sq_type(left)), sq_typename(sq_type(right)));
  return false;
}

namespace {
// Unsigned 16-bit unit comparison up to the first difference or NUL.
int CompareUnits(const SQChar* a, const SQChar* b) {
  // Stops at the first differing unit or at the terminator of a; a shorter prefix sorts first
  // because its 0 is less than the other unit.
  while (*a && *a == *b) {
    a++;
    b++;
  }
  return (*a < *b) ? -1 : (*a > *b ? 1 : 0);
}
}  // namespace

// Produces -1, 0 or 1 for most pairs, but a _cmp metamethod's integer is passed through as is. It
// returns false only after raising an error.
bool SQVM::ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& res) {
  const SQObjectType t1 = sq_type(o1), t2 = sq_type(o2);
  if ((t1 & SQOBJECT_NUMERIC) && (t2 & SQOBJECT_NUMERIC)) {
    if (t1 == OT_INTEGER && t2 == OT_INTEGER) {
      res = _integer(o1) < _integer(o2) ? -1 : (_integer(o1) > _integer(o2) ? 1 : 0);
      return true;
    }
    // Mixed integer and float are compared as doubles. A NaN here compares as 0 (equal), which is
    // why CMP_OP handles floats itself.
    const double d1 = t1 == OT_INTEGER ? _integer(o1) : static_cast<double>(_float(o1));
    const double d2 = t2 == OT_INTEGER ? _integer(o2) : static_cast<double>(_float(o2));
    res = d1 < d2 ? -1 : (d1 > d2 ? 1 : 0);
    return true;
  }
  if (t1 == t2) {
    switch (t1) {
      case OT_STRING:
        res = CompareUnits(_string(o1)->_val, _string(o2)->_val);
        return true;
      case OT_BOOL:
      case OT_NULL:
        // For bools the result is the difference of their stored integers; for nulls it is the
        // difference of whatever the payload holds.
        res = _integer(o1) - _integer(o2);
        return true;
      case OT_TABLE:
      case OT_USERDATA:
      case OT_INSTANCE:
        // Identical objects skip the metamethod and fall through to the raw comparison, which
        // gives 0.
        if (_rawval(o1) != _rawval(o2) && HasMetaMethods(o1)) {
          const SQObjectPtr left = o1, right = o2;
          SQObjectPtr r;
          Push(left);
          Push(right);
          if (CallMetaMethod(left, MT_CMP, 2, r)) {
            // A _cmp result that is not an integer is a comparison error, not a fallback to
            // identity ordering.
            if (sq_type(r) != OT_INTEGER) {
              Raise_CompareError(left, right);
              return false;
            }
            res = _integer(r);
            return true;
          }
        }
        [[fallthrough]];
      default:
        // Orders other same-type values by raw payload, which for reference types is an identity
        // order.
        res = _rawval(o1) < _rawval(o2) ? -1 : (_rawval(o1) > _rawval(o2) ? 1 : 0);
        return true;
    }
  }
  // Null sorts before every other type, whichever side it is on; any other type mismatch is an
  // error.
  if (t1 == OT_NULL) {
    res = -1;
    return true;
  }
  if (t2 == OT_NULL) {
    res = 1;
    return true;
  }
  Raise_CompareError(o1, o2);
  return false;
}

bool SQVM::CMP_OP(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, SQObjectPtr& res) {
  // Any float operand takes this path so that NaN makes every ordering false, where ObjCmp's 0
  // would make >= and <= true.
  if ((sq_type(o1) & SQOBJECT_NUMERIC) && (sq_type(o2) & SQOBJECT_NUMERIC) &&
      (sq_type(o1) == OT_FLOAT || sq_type(o2) == OT_FLOAT)) {
    // IEEE order: any comparison with a NaN is false.
    const double d1 = sq_type(o1) == OT_INTEGER ? _integer(o1) : static_cast<double>(_float(o1));
    const double d2 = sq_type(o2) == OT_INTEGER ? _integer(o2) : static_cast<double>(_float(o2));
    switch (op) {
      case CMP_G:
        res = d1 > d2;
        return true;
      case CMP_GE:
        res = d1 >= d2;
        return true;
      case CMP_L:
        res = d1 < d2;
        return true;
      case CMP_LE:
        res = d1 <= d2;
        return true;
    }
    // An unknown op yields false here without raising an error.
    return false;
  }
  SQInteger r;
  if (!ObjCmp(o1, o2, r)) return false;
  switch (op) {
    case CMP_G:
      res = r > 0;
      return true;
    case CMP_GE:
      res = r >= 0;
      return true;
    case CMP_L:
      res = r < 0;
      return true;
    case CMP_LE:
      res = r <= 0;
      return true;
  }
  return false;
}

// Compares without metamethods. Floats are compared by value, so NaN != NaN and 0.0 == -0.0, while
// other same-type values must have identical payloads.
bool SQVM::ObjEqual(const SQObjectPtr& o1, const SQObjectPtr& o2) {
  if (sq_type(o1) == sq_type(o2)) {
    if (sq_type(o1) == OT_FLOAT) return _float(o1) == _float(o2);
    return _rawval(o1) == _rawval(o2);
  }
  if ((sq_type(o1) & SQOBJECT_NUMERIC) && (sq_type(o2) & SQOBJECT_NUMERIC)) {
    // Mixed numbers compare as doubles, so 1 == 1.0 is true; every other type mismatch is false.
    const double d1 = sq_type(o1) == OT_INTEGER ? _integer(o1) : static_cast<double>(_float(o1));
    const double d2 = sq_type(o2) == OT_INTEGER ? _integer(o2) : static_cast<double>(_float(o2));
    return d1 == d2;
  }
  return false;
}

bool SQVM::Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw,
               bool fetchroot) {
  switch (sq_type(self)) {
    case OT_TABLE:
      if (_table(self)->Get(key, dest)) return true;
      break;
    case OT_ARRAY:
      // A numeric key is truncated by sq_toint, and the array's answer is final: an out-of-range
      // index never reaches the delegates.
      if (sq_type(key) & SQOBJECT_NUMERIC) return _array(self)->Get(sq_toint(key), dest);
      break;
    case OT_STRING:
      if (sq_type(key) & SQOBJECT_NUMERIC) {
        const SQInteger n = sq_toint(key);
        if (n >= 0 && n < _string(self)->_len) {
          // Indexing a string yields the code of the UTF-16 unit as an integer; a non-numeric key
          // goes on to the string delegate.
          dest = static_cast<SQInteger>(_string(self)->_val[n]);
          return true;
        }
        return false;
      }
      break;
    case OT_INSTANCE:
      if (_instance(self)->Get(key, dest)) return true;
      break;
    default:
      break;
  }
  // A metamethod may run from here on and move the stack the arguments may live in.
  const SQObjectPtr s = self, k = key;
  if (FallBackGet(s, k, dest, raw)) return true;
  // With fetchroot set, a missed lookup on the frame's first stack slot (its this) continues in
  // the root table.
  if (fetchroot && _stackbase < _top && sq_rawequal(_stack[static_cast<size_t>(_stackbase)], s) &&
      sq_type(_roottable) == OT_TABLE) {
    return _table(_roottable)->Get(k, dest);
  }
  return false;
}

bool SQVM::FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest,
                       bool raw) {
  switch (sq_type(self)) {
    case OT_TABLE:
    case OT_USERDATA: {
      SQDelegable* owner = sq_type(self) == OT_TABLE ? static_cast<SQDelegable*>(_table(self))
                                                     : static_cast<SQDelegable*>(_userdata(self));
      SQTable* d = owner->_delegate;
      if (d) {
        // The delegate is searched recursively with fetchroot off, so its own delegates are
        // searched as well but the root table is not.
        if (Get(SQObjectPtr(d), key, dest, raw, false)) return true;
        // A raw lookup stops after the delegate chain, before the _get metamethod and before the
        // default delegates.
        if (raw) return false;
        Push(self);
        Push(key);
        if (CallMetaMethod(self, MT_GET, 2, dest)) return true;
      }
      if (sq_type(self) == OT_TABLE && !raw) {
        // Tables always have the shared table default delegate as a last resort, with or without a
        // delegate of their own.
        return _table(_ss->_table_default_delegate)->Get(key, dest);
      }
      return false;
    }
    case OT_ARRAY:
      return !raw && _table(_ss->_array_default_delegate)->Get(key, dest);
    case OT_STRING:
      return !raw && _table(_ss->_string_default_delegate)->Get(key, dest);
    case OT_INTEGER:
    case OT_FLOAT:
    case OT_BOOL:
      return !raw && _table(_ss->_number_default_delegate)->Get(key, dest);
    case OT_CLOSURE:
    case OT_NATIVECLOSURE:
      return !raw && _table(_ss->_closure_default_delegate)->Get(key, dest);
    case OT_CLASS:
      // Classes ignore raw and look only in the class itself.
      return _class(self)->Get(key, dest);
    case OT_INSTANCE:
      if (raw) return false;
      Push(self);
      Push(key);
      if (CallMetaMethod(self, MT_GET, 2, dest)) return true;
      // Instances try _get first and then the shared instance default delegate.
      return _table(_ss->_instance_default_delegate)->Get(key, dest);
    case OT_GENERATOR:
    case OT_THREAD:
    case OT_WEAKREF: {
      const SQObjectPtr& d = sq_type(self) == OT_GENERATOR ? _ss->_generator_default_delegate
                             : sq_type(self) == OT_THREAD  ? _ss->_thread_default_delegate
                                                           : _ss->_weakref_default_delegate;
      // The default delegate is checked to be a table before it is searched, so an unset one
      // simply yields false.
      return !raw && sq_type(d) == OT_TABLE && _table(d)->Get(key, dest);
    }
    default:
      return false;
  }
}

bool SQVM::Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val,
               bool fetchroot) {
  switch (sq_type(self)) {
    case OT_TABLE:
      if (_table(self)->Set(key, val)) return true;
      break;
    case OT_INSTANCE:
      if (_instance(self)->Set(key, val)) return true;
      break;
    // Userdata has no storage of its own and goes straight to its delegate and _set.
    case OT_USERDATA:
      break;
    case OT_ARRAY:
      if (!(sq_type(key) & SQOBJECT_NUMERIC)) {
        Raise_Error("indexing %s with %s", "array", sq_typename(sq_type(key)));
        return false;
      }
      // The array's own Set decides the result for any index, with no fallback.
      return _array(self)->Set(sq_toint(key), val);
    default:
      Raise_Error("trying to set '%s'", sq_typename(sq_type(self)));
      return false;
  }
  // A metamethod may run from here on and move the stack the arguments may live in.
  const SQObjectPtr s = self, k = key, v = val;
  if (FallBackSet(s, k, v)) return true;
  // As in Get, a store to the frame's first slot that nothing else accepted goes into the root
  // table.
  if (fetchroot && sq_rawequal(_stack[static_cast<size_t>(_stackbase)], s) &&
      sq_type(_roottable) == OT_TABLE) {
    return _table(_roottable)->Set(k, v);
  }
  return false;
}

bool SQVM::FallBackSet(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val) {
  // The delegate is tried first with fetchroot off; only if it does not accept does the _set
  // metamethod get self, key and value.
  if (sq_type(self) == OT_TABLE && _table(self)->_delegate &&
      Set(SQObjectPtr(_table(self)->_delegate), key, val, false)) {
    return true;
  }
  if (!HasMetaMethods(self)) return false;
  // The metamethod's return value is discarded; only whether the call succeeded matters.
  SQObjectPtr ignored;
  Push(self);
  Push(key);
  Push(val);
  return CallMetaMethod(self, MT_SET, 3, ignored);
}

// Copies its arguments first, because metamethod calls may move the stack they point into.
bool SQVM::NewSlot(const SQObjectPtr& selfref, const SQObjectPtr& keyref, const SQObjectPtr& valref,
                   bool bstatic) {
  const SQObjectPtr self = selfref, key = keyref, val = valref;
  if (sq_type(key) == OT_NULL) {
    Raise_Error("null cannot be used as index");
    return false;
  }
  switch (sq_type(self)) {
    case OT_TABLE: {
      SQObjectPtr existing, ignored;
      // _newslot runs only for a table with a delegate and a key it does not already hold;
      // otherwise, or when the call fails, the slot is created or overwritten directly.
      if (_table(self)->_delegate && !_table(self)->Get(key, existing)) {
        Push(self);
        Push(key);
        Push(val);
        if (CallMetaMethod(self, MT_NEWSLOT, 3, ignored)) return true;
      }
      _table(self)->NewSlot(key, val);
      return true;
    }
    case OT_INSTANCE: {
      SQObjectPtr ignored;
      Push(self);
      Push(key);
      Push(val);
      // Instances have no built-in new slot operation, so the operator works on them only through
      // _newslot.
      if (CallMetaMethod(self, MT_NEWSLOT, 3, ignored)) return true;
      Raise_Error("class instances do not support the new slot operator");
      return false;
    }
    case OT_CLASS:
      if (!_class(self)->NewSlot(key, val, bstatic)) {
        // Tells a class locked by instantiation apart from one that refused because the property
        // already exists.
        if (_class(self)->_locked) {
          Raise_Error("trying to modify a class that has already been instantiated");
        } else {
          SQObjectPtr name(PrintObjVal(key));
          Raise_Error(u"the property '" + std::u16string(_string(name)->view()) +
                      u"' already exists");
        }
        return false;
      }
      return true;
    default:
      Raise_Error("indexing %s with %s", sq_typename(sq_type(self)), sq_typename(sq_type(key)));
      return false;
  }
}

// A _delslot metamethod wins when present; only tables have a built-in deletion, which returns the
// removed value.
bool SQVM::DeleteSlot(const SQObjectPtr& selfref, const SQObjectPtr& keyref, SQObjectPtr& res) {
  const SQObjectPtr self = selfref, key = keyref;
  switch (sq_type(self)) {
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA: {
      SQObjectPtr t;
      if (HasMetaMethods(self)) {
        Push(self);
        Push(key);
        if (CallMetaMethod(self, MT_DELSLOT, 2, t)) {
          res = t;
          return true;
        }
      }
      if (sq_type(self) != OT_TABLE) {
        Raise_Error("cannot delete a slot from %s", sq_typename(sq_type(self)));
        return false;
      }
      // The value is read before removal so that it can be returned, and a missing key raises an
      // index error.
      if (!_table(self)->Get(key, t)) {
        Raise_IdxError(key);
        return false;
      }
      _table(self)->Remove(key);
      res = t;
      return true;
    }
    default:
      Raise_Error("attempt to delete a slot from a %s", sq_typename(sq_type(self)));
      return false;
  }
}

bool SQVM::Clone(const SQObjectPtr& selfref, SQObjectPtr& target) {
  const SQObjectPtr self = selfref;
  SQObjectPtr newobj;
  switch (sq_type(self)) {
    case OT_TABLE:
      newobj = SQObjectPtr(_table(self)->Clone());
      break;
    case OT_INSTANCE: {
      // Instance cloning can give null, which the null check below reports as an error.
      SQInstance* inst = _instance(self)->Clone();
      if (inst) newobj = SQObjectPtr(inst);
      break;
    }
    case OT_ARRAY:
      // Arrays return at once and never get a _cloned call.
      target = SQObjectPtr(_array(self)->Clone());
      return true;
    default:
      break;
  }
  if (sq_type(newobj) == OT_NULL) {
    Raise_Error("cloning a %s", sq_typename(sq_type(self)));
    return false;
  }
  if (HasMetaMethods(newobj)) {
    SQObjectPtr ignored;
    Push(newobj);
    Push(self);
    // _cloned receives the new object and the original; its result and any failure are ignored.
    CallMetaMethod(newobj, MT_CLONED, 2, ignored);
  }
  target = newobj;
  return true;
}
