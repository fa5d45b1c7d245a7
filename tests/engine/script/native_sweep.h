#pragma once
// Every native of every context called as a hostile script would: once with valid arguments
// (and once more passing the last id a call returned), once without arguments, with three
// extra ones, with each argument of every other kind, and with each argument at extreme values.
// Nothing may crash or hang: each call returns, raises a script error or makes a level-0
// report. After a level-0 report from a native itself the engine is restarted.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/script/native_probe.h"

namespace tessera::test {

struct SweepEngine {
    // The engine's VM and the contexts of the engine as it is now.
    std::function<ScriptVM&()> vm;
    std::function<std::vector<NativeContext>()> contexts;
    // One frame update and draw; a level-0 report in them throws FatalReport.
    std::function<void()> frame;
    // A fresh engine in place of the current one.
    std::function<void()> restart;
};

struct SweepCount {
    int natives = 0;    // native closures the context's table holds
    int described = 0;  // of them, those with a signature
    int swept = 0;      // of them, those the sweep called
    int calls = 0;
};

// The counts per context name, printed as the sweep goes. The sweep ends with
// sweepAcrossContexts.
std::map<std::string, SweepCount> sweepNatives(const SweepEngine& engine);

// Every native called with valid arguments under the task of each other context: a script can
// carry a native closure out of its context (through the root table) and call it from a task
// whose owner is another kind of object, which the native must tell apart.
void sweepAcrossContexts(const SweepEngine& engine);

// The arguments of every call the sweep makes of a native of that signature.
std::vector<std::vector<ArgSpec>> sweepCalls(const NativeSignature& signature, NativeProbe& probe);
// Of them, the calls with one argument at one of its extreme values and the others valid.
std::vector<std::vector<ArgSpec>> extremeCalls(const NativeSignature& signature,
                                               NativeProbe& probe);

}  // namespace tessera::test
