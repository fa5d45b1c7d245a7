// Every native of the field engine's contexts called as a hostile script would (see
// tests/engine/script/native_sweep.h): nothing crashes or hangs, and every native closure of every
// context has its signature and is called.
#include <gtest/gtest.h>

#include "tests/engine/field/native_host.h"

namespace tessera::test {
namespace {

using NativeSweepTest = FieldNativeHost;

TEST_F(NativeSweepTest, EveryNativeEndsInAResultAScriptErrorOrALevel0Report) {
    ASSERT_NE(object_, nullptr);
    for (const auto& [name, count] : sweepNatives(sweepEngine())) {
        EXPECT_GT(count.natives, 0) << name;
        // The root table holds the language's own base functions too.
        if (name != "core") {
            EXPECT_EQ(count.described, count.natives) << name;
        }
    }
}

}  // namespace
}  // namespace tessera::test
