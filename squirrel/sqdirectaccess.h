#pragma once
// Reads and stores the interpreter completes without leaving its loop: a table's own key, an
// instance's field (or, for reads, its class's method), an array element. A null answer sends
// the access down the general path (delegates, `_get` and `_set`, default delegates, errors).

#include "squirrel/sqarray.h"
#include "squirrel/sqclass.h"
#include "squirrel/sqtable.h"

// The slot a store to `self[key]` replaces. The interpreter passes the running instruction's
// member cache for instances.
[[gnu::always_inline]] inline SQObjectPtr* sq_directslot(const SQObject& self, const SQObject& key,
                                                         SQMemberCache* cache = nullptr) {
  switch (sq_type(self)) {
    case OT_TABLE:
      return _table(self)->FindValue(key);
    case OT_INSTANCE:
      return cache ? _instance(self)->FieldSlot(key, *cache) : _instance(self)->FieldSlot(key);
    case OT_ARRAY: {
      if (sq_type(key) != OT_INTEGER) return nullptr;
      std::vector<SQObjectPtr>& values = _array(self)->_values;
      const uint32_t idx = static_cast<uint32_t>(_integer(key));
      return idx < values.size() ? &values[idx] : nullptr;
    }
    default:
      return nullptr;
  }
}

// The value `self[key]` reads.
[[gnu::always_inline]] inline const SQObject* sq_directvalue(const SQObject& self,
                                                             const SQObject& key,
                                                             SQMemberCache* cache = nullptr) {
  const SQObjectPtr* slot = nullptr;
  if (sq_type(self) != OT_INSTANCE) {
    slot = sq_directslot(self, key);
  } else if (cache) {
    slot = _instance(self)->FindValue(key, *cache);
  } else {
    slot = _instance(self)->FindValue(key);
  }
  return slot ? &sq_realval(*slot) : nullptr;
}
