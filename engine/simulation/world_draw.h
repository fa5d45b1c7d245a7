#pragma once
// What the two engines' world drawing shares: the light direction handed to the renderer, and
// the device states of the blended quads laid onto the floor (shadows and decals).
class L3DDevice;
class L3DRenderer;

namespace kel {

// The renderer's light direction: the given one normalised (a zero vector stays zero).
void setLightDirection(L3DRenderer& renderer, const float direction[3]);

// Resets the device's states, then draws without culling and depth writes, blended by the
// source's alpha.
void setFloorBlendStates(L3DDevice& device);

}  // namespace kel
