#pragma once
// What the native fuzz targets share: their limits and the writing of their seed corpus.
#include <cstdlib>
#include <vector>

#include "tests/engine/script/native_program.h"

namespace tessera::test {

// Appends the targets' limits to libFuzzer's arguments (for LLVMFuzzerInitialize): 1 s per
// input, 2 GB of memory. Arguments given on the command line come first and so win.
void addNativeFuzzLimits(int* argc, char*** argv);

// Runs one input on a fresh engine made by the host, a gtest fixture whose SetUp starts the
// System and the engine and whose TearDown ends both, so that no input sees what another left.
// With TESSERA_NATIVE_SEEDS set to a folder, the host's seed programs are written there first
// and the process ends. `configure` may set the host up before its SetUp.
template <typename Host, typename Configure>
void runNativeFuzzInput(const uint8_t* data, size_t size, Configure configure);

// Writes the seed programs as seed_<n> into the folder named by TESSERA_NATIVE_SEEDS, if set;
// whether it was.
bool writeNativeSeeds(const SweepEngine& engine);

template <typename Host, typename Configure>
void runNativeFuzzInput(const uint8_t* data, size_t size, Configure configure) {
    struct Input : Host {
        void TestBody() override {}
        using Host::SetUp;
        using Host::TearDown;
    } host;
    configure(static_cast<Host&>(host));
    host.SetUp();
    if (writeNativeSeeds(host.sweepEngine())) {
        host.TearDown();
        std::exit(0);
    }
    runNativeProgram(host.sweepEngine(), data, size);
    host.TearDown();
}

}  // namespace tessera::test
