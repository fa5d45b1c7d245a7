#pragma once
// The collision file's vector: three big-endian s32 (x, y, z) in 1/1024 units.
#include "engine/script/file.h"
#include "engine/simulation/fixed_point.h"

namespace vor {

// Each short read is reported under "File::readFix" (and reads as 0).
kel::FixedVec3 readFix(File& file);

}  // namespace vor
