#include "squirrel/sqcallstack.h"

void SQCallStack::Clear() {
  // The records go only after the stack reads as empty: releasing what they hold may run code.
  std::vector<CallInfo> records;
  records.swap(_records);
  _depth = 0;
  _top = _limit = nullptr;
}

void SQCallStack::Grow() {
  _records.resize(_records.empty() ? 16 : _records.size() * 2);
  _top = _records.data() + _depth;
  _limit = _records.data() + _records.size();
}
