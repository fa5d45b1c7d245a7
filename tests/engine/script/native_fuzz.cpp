#include "tests/engine/script/native_fuzz.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace tessera::test {

void addNativeFuzzLimits(int* argc, char*** argv) {
    static std::vector<char*> arguments;
    static char timeout[] = "-timeout=1";
    static char memory[] = "-rss_limit_mb=2048";
    arguments.assign(*argv, *argv + *argc);
    // libFuzzer takes the last of repeated flags: the limits go before the caller's.
    arguments.insert(arguments.begin() + 1, {timeout, memory});
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
}

bool writeNativeSeeds(const SweepEngine& engine) {
    const char* folder = std::getenv("TESSERA_NATIVE_SEEDS");
    if (!folder) return false;
    size_t index = 0;
    for (const std::vector<uint8_t>& program : nativeSeedPrograms(engine, 8)) {
        std::ofstream out(std::string(folder) + "/seed_" + std::to_string(index++),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(program.data()),
                  static_cast<std::streamsize>(program.size()));
    }
    return true;
}

}  // namespace tessera::test
