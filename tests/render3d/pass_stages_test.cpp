/*
 * Checks which texture-stage states l3dApplyPassStageOps queues for each shader kind. Before each
 * case the device's state cache is reset and flushed and the recorder cleared. The pass is then
 * applied and flushed, so only that pass's changes are recorded. Normal and Map3 send nothing; the
 * highlight and fur light passes touch stage 1, texlight stage 1, and the textured highlight and
 * fur passes stages 1 and 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render3d/passes/pass_stages.h"
#include "tests/render3d/support/device_fixture.h"

namespace tessera::test {
namespace {

using PassStages = Render3dTest;

// Applied after a reset, each pass sends exactly its stage operations to the device (in the
// cache's own flush order, so compared sorted).
TEST_F(PassStages, EachPassSendsItsStageOps) {
    createWindowed();
    recorder().setEnabled(true);
    using Calls = std::vector<std::string>;
    const Calls highlight = {"SetTextureStageState(1, 1, 7)", "SetTextureStageState(1, 4, 4)"};
    const Calls ramp = {"SetTextureStageState(1, 1, 4)", "SetTextureStageState(1, 4, 4)"};
    const Calls rampAndAdd = {"SetTextureStageState(1, 1, 4)", "SetTextureStageState(1, 4, 4)",
                              "SetTextureStageState(2, 1, 7)", "SetTextureStageState(2, 4, 4)"};
    const struct {
        L3DShaderKind pass;
        Calls calls;
    } cases[] = {
        {L3DShaderNormal, {}},
        {L3DShaderHighlight, highlight},
        {L3DShaderFurlight, highlight},
        {L3DShaderTexlight, ramp},
        {L3DShaderTexhighlight, rampAndAdd},
        {L3DShaderTexfurlight, rampAndAdd},
        {L3DShaderMap3, {}},
    };
    for (const auto& c : cases) {
        // The reset and flush bring cache and device to the default states, so the pass's ops show
        // up as changes; the clear then drops these calls.
        device_->ResetStates();
        device_->ApplyStates();
        recorder().clear();
        l3dApplyPassStageOps(*device_, c.pass);
        // Queued states reach the device only on this flush; without it nothing of the pass would
        // be recorded.
        device_->ApplyStates();
        Calls made = calls();
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, c.calls) << "pass " << c.pass;
    }
}

}  // namespace
}  // namespace tessera::test
