#pragma once
// The path from one directory to another, both '/'-separated and ending in '/': one "../" for
// every component of the start that the target does not share, then the rest of the target.
#include <string>

namespace vor {

// At most 127 characters: "../" steps are added while fewer than 125 characters are written,
// then the target's rest while fewer than 127 are.
std::u16string makeRelativePath(const char16_t* from, const char16_t* to);

}  // namespace vor
