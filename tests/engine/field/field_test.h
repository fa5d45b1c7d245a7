#pragma once
// The framework started for the field suite: files (a temporary home) and the trees' cell
// pools, which start only when the spatial module registered before the framework starts.
#include "framework/spatial/spatial.h"
#include "tests/framework/support/file_fixture.h"

namespace vor::test {

class FieldTest : public tessera::test::FrameworkFiles {
protected:
    void SetUp() override {
        pelSpatialRegisterModule();
        FrameworkFiles::SetUp();
    }
};

}  // namespace vor::test
