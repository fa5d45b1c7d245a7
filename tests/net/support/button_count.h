#pragma once
#include <cstdint>

namespace tessera::test {

// The button count of the fake input sources the network tests hand a session: all 16.
inline uint32_t sixteenButtons(void*) { return 16; }

}  // namespace tessera::test
