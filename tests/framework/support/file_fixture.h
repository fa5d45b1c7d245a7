#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/file/file.h"
#include "tests/support/temp_dir.h"

namespace tessera::test {

// The framework started afresh with its file module, the XDG folders inside `home` (its "data"
// and "config" folders); the destructor stops it and unsets them.
class FrameworkHome {
public:
    explicit FrameworkHome(const std::string& home);
    ~FrameworkHome();
    FrameworkHome(const FrameworkHome&) = delete;
    FrameworkHome& operator=(const FrameworkHome&) = delete;

    // Mounts the "APFC" pack at the framework path and has the pack registry answer from the
    // framework's files (FrameworkPackProvider) from now on.
    static void mountForRegistry(const char16_t* pack);
};

// Runs each test with the framework started in a temporary home: the executable's folder is
// <temp>/Bin (with a capital, as installs may have), the XDG folders and TMPDIR point inside
// the temporary folder.
class FrameworkFiles : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the executable's folder and returns its full path.
    std::string writeBesideExecutable(const std::string& name, const std::string& bytes) const;
    std::string executableFolder() const { return temp_.path() + "/Bin"; }
    const TempDir& temp() const { return temp_; }

    // The whole content of an open file, read in one go.
    static std::string readAll(PEL_FILE* file);

private:
    TempDir temp_;
    std::optional<FrameworkHome> home_;
};

}  // namespace tessera::test
