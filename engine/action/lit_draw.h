#pragma once
// Models drawn under the stage's light: its direction made a unit vector for the renderer, and
// an instance drawn with the light and ambient colours.
#include "engine/action/shapes/color.h"

class L3DObjectInstance;
class L3DRenderer;

namespace kel {

// The renderer's light direction: the given one normalised (a zero vector stays zero).
void setLightDirection(L3DRenderer& renderer, const float direction[3]);
// Nothing without an instance.
void drawLitInstance(L3DRenderer& renderer, L3DObjectInstance* instance, const Color& light,
                     const Color& ambient);

}  // namespace kel
