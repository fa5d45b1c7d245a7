#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/DFile.h"

namespace tessera::test {

// The whole of an open file, read in one call; a short read fails the current test.
inline std::string readAll(mirel::DFile& file) {
    std::string out(static_cast<size_t>(file.Size()), '\0');
    if (!out.empty()) {
        EXPECT_EQ(file.Read(out.data(), static_cast<uint32_t>(out.size())), file.Size());
    }
    return out;
}

}  // namespace tessera::test
