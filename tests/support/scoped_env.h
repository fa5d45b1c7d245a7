#pragma once

#include <string>
#include <vector>

namespace tessera::test {

// Sets (or, for a null value, removes) environment variables for one test and restores them
// when destroyed.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

    void set(const char* name, const char* value);

private:
    struct Saved {
        std::string name;
        std::string value;
        bool present;
    };
    std::vector<Saved> saved_;
};

}  // namespace tessera::test
