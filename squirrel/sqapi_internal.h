#pragma once
// Helpers shared by the API implementation files: stack addressing and argument checks.

#include "squirrel/sqvm.h"

#include <string>

inline SQObjectPtr& stack_get(HSQUIRRELVM v, SQInteger idx) {
  return idx >= 0 ? v->GetAt(idx + v->_stackbase - 1) : v->GetUp(idx);
}

inline SQRESULT sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type) {
  v->Raise_Error("unexpected type %s", sq_typename(type));
  return SQ_ERROR;
}

// Raises "wrong argument type" for `found` where a `type` was expected. Kept out of line so
// that the argument reads natives make on every call stay small.
[[gnu::cold, gnu::noinline]] void sq_aux_typedargerror(HSQUIRRELVM v, const SQObject& found,
                                                       SQObjectType type);

inline bool sq_aux_gettypedarg(HSQUIRRELVM v, SQInteger idx, SQObjectType type, SQObjectPtr** o) {
  *o = &stack_get(v, idx);
  if (sq_type(**o) != type) {
    sq_aux_typedargerror(v, **o, type);
    return false;
  }
  return true;
}

#define _GETSAFE_OBJ(v, idx, type, o) \
  SQObjectPtr* o = nullptr;           \
  if (!sq_aux_gettypedarg(v, idx, type, &o)) return SQ_ERROR

#define sq_aux_paramscheck(v, count)                  \
  if (sq_gettop(v) < (count)) {                       \
    v->Raise_Error("not enough params in the stack"); \
    return SQ_ERROR;                                  \
  }
