#pragma once
// A fuzz input read as a program of native calls and frames, run against an engine:
//   step  := frame | call
//   frame := one byte b with b % 8 == 0: one update and one draw of the engine
//   call  := op (b % 8 != 0), context (1 byte), native (2 bytes), argument count (1 byte, % 9),
//            then per argument: kind (1 byte), integer (4 bytes), float bits (4 bytes) and a
//            size byte (the string or array size from a table; with 0x80 set an integer takes
//            the last integer a call returned, an id most often)
// Contexts and natives are taken modulo their counts, in the order listNatives gives them. A
// level-0 report from a native or a frame ends the program, as it ends a game; one made while
// the arguments were read does not (the native never ran).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/engine/script/native_sweep.h"

namespace tessera::test {

// The bytes of one call.
std::vector<uint8_t> encodeNativeCall(uint8_t context, uint16_t native,
                                      const std::vector<ArgSpec>& args);
// The bytes of a frame step.
inline constexpr uint8_t kFrameStep = 0;

// Runs the program on the engine as it is; the engine is left as the program left it. Answers a
// digest of how each call ended and what it returned.
uint64_t runNativeProgram(const SweepEngine& engine, const uint8_t* data, size_t size);

// The seed programs of a fuzz target, each call followed by a frame: of the valid call of
// every native of every context, and of the calls with one argument at an extreme value
// (extremeCalls), so many calls to a program.
struct NativeSeeds {
    std::vector<std::vector<uint8_t>> valid;
    std::vector<std::vector<uint8_t>> extreme;
};
NativeSeeds nativeSeedPrograms(const SweepEngine& engine, size_t validPerFile,
                               size_t extremePerFile);

}  // namespace tessera::test
