#pragma once
// The mixer written the plain way, one frame at a time: every voice read frame by frame, summed
// in float, each sample saturated on its own. The mixer's faster paths must give the same
// samples, cursors, ends and notifications.
#include <cstdint>
#include <vector>

#include "platform/audio/mixer.h"

namespace tessera::test {

// Renders `frames` stereo frames of `voices` into `output` in periods of kPeriodFrames, and
// signals the notifications passed, as Mixer::render does.
void referenceRender(const std::vector<platform::audio::Voice*>& voices, int16_t* output,
                     uint32_t frames);

}  // namespace tessera::test
