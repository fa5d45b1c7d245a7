#pragma once
// What one instruction last found in a class's member table, so that the next access by the
// same name to an instance of the same class skips the hash look-up.

#include "squirrel/sqobject.h"

#include <cstdint>

struct SQMemberCache {
  uint64_t stamp = 0;                  // the class's stamp when filled; 0 matches no class
  uint64_t key = 0;                    // the raw value of the string key looked up
  const SQObjectPtr* entry = nullptr;  // the member table entry the key found
};
