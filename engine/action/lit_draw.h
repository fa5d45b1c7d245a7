#pragma once
// Models drawn under the stage's light: an instance drawn with the light and ambient colours
// (engine/simulation/world_draw.h sets the light's direction).
#include "engine/action/shapes/color.h"

class L3DObjectInstance;
class L3DRenderer;

namespace kel {

// Nothing without an instance.
void drawLitInstance(L3DRenderer& renderer, L3DObjectInstance* instance, const Color& light,
                     const Color& ambient);

}  // namespace kel
