// Default delegates: the methods every table, array, string, number and function has.
#include "squirrel/sqarray.h"
#include "squirrel/sqfuncproto.h"
#include "squirrel/sqlibhelpers.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"
#include "squirrel/sqweakref.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ---- strings to numbers ---------------------------------------------------------------------

// Parses like C: strtod when the text has a '.', otherwise strtol in base 10 saturated to 32
// bits; text stops at the first NUL unit. False when nothing could be parsed.
bool StringToNumber(const SQString* s, SQObjectPtr& res) {
  // The text is narrowed to ASCII before the C parsers see it. Units of 128 and above become 0x7f,
  // which neither strtod nor strtoll accepts, so parsing stops there. Copying also ends at the
  // first NUL unit, even when _len is larger.
  std::string narrow;
  bool hasdot = false;
  for (SQInteger i = 0; i < s->_len && s->_val[i]; i++) {
    const SQChar c = s->_val[i];
    if (c == '.') hasdot = true;
    narrow.push_back(c < 128 ? static_cast<char>(c) : '\x7f');
  }
  char* end = nullptr;
  // Only a '.' chooses the float path, so "1e5" goes through strtoll and yields 1, while ".5"
  // yields 0.5. Trailing text is ignored, so "12abc" gives 12; only text with no parsable prefix
  // fails.
  if (hasdot) {
    const double d = strtod(narrow.c_str(), &end);
    if (end == narrow.c_str()) return false;
    res = static_cast<SQFloat>(d);
  } else {
    const long long l = strtoll(narrow.c_str(), &end, 10);
    if (end == narrow.c_str()) return false;
    // The parsed value is clamped to the 32-bit range, so "99999999999" gives 2147483647 and
    // "-99999999999" gives -2147483648.
    res = static_cast<SQInteger>(l > INT_MAX ? INT_MAX : (l < INT_MIN ? INT_MIN : l));
  }
  return true;
}

// ---- table ----------------------------------------------------------------------------------

SQInteger table_len(HSQUIRRELVM v) {
  // Counts only the slots held by this table object itself.
  return Return(v, SQObjectPtr(_table(Arg(v, 1))->CountUsed()));
}

SQInteger table_rawget(HSQUIRRELVM v) {
  SQObjectPtr res;
  // A missing key is an error here rather than a null result, so a script can tell an absent key
  // from one that holds null.
  if (!_table(Arg(v, 1))->Get(Arg(v, 2), res)) return sq_throwerror(v, u"the index doesn't exist");
  return Return(v, res);
}

SQInteger table_rawset(HSQUIRRELVM v) {
  // Null keys are refused before NewSlot is reached; the call returns no value to the script.
  if (sq_type(Arg(v, 2)) == OT_NULL) return sq_throwerror(v, u"null key");
  _table(Arg(v, 1))->NewSlot(Arg(v, 2), Arg(v, 3));
  return 0;
}

SQInteger table_rawdelete(HSQUIRRELVM v) {
  SQObjectPtr old;
  SQTable* t = _table(Arg(v, 1));
  SQObjectPtr key = Arg(v, 2);
  // A missing key is not an error: nothing is returned, so the script sees null. Otherwise the old
  // value is read first so it can still be returned after Remove.
  if (!t->Get(key, old)) return 0;
  t->Remove(key);
  return Return(v, old);
}

SQInteger table_rawin(HSQUIRRELVM v) {
  SQObjectPtr ignored;
  // The looked-up value is discarded; only whether Get found the key is returned, as a bool.
  return Return(v, SQObjectPtr(_table(Arg(v, 1))->Get(Arg(v, 2), ignored)));
}

SQInteger container_clear(HSQUIRRELVM v) {
  return SQ_SUCCEEDED(sq_clear(v, 1)) ? 0 : SQ_ERROR;
}

// ---- array ----------------------------------------------------------------------------------

SQInteger array_len(HSQUIRRELVM v) {
  return Return(v, SQObjectPtr(_array(Arg(v, 1))->Size()));
}

SQInteger array_append(HSQUIRRELVM v) {
  _array(Arg(v, 1))->Append(Arg(v, 2));
  return 0;
}

SQInteger array_extend(HSQUIRRELVM v) {
  // The source elements are copied first, so `a.extend(a)` appends the original elements once
  // instead of iterating a vector that grows, and may reallocate, under Append.
  const std::vector<SQObjectPtr> src = _array(Arg(v, 2))->_values;
  for (const SQObjectPtr& o : src) _array(Arg(v, 1))->Append(o);
  return 0;
}

SQInteger array_pop(HSQUIRRELVM v) {
  SQArray* a = _array(Arg(v, 1));
  if (a->Size() == 0) return sq_throwerror(v, u"empty array");
  // The last value is copied before Pop so it is still available to return once removed from the
  // vector.
  SQObjectPtr last = a->_values.back();
  a->Pop();
  return Return(v, last);
}

SQInteger array_top(HSQUIRRELVM v) {
  SQArray* a = _array(Arg(v, 1));
  if (a->Size() == 0) return sq_throwerror(v, u"top() on a empty array");
  return Return(v, a->_values.back());
}

SQInteger array_insert(HSQUIRRELVM v) {
  // The "an" mask lets the index be any number; sq_toint turns it into an integer before Insert
  // decides whether it is in range.
  if (!_array(Arg(v, 1))->Insert(sq_toint(Arg(v, 2)), Arg(v, 3))) {
    return sq_throwerror(v, u"index out of range");
  }
  return 0;
}

SQInteger array_remove(HSQUIRRELVM v) {
  SQArray* a = _array(Arg(v, 1));
  SQObjectPtr val;
  const SQInteger idx = sq_toint(Arg(v, 2));
  // Get doubles as the bounds check and captures the value that is returned after Remove.
  if (!a->Get(idx, val)) return sq_throwerror(v, u"idx out of range");
  a->Remove(idx);
  return Return(v, val);
}

SQInteger array_resize(HSQUIRRELVM v) {
  const SQInteger size = sq_toint(Arg(v, 2));
  if (size < 0) return sq_throwerror(v, u"negative size");
  // With only the size given, new slots are filled with null; a third argument supplies the fill
  // value instead.
  SQObjectPtr fill = sq_gettop(v) > 2 ? Arg(v, 3) : _null_;
  _array(Arg(v, 1))->Resize(size, fill);
  return 0;
}

SQInteger array_reverse(HSQUIRRELVM v) {
  return SQ_SUCCEEDED(sq_arrayreverse(v, 1)) ? 0 : SQ_ERROR;
}

// Start/end of a slice of `len` elements; negative values count from the end.
bool SliceBounds(HSQUIRRELVM v, SQInteger len, SQInteger& sidx, SQInteger& eidx) {
  // Missing arguments default to the whole range, end exclusive. For len 5, slice(-2) gives 3..5
  // and slice(1, -1) gives 1..4.
  sidx = sq_gettop(v) > 1 ? sq_toint(Arg(v, 2)) : 0;
  eidx = sq_gettop(v) > 2 ? sq_toint(Arg(v, 3)) : len;
  if (sidx < 0) sidx = len + sidx;
  if (eidx < 0) eidx = len + eidx;
  // The order check comes before the range check. For len 5, slice(4, 2) fails as "wrong indexes",
  // while slice(-7) makes sidx -2 and fails as out of range. Equal bounds are accepted and give an
  // empty slice.
  if (eidx < sidx) {
    sq_throwerror(v, u"wrong indexes");
    return false;
  }
  if (eidx > len || sidx < 0) {
    sq_throwerror(v, u"slice out of range");
    return false;
  }
  return true;
}

SQInteger array_slice(HSQUIRRELVM v) {
  SQArray* a = _array(Arg(v, 1));
  SQInteger sidx, eidx;
  if (!SliceBounds(v, a->Size(), sidx, eidx)) return SQ_ERROR;
  SQArray* res = SQArray::Create(v->_ss, 0);
  // holder takes a reference to the new array before its elements are filled in, and it is the
  // value returned.
  SQObjectPtr holder(res);
  res->_values.assign(a->_values.begin() + sidx, a->_values.begin() + eidx);
  return Return(v, holder);
}

// One comparison of the sort: the VM's order, or the script comparator's result truncated to
// an integer. A result that is not a number leaves `res` as it was.
bool SortCompare(HSQUIRRELVM v, const SQObjectPtr& a, const SQObjectPtr& b, SQInteger func,
                 SQInteger& res) {
  // A negative func index selects the VM's own ordering through ObjCmp instead of a script call.
  if (func < 0) return v->ObjCmp(a, b, res);
  SQObjectPtr f = Arg(v, func);
  // The comparator is called with the root table as `this` followed by the two elements, so the
  // call covers the 3 stack values starting at top-3.
  v->Push(v->_roottable);
  v->Push(a);
  v->Push(b);
  SQObjectPtr ret;
  if (!v->Call(f, 3, v->_top - 3, ret, SQFalse)) {
    // The three pushed values are popped on both paths so the stack stays balanced. An error that
    // is not a string is replaced by a generic message.
    v->Pop(3);
    if (sq_type(v->_lasterror) != OT_STRING) v->Raise_Error("compare func failed");
    return false;
  }
  v->Pop(3);
  if (sq_type(ret) & SQOBJECT_NUMERIC) res = sq_toint(ret);
  return true;
}

SQInteger QsortDefect(HSQUIRRELVM v) {
  return sq_throwerror(v, u"Invalid qsort, probably compare function defect");
}

// Quicksort with the first element as pivot, partitions kept on an explicit stack (left part
// first) so that the comparisons come in the order of the recursive formulation. A range's
// comparison result starts out as "greater" and keeps its last number when the comparator
// returns something else, so a comparator that answers with no number, or always "greater",
// drives the downward scan below index 0 and ends the sort with the defect error. That scan
// may pass the range's start and swap the pivot with an element before it, as the recursive
// formulation does. The error also ends a sort whose comparator shrinks the array or whose
// ranges nest deeper than the array is long, which only a self-contradicting comparator does.
bool QuickSort(HSQUIRRELVM v, SQArray* arr, SQInteger func) {
  struct Range {
    SQInteger l, r, depth;
  };
  const SQInteger size = arr->Size();
  // Each range carries its nesting depth. A depth above the original size is treated as the
  // defect, which bounds the work of a comparator that never settles.
  std::vector<Range> ranges{{0, size - 1, 0}};
  while (!ranges.empty()) {
    const Range range = ranges.back();
    const SQInteger l = range.l, r = range.r;
    ranges.pop_back();
    if (l >= r) continue;
    // The comparator may shrink the array, so the range end is checked against the current size
    // before any element is read.
    if (r >= arr->Size() || range.depth > size) return QsortDefect(v), false;
    const SQObjectPtr pivot = arr->_values[static_cast<size_t>(l)];
    // i starts at the pivot and j one past r because both scans step before reading. For [3,1,2]
    // in VM order, pivot 3: i runs past r with c=-1 and j stops at index 2, so the pivot swaps
    // there, giving [2,1,3]. The range 0..1 then gives [1,2,3].
    SQInteger i = l, j = r + 1, c = 1;
    for (;;) {
      do {
        if (++i > r) break;
        const SQObjectPtr e = arr->_values[static_cast<size_t>(i)];
        if (!SortCompare(v, e, pivot, func, c)) return false;
        // The check is repeated after every comparator call, since the script may have changed the
        // array during it.
        if (r >= arr->Size()) return QsortDefect(v), false;
      } while (c <= 0);
      do {
        if (--j < 0) return QsortDefect(v), false;
        const SQObjectPtr e = arr->_values[static_cast<size_t>(j)];
        if (!SortCompare(v, e, pivot, func, c)) return false;
        if (r >= arr->Size()) return QsortDefect(v), false;
      } while (c > 0);
      if (i >= j) break;
      std::swap(arr->_values[static_cast<size_t>(i)], arr->_values[static_cast<size_t>(j)]);
    }
    // The pivot moves into position j. The right side is pushed before the left, so the left side
    // is popped and sorted first.
    std::swap(arr->_values[static_cast<size_t>(l)], arr->_values[static_cast<size_t>(j)]);
    ranges.push_back({j + 1, r, range.depth + 1});
    ranges.push_back({l, j - 1, range.depth + 1});
  }
  return true;
}

SQInteger array_sort(HSQUIRRELVM v) {
  SQObjectPtr arr = Arg(v, 1);
  // The comparator, when given, sits at stack index 2; -1 selects the VM's ordering.
  const SQInteger func = sq_gettop(v) > 1 ? 2 : -1;
  if (!QuickSort(v, _array(arr), func)) return SQ_ERROR;
  return 0;
}

// ---- string ---------------------------------------------------------------------------------

SQInteger string_len(HSQUIRRELVM v) {
  // The length counts 16-bit units, including any NUL units inside the string.
  return Return(v, SQObjectPtr(_string(Arg(v, 1))->_len));
}

SQInteger string_tointeger(HSQUIRRELVM v) {
  SQObjectPtr res;
  if (!StringToNumber(_string(Arg(v, 1)), res))
    return sq_throwerror(v, u"cannot convert the string");
  // Dotted text is parsed as a float and then converted by sq_toint; tofloat likewise converts an
  // integer parse with sq_tofloat.
  return Return(v, SQObjectPtr(sq_toint(res)));
}

SQInteger string_tofloat(HSQUIRRELVM v) {
  SQObjectPtr res;
  if (!StringToNumber(_string(Arg(v, 1)), res))
    return sq_throwerror(v, u"cannot convert the string");
  return Return(v, SQObjectPtr(sq_tofloat(res)));
}

SQInteger string_slice(HSQUIRRELVM v) {
  SQString* s = _string(Arg(v, 1));
  SQInteger sidx, eidx;
  if (!SliceBounds(v, s->_len, sidx, eidx)) return SQ_ERROR;
  // The end is exclusive, so "hello".slice(1, 3) gives "el".
  return Return(v, SQObjectPtr(SQString::Create(v->_ss, s->_val + sidx, eidx - sidx)));
}

SQInteger string_find(HSQUIRRELVM v) {
  SQString* s = _string(Arg(v, 1));
  SQString* sub = _string(Arg(v, 2));
  const SQInteger start = sq_gettop(v) > 2 ? sq_toint(Arg(v, 3)) : 0;
  // A start outside the string returns no value, so the script sees null, the same as when the
  // search misses.
  if (start < 0 || start >= s->_len) return 0;
  // C-string search: both texts end at their first NUL unit.
  std::u16string_view hay(s->_val + start);
  std::u16string_view needle(sub->_val);
  const size_t pos = hay.find(needle);
  if (pos == std::u16string_view::npos) return 0;
  // The position is made relative to the whole string. For example, "abcabc".find("c", 3) searches
  // "abc", finds it at 2, and returns 5.
  return Return(v, SQObjectPtr(static_cast<SQInteger>(start + pos)));
}

SQInteger ChangeCase(HSQUIRRELVM v, bool upper) {
  std::u16string s(_string(Arg(v, 1))->view());
  for (SQChar& c : s) {
    // Only ASCII letters shift, by 32: 'a' (97) becomes 'A' (65). Every other unit is copied
    // unchanged.
    if (upper && c >= 'a' && c <= 'z') c = static_cast<SQChar>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<SQChar>(c + 32);
  }
  return Return(v, SQObjectPtr(SQString::Create(v->_ss, s)));
}
SQInteger string_tolower(HSQUIRRELVM v) {
  return ChangeCase(v, false);
}
SQInteger string_toupper(HSQUIRRELVM v) {
  return ChangeCase(v, true);
}

// ---- number ---------------------------------------------------------------------------------

SQInteger number_tointeger(HSQUIRRELVM v) {
  return Return(v, SQObjectPtr(sq_toint(Arg(v, 1))));
}
SQInteger number_tofloat(HSQUIRRELVM v) {
  return Return(v, SQObjectPtr(sq_tofloat(Arg(v, 1))));
}
SQInteger number_tochar(HSQUIRRELVM v) {
  // Only the low 16 bits of the integer are kept, so both 65 and 65601 give "A".
  const SQChar c = static_cast<SQChar>(sq_toint(Arg(v, 1)));
  return Return(v, SQObjectPtr(SQString::Create(v->_ss, &c, 1)));
}

// ---- closure --------------------------------------------------------------------------------

SQInteger CallWithStackArgs(HSQUIRRELVM v, SQBool raiseerror) {
  SQObjectPtr f = Arg(v, 1), res;
  // nargs counts every value after the function; the first of these fills the callee's `this`, so
  // at least one is required.
  const SQInteger nargs = sq_gettop(v) - 1;
  if (nargs < 1) return sq_throwerror(v, u"wrong number of parameters");
  // raiseerror is the only difference between call and pcall.
  if (!v->Call(f, nargs, v->_stackbase + 1, res, raiseerror)) return SQ_ERROR;
  return Return(v, res);
}
SQInteger closure_call(HSQUIRRELVM v) {
  return CallWithStackArgs(v, SQTrue);
}
SQInteger closure_pcall(HSQUIRRELVM v) {
  return CallWithStackArgs(v, SQFalse);
}

SQInteger CallWithArrayArgs(HSQUIRRELVM v, SQBool raiseerror) {
  SQObjectPtr f = Arg(v, 1), res;
  const std::vector<SQObjectPtr> args = _array(Arg(v, 2))->_values;
  // The array's first element fills `this`, so an empty array is rejected.
  if (args.empty()) return sq_throwerror(v, u"wrong number of parameters");
  for (const SQObjectPtr& a : args) v->Push(a);
  const SQInteger n = static_cast<SQInteger>(args.size());
  // The arguments were pushed on top of the stack, so the call's base is top-n. They are popped
  // whether or not the call succeeds.
  const bool ok = v->Call(f, n, v->_top - n, res, raiseerror);
  v->Pop(n);
  if (!ok) return SQ_ERROR;
  return Return(v, res);
}
SQInteger closure_acall(HSQUIRRELVM v) {
  return CallWithArrayArgs(v, SQTrue);
}
SQInteger closure_pacall(HSQUIRRELVM v) {
  return CallWithArrayArgs(v, SQFalse);
}

SQInteger closure_bindenv(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
  // Returning 1 hands back the value that sq_bindenv left on top of the stack.
  return 1;
}

// A table describing a function: its kind, name, source and parameters.
SQInteger closure_getinfos(HSQUIRRELVM v) {
  SQSharedState* ss = v->_ss;
  SQObjectPtr f = Arg(v, 1);
  SQObjectPtr res(SQTable::Create(ss, 0));
  SQTable* t = _table(res);
  // Script closures list their parameter names, with "..." appended when variadic. The else branch
  // treats any other value as a native closure, the other kind the "c" mask admits.
  if (sq_type(f) == OT_CLOSURE) {
    SQFunctionProto* p = _closure(f)->proto();
    SQObjectPtr params(SQArray::Create(ss, 0));
    for (const SQObjectPtr& name : p->_parameters) _array(params)->Append(name);
    if (p->_varparams) _array(params)->Append(sq_str(ss, "..."));
    t->NewSlot(sq_str(ss, "native"), SQObjectPtr(false));
    t->NewSlot(sq_str(ss, "name"), p->_name);
    t->NewSlot(sq_str(ss, "src"), p->_sourcename);
    t->NewSlot(sq_str(ss, "parameters"), params);
    t->NewSlot(sq_str(ss, "varargs"), SQObjectPtr(p->_varparams));
  } else {
    SQNativeClosure* nc = _nativeclosure(f);
    SQObjectPtr typecheck;
    // typecheck stays null when the native function declared no type masks; otherwise it lists
    // each mask as an integer.
    if (!nc->_typecheck.empty()) {
      typecheck = SQObjectPtr(SQArray::Create(ss, 0));
      for (SQInteger mask : nc->_typecheck) _array(typecheck)->Append(SQObjectPtr(mask));
    }
    t->NewSlot(sq_str(ss, "native"), SQObjectPtr(true));
    t->NewSlot(sq_str(ss, "name"), nc->_name);
    t->NewSlot(sq_str(ss, "paramscheck"), SQObjectPtr(nc->_nparamscheck));
    t->NewSlot(sq_str(ss, "typecheck"), typecheck);
  }
  return Return(v, res);
}

}  // namespace

SQInteger sq_delegate_tostring(HSQUIRRELVM v) {
  SQObjectPtr res;
  v->ToString(Arg(v, 1), res);
  return Return(v, res);
}

// Each entry pairs a script-visible name with its function, a parameter count that includes the
// receiver, and a type mask. Each table ends with an all-null entry. A negative count is a
// minimum, so resize's -2 takes a size and an optional fill. "push" is another name for append. A
// null mask, used by weakref, sets no type check. The class delegates are registered last.
void sq_register_default_delegates(SQVM* v, SQSharedState* ss) {
  static const SQRegFunction table_funcs[] = {{u"len", table_len, 1, u"t"},
                                              {u"rawget", table_rawget, 2, u"t"},
                                              {u"rawset", table_rawset, 3, u"t"},
                                              {u"rawdelete", table_rawdelete, 2, u"t"},
                                              {u"rawin", table_rawin, 2, u"t"},
                                              {u"weakref", sq_delegate_weakref, 1, nullptr},
                                              {u"tostring", sq_delegate_tostring, 1, u"."},
                                              {u"clear", container_clear, 1, u"."},
                                              {nullptr, nullptr, 0, nullptr}};
  static const SQRegFunction array_funcs[] = {{u"len", array_len, 1, u"a"},
                                              {u"append", array_append, 2, u"a"},
                                              {u"extend", array_extend, 2, u"aa"},
                                              {u"push", array_append, 2, u"a"},
                                              {u"pop", array_pop, 1, u"a"},
                                              {u"top", array_top, 1, u"a"},
                                              {u"insert", array_insert, 3, u"an"},
                                              {u"remove", array_remove, 2, u"an"},
                                              {u"resize", array_resize, -2, u"an"},
                                              {u"reverse", array_reverse, 1, u"a"},
                                              {u"sort", array_sort, -1, u"ac"},
                                              {u"slice", array_slice, -1, u"ann"},
                                              {u"weakref", sq_delegate_weakref, 1, nullptr},
                                              {u"tostring", sq_delegate_tostring, 1, u"."},
                                              {u"clear", container_clear, 1, u"."},
                                              {nullptr, nullptr, 0, nullptr}};
  static const SQRegFunction string_funcs[] = {{u"len", string_len, 1, u"s"},
                                               {u"tointeger", string_tointeger, 1, u"s"},
                                               {u"tofloat", string_tofloat, 1, u"s"},
                                               {u"tostring", sq_delegate_tostring, 1, u"."},
                                               {u"slice", string_slice, -1, u" s n  n"},
                                               {u"find", string_find, -2, u"s s n "},
                                               {u"tolower", string_tolower, 1, u"s"},
                                               {u"toupper", string_toupper, 1, u"s"},
                                               {u"weakref", sq_delegate_weakref, 1, nullptr},
                                               {nullptr, nullptr, 0, nullptr}};
  static const SQRegFunction number_funcs[] = {
      {u"tointeger", number_tointeger, 1, u"n|b"},   {u"tofloat", number_tofloat, 1, u"n|b"},
      {u"tostring", sq_delegate_tostring, 1, u"."},  {u"tochar", number_tochar, 1, u"n|b"},
      {u"weakref", sq_delegate_weakref, 1, nullptr}, {nullptr, nullptr, 0, nullptr}};
  static const SQRegFunction closure_funcs[] = {{u"call", closure_call, -1, u"c"},
                                                {u"pcall", closure_pcall, -1, u"c"},
                                                {u"acall", closure_acall, 2, u"ca"},
                                                {u"pacall", closure_pacall, 2, u"ca"},
                                                {u"bindenv", closure_bindenv, 2, u"c x|y|t"},
                                                {u"getinfos", closure_getinfos, 1, u"c"},
                                                {u"weakref", sq_delegate_weakref, 1, nullptr},
                                                {u"tostring", sq_delegate_tostring, 1, u"."},
                                                {nullptr, nullptr, 0, nullptr}};
  ss->_table_default_delegate = MakeDelegate(v, table_funcs);
  ss->_array_default_delegate = MakeDelegate(v, array_funcs);
  ss->_string_default_delegate = MakeDelegate(v, string_funcs);
  ss->_number_default_delegate = MakeDelegate(v, number_funcs);
  ss->_closure_default_delegate = MakeDelegate(v, closure_funcs);
  sq_register_class_delegates(v, ss);
}
