#pragma once
// What the native fuzz targets share: their limits, the host they keep for the whole process,
// the writing of their seed corpus, and the check that their inputs stay independent.
//
// A host is a gtest fixture whose SetUp starts the System and the engine and whose TearDown
// ends both; it offers sweepEngine() (whose restart puts a fresh engine in place). Setting it
// up costs far more than an input, so a fuzz target sets it up once and gives each input a
// fresh engine on it, with the reports and the event log of the input before cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/script/handle_table.h"
#include "engine/system/parameters.h"
#include "tests/engine/script/native_program.h"
#include "tests/framework/support/report_capture.h"

namespace tessera::test {

// Appends the targets' limits to libFuzzer's arguments (for LLVMFuzzerInitialize): 1 s per
// input, 2 GB of memory, and no leak scan after each input (the host's memory is still held
// then); the leak check at exit, after the host is torn down, covers every input at once.
// Also the plain schedule in place of the entropic one, and the dictionary of the extreme
// argument values (native_extremes.dict). Arguments given on the command line come last and
// so win.
void addNativeFuzzLimits(int* argc, char*** argv);

// Writes the seed programs into the folder named by TESSERA_NATIVE_SEEDS, if set, the valid
// ones as seed_<n>, the extreme ones as extreme_<n>; whether it was set.
bool writeNativeSeeds(const SweepEngine& engine);

struct NativeInput {
    std::string name;  // the file's
    std::vector<uint8_t> bytes;
};
// The saved inputs below a corpus folder, in the order of their paths.
std::vector<NativeInput> readNativeCorpus(const std::string& folder);

// The digest with every report recorded added, each text with the folder left out.
uint64_t addReportsDigest(uint64_t digest, const std::string& folder);

template <typename Host>
class NativeFuzzHost final : public Host {
public:
    void TestBody() override {}
    void SetUp() override {
        Host::SetUp();
        startParameters_ = this->system_->parameters();
    }
    using Host::TearDown;

    // A fresh engine, as `configure(host, data, size)` chose it for the input, and no trace of
    // earlier inputs: the System's script parameters are those it started with, their reports
    // and event log entries are cleared, and the ids the engine hands out start where they
    // start in every engine run.
    template <typename Configure>
    void startInput(const uint8_t* data, size_t size, Configure configure) {
        configure(static_cast<Host&>(*this), data, size);
        // The script parameters belong to the System and outlive its engines, as in a game.
        this->system_->parameters() = startParameters_;
        restartHandleTableSeeds();
        this->sweepEngine().restart();
        ReportCapture::entries().clear();
        this->log_.entries.clear();
    }
    // The input's program on a fresh engine; the digest of its calls' ends and results and of
    // the reports made meanwhile (with the host's own temporary folder left out of their texts).
    template <typename Configure>
    uint64_t run(const uint8_t* data, size_t size, Configure configure) {
        startInput(data, size, configure);
        return addReportsDigest(runNativeProgram(this->sweepEngine(), data, size),
                                this->temp().path());
    }

private:
    SystemParameters startParameters_;
};

// The host of the process, set up at the first call and torn down when the process exits
// (before the sanitizer's leak check).
template <typename Host>
NativeFuzzHost<Host>& nativeFuzzHost() {
    static NativeFuzzHost<Host>* host = [] {
        auto* made = new NativeFuzzHost<Host>;
        made->SetUp();
        std::atexit([] {
            host->TearDown();
            delete host;
        });
        return made;
    }();
    return *host;
}

// Runs one input on the process's host. With TESSERA_NATIVE_SEEDS set to a folder, the seed
// programs of the engine the input chose are written there instead and the process ends.
template <typename Host, typename Configure>
void runNativeFuzzInput(const uint8_t* data, size_t size, Configure configure) {
    NativeFuzzHost<Host>& host = nativeFuzzHost<Host>();
    if (std::getenv("TESSERA_NATIVE_SEEDS")) {
        host.startInput(data, size, configure);
        writeNativeSeeds(host.sweepEngine());
        std::exit(0);
    }
    host.run(data, size, configure);
}

// Expects each saved input below the corpus folder to give the same digest run after all the
// inputs before it on one host, as a fuzz run has them, as alone on a host just set up: an
// input that left something behind which changed a later one fails it.
template <typename Host, typename Configure>
void expectNativeCorpusIndependent(const std::string& folder, Configure configure) {
    const std::vector<NativeInput> inputs = readNativeCorpus(folder);
    ASSERT_FALSE(inputs.empty()) << folder;
    std::vector<uint64_t> inSequence;
    {
        NativeFuzzHost<Host> host;
        host.SetUp();
        for (const NativeInput& input : inputs)
            inSequence.push_back(host.run(input.bytes.data(), input.bytes.size(), configure));
        host.TearDown();
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        NativeFuzzHost<Host> host;
        host.SetUp();
        const std::vector<uint8_t>& bytes = inputs[i].bytes;
        EXPECT_EQ(host.run(bytes.data(), bytes.size(), configure), inSequence[i])
            << inputs[i].name << " alone differs from its run in sequence";
        host.TearDown();
    }
}

}  // namespace tessera::test
