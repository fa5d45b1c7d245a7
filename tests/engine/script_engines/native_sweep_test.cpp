// Every native of the bootstrap and script-only engines called as a hostile script would (see
// tests/engine/script/native_sweep.h): nothing crashes or hangs, and every native closure of every
// context has its signature and is called.
#include <gtest/gtest.h>

#include "tests/engine/script_engines/native_host.h"

namespace tessera::test {
namespace {

class NativeSweepTest : public ScriptNativeHost, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        bootstrap = GetParam();
        ScriptNativeHost::SetUp();
    }
};

TEST_P(NativeSweepTest, EveryNativeEndsInAResultAScriptErrorOrALevel0Report) {
    for (const auto& [name, count] : sweepNatives(sweepEngine())) {
        EXPECT_GT(count.natives, 0) << name;
        // The root table holds the language's own base functions too.
        if (name != "core") {
            EXPECT_EQ(count.described, count.natives) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NativeSweepTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Bootstrap" : "ScriptOnly";
                         });

}  // namespace
}  // namespace tessera::test
