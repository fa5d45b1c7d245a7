#pragma once
// The effects the benchmarks play: 500 instances of an 8-part effect (a camera-facing disc with
// seven spinning, fading quads around it) on a 25 x 20 grid across the view at depth 2.
#include <cstdint>

#include "render3d/L3DRenderer.h"
#include "tests/support/temp_dir.h"

namespace tessera::bench {

inline constexpr uint32_t kRingInstances = 500;
inline constexpr uint32_t kRingChildren = 7;

// Writes the effect definition, the ring effect and the disc's images under `dir`
// ("effect/effdef", "effect/ring").
void writeRingEffectFiles(const tessera::test::TempDir& dir);
// Where instance i plays.
void ringInstancePosition(uint32_t i, float out[3]);
// Loads the ring from `pack` (which holds the written files) into the renderer's effect
// manager and plays kRingInstances instances of it; none ends within a run.
void playRingEffects(L3DRenderer& renderer, uint32_t pack);

}  // namespace tessera::bench
