/*
 * Implements classes and their instances. A class maps each member name, through its member table,
 * to an encoded index into either its default field values or its methods; functions named after
 * metamethods go to a fixed metamethod array instead. NewSlot fills these structures and renews
 * the stamp that member caches compare. CreateInstance copies the default values in field order,
 * places any user data right after the instance in one calloc block, and locks the class and its
 * bases against new members. Instances resolve names through their class and are freed by Release
 * with the matching free; Finalize and EnumRefs let the collector break and trace the references
 * both types hold.
 */
#include "squirrel/sqclass.h"

#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Member table entries (see SQClass::FindMember).
SQObjectPtr FieldIndex(size_t idx) {
  // A field entry keeps the index shifted left with the low bit set: field 2 becomes 2 << 1 | 1 =
  // 5, which IsField recognises by the low bit and MemberIndex turns back into 5 >> 1 = 2.
  return SQObjectPtr(static_cast<SQInteger>(idx << 1 | 1));
}
SQObjectPtr MethodIndex(size_t idx) {
  // A method entry has the low bit clear: method 2 becomes 4.
  return SQObjectPtr(static_cast<SQInteger>(idx << 1));
}

bool IsFunction(const SQObject& o) {
  // Only script and native closures count as functions; anything else given to NewSlot becomes a
  // field unless it is static.
  return sq_type(o) == OT_CLOSURE || sq_type(o) == OT_NATIVECLOSURE;
}

// The metamethod a member name stands for, or MT_LAST.
SQMetaMethod MetaMethodOf(const SQObject& key) {
  if (sq_type(key) != OT_STRING) return MT_LAST;
  const std::u16string_view name = _string(key)->view();
  for (int mm = 0; mm < MT_LAST; mm++) {
    const char* n = sq_metamethodname(static_cast<SQMetaMethod>(mm));
    size_t i = 0;
    while (n[i] && i < name.size() && name[i] == static_cast<unsigned char>(n[i])) i++;
    // A match needs both strings to end together: for "_addx" against "_add" the loop stops at i =
    // 4 with n[4] at its terminator but 4 != 5, so the search moves on.
    if (!n[i] && i == name.size()) return static_cast<SQMetaMethod>(mm);
  }
  return MT_LAST;
}

bool IsConstructorName(const SQObject& key) {
  return sq_type(key) == OT_STRING && _string(key)->view() == u"constructor";
}

}  // namespace

// Indexes the name array by the enum value, so the names must stay in SQMetaMethod's order and mm
// must be below MT_LAST.
const char* sq_metamethodname(SQMetaMethod mm) {
  static const char* const names[MT_LAST] = {
      "_add",    "_sub",     "_mul",     "_div",      "_unm",       "_modulo",
      "_set",    "_get",     "_typeof",  "_nexti",    "_cmp",       "_call",
      "_cloned", "_newslot", "_delslot", "_tostring", "_newmember", "_inherited"};
  return names[mm];
}

// ---- classes --------------------------------------------------------------------------------

uint64_t SQClass::NewStamp() {
  // Shared by every VM of the process, so that no two member tables ever carry one stamp.
  static std::atomic<uint64_t> last{0};
  // fetch_add returns the value before the increment, so the first stamp handed out is 1 and each
  // later call gets a larger one.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

SQClass* SQClass::Create(SQSharedState* ss, SQClass* base) {
  SQClass* c = new SQClass();
  if (base) {
    c->_base = SQObjectPtr(base);
    // A derived class clones its base's member table, so names added later to either class do not
    // reach the other; the field and method lists are copied in the same order, which keeps the
    // cloned table's encoded indices valid.
    c->_members = SQObjectPtr(_table(base->_members)->Clone());
    c->_defaultvalues = base->_defaultvalues;
    c->_methods = base->_methods;
    for (int mm = 0; mm < MT_LAST; mm++) c->_metamethods[mm] = base->_metamethods[mm];
    c->_constructor = base->_constructor;
    c->_typetag = base->_typetag;
    c->_hook = base->_hook;
    c->_udsize = base->_udsize;
  } else {
    // A root class starts with an empty member table and empty lists.
    c->_members = SQObjectPtr(SQTable::Create(ss, 0));
  }
  c->AddToChain(ss);
  return c;
}

SQClass::~SQClass() {
  RemoveFromChain();
}

void SQClass::Finalize() {
  // A fresh stamp makes every member cache filled from this class miss; with _members nulled,
  // NewSlot, the attribute calls, Next and FindMember all fail or find nothing.
  _stamp = NewStamp();
  _base.Null();
  _members.Null();
  _defaultvalues.clear();
  _methods.clear();
  for (SQObjectPtr& mm : _metamethods) mm.Null();
  _attributes.Null();
  _constructor.Null();
}

// Reports every reference the class holds to the collector, including the value and attributes of
// each field and method.
void SQClass::EnumRefs(SQRefVisitor& v) {
  v.Visit(_base);
  v.Visit(_members);
  for (const SQClassMember& m : _defaultvalues) {
    v.Visit(m.val);
    v.Visit(m.attrs);
  }
  for (const SQClassMember& m : _methods) {
    v.Visit(m.val);
    v.Visit(m.attrs);
  }
  for (const SQObjectPtr& mm : _metamethods) v.Visit(mm);
  v.Visit(_attributes);
  v.Visit(_constructor);
}

bool SQClass::NewSlot(const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic) {
  // A locked or finalized class takes no members.
  if (_locked || sq_type(_members) != OT_TABLE) return false;
  // Renewed on every accepted call, even when only a value is replaced.
  _stamp = NewStamp();
  // The constructor is also kept in _constructor; it is still entered below as an ordinary method,
  // since its name is no metamethod name.
  if (IsConstructorName(key)) _constructor = val;
  SQTable* members = _table(_members);
  SQObjectPtr idx;
  const bool exists = members->Get(key, idx);
  // A name that is already a field keeps its slot and only its default changes, even when the new
  // value is a function or bstatic is set; instances already created keep their own copies.
  if (exists && IsField(idx)) {
    _defaultvalues[MemberIndex(idx)].val = val;
    return true;
  }
  if (IsFunction(val) || bstatic) {
    // Statics that are not functions are never treated as metamethods.
    const SQMetaMethod mm = IsFunction(val) ? MetaMethodOf(key) : MT_LAST;
    if (mm != MT_LAST) {
      // A metamethod goes only into _metamethods and gets no member table entry; a method of the
      // same name already in the table is left as it was.
      _metamethods[mm] = val;
    } else if (exists) {
      _methods[MemberIndex(idx)].val = val;
    } else {
      // A new method takes the next index: with three methods the entry is MethodIndex(3) = 6.
      members->NewSlot(key, MethodIndex(_methods.size()));
      _methods.push_back({val, SQObjectPtr()});
    }
    return true;
  }
  if (exists) {
    // A method redeclared as a field: the name now names a new field.
    members->Set(key, FieldIndex(_defaultvalues.size()));
  } else {
    members->NewSlot(key, FieldIndex(_defaultvalues.size()));
  }
  // The default goes to the index the entry above points at, the current end of the list.
  _defaultvalues.push_back({val, SQObjectPtr()});
  return true;
}

bool SQClass::GetAttributes(const SQObjectPtr& key, SQObjectPtr& attrs) const {
  SQObjectPtr idx;
  // False for a name not in the member table, which includes metamethods.
  if (sq_type(_members) != OT_TABLE || !_table(_members)->Get(key, idx)) return false;
  attrs = IsField(idx) ? _defaultvalues[MemberIndex(idx)].attrs : _methods[MemberIndex(idx)].attrs;
  return true;
}

bool SQClass::SetAttributes(const SQObjectPtr& key, const SQObjectPtr& attrs) {
  SQObjectPtr idx;
  if (sq_type(_members) != OT_TABLE || !_table(_members)->Get(key, idx)) return false;
  if (IsField(idx)) {
    _defaultvalues[MemberIndex(idx)].attrs = attrs;
  } else {
    _methods[MemberIndex(idx)].attrs = attrs;
  }
  return true;
}

SQInteger SQClass::Next(SQInteger refpos, SQObjectPtr& outkey, SQObjectPtr& outval) const {
  if (sq_type(_members) != OT_TABLE) return -1;
  SQObjectPtr idx;
  // Follows the member table's own iteration order; refpos and the returned position belong to the
  // table, and -1 marks the end.
  const SQInteger next = _table(_members)->Next(refpos, outkey, idx);
  if (next != -1) {
    outval = sq_realval(IsField(idx) ? _defaultvalues[MemberIndex(idx)].val
                                     : _methods[MemberIndex(idx)].val);
  }
  return next;
}

void SQClass::Lock() {
  // Walks up through base() so that no ancestor can gain members while an instance of a derived
  // class exists.
  for (SQClass* c = this; c; c = c->base()) c->_locked = true;
}

SQInstance* SQClass::CreateInstance() {
  // A negative _udsize counts as no user data.
  const size_t udsize = static_cast<size_t>(_udsize > 0 ? _udsize : 0);
  // calloc zeroes the whole block, user data included; the block must later go back through free,
  // which Release does.
  void* mem = calloc(1, sizeof(SQInstance) + udsize);
  if (!mem) throw std::bad_alloc();
  // The instance is constructed in place at the start of the block.
  SQInstance* inst = new (mem) SQInstance();
  inst->_class = SQObjectPtr(this);
  inst->_values.reserve(_defaultvalues.size());
  // Values are copied in field order, so an instance's _values index equals the field index
  // encoded in the member table.
  for (const SQClassMember& m : _defaultvalues) inst->_values.push_back(m.val);
  // The user data starts right after the SQInstance object in the same block.
  if (udsize) inst->_userpointer = reinterpret_cast<char*>(inst) + sizeof(SQInstance);
  inst->_hook = _hook;
  // From here on NewSlot refuses new members on this class and its bases.
  Lock();
  inst->AddToChain(_sharedstate);
  return inst;
}

// ---- instances ------------------------------------------------------------------------------

SQInstance::~SQInstance() {
  RemoveFromChain();
}

void SQInstance::Release() {
  // The hook may look at the instance; keep it alive while it runs.
  _uiRef++;
  // The hook receives the user pointer and 0.
  if (_hook) _hook(_userpointer, 0);
  _uiRef--;
  // If the hook took a reference of its own, the instance stays alive.
  if (_uiRef > 0) return;
  // The explicit destructor call plus free matches the placement new and calloc of CreateInstance;
  // delete must not be used here.
  this->~SQInstance();
  free(this);
}

void SQInstance::Finalize() {
  // Drops the field values and the class reference so that reference cycles through this instance
  // can be broken.
  _values.clear();
  _class.Null();
}

void SQInstance::EnumRefs(SQRefVisitor& v) {
  for (const SQObjectPtr& o : _values) v.Visit(o);
  v.Visit(_class);
}

SQInstance* SQInstance::Clone() {
  SQClass* c = cls();
  // An instance whose class has been cleared cannot be cloned.
  if (!c) return nullptr;
  // The new instance gets the class's current user-data size and hook, and the class is locked
  // again; its defaults are then replaced by this instance's values, while the user data is left
  // as calloc zeroed it.
  SQInstance* inst = c->CreateInstance();
  inst->_values = _values;
  return inst;
}

bool SQInstance::InstanceOf(const SQClass* target) const {
  // A null target never matches, so the result is then false.
  for (const SQClass* c = cls(); c; c = c->base()) {
    if (c == target) return true;
  }
  return false;
}
