#pragma once
// The collision file the field suites share: a flat floor of 20 x 20 units around the origin.
#include "tools/writers/cpvm_writer.h"

namespace tessera::test {

// Two land triangles at y 0 over -10 to 10 units in x and z, bounds from -1 to 10 units in y;
// no events or groups.
tools::writers::CpvmFile floorFile();

}  // namespace tessera::test
