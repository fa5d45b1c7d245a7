#pragma once
// Inline reads of a native call's stack, and one write, for native wrappers that may see the
// VM's layout: the engine's trampolines read their arguments and the holder of their function
// and hand back their result on every call, and an API call each would cost more than the work.
// Each agrees with its API namesakes (sq_gettop, sq_getstackobj, sq_getuserdata, sq_pop and the
// pushes) wherever it answers.

#include "squirrel/squserdata.h"
#include "squirrel/sqvm.h"

// The size of the running native's stack, as sq_gettop gives it.
inline SQInteger sq_nativetop(HSQUIRRELVM v) {
  return v->_top - v->_stackbase;
}

// The value at position idx (1 to sq_nativetop) of the running native's stack.
inline const SQObject& sq_nativearg(HSQUIRRELVM v, SQInteger idx) {
  return v->_stack[static_cast<size_t>(v->_stackbase + idx - 1)];
}

// The bytes of the user data at position idx (1 to sq_nativetop), or null when the position
// holds another type; sq_getuserdata then raises an error, which this leaves to the caller.
inline SQUserPointer sq_nativeuserdata(HSQUIRRELVM v, SQInteger idx) {
  const SQObject& o = sq_nativearg(v, idx);
  return sq_type(o) == OT_USERDATA ? _userdata(o)->data() : nullptr;
}

// Whether the running native may take the short paths its wrapper keeps beside the API calls
// (SQSharedState::_shortpaths).
inline bool sq_nativeshortpaths(HSQUIRRELVM v) {
  return v->_shortpaths;
}

// Stores a plain value (integer, float or bool) over the top of the running native's stack,
// which must not be empty, releasing what was there: what sq_pop(v, 1) then a push gives.
template <typename Plain>
inline void sq_nativereplacetop(HSQUIRRELVM v, Plain value) {
  v->_stack[static_cast<size_t>(v->_top - 1)] = value;
}
