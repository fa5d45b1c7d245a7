/*
 * Draws models under the stage's light, passing the light and ambient colours as four-float
 * arrays; Object::draw skips objects whose link flags mark them hidden.
 */
#include "engine/action/lit_draw.h"

#include "engine/action/object.h"
#include "model3d/L3DObjectInstance.h"
#include "render3d/L3DRenderer.h"

namespace kel {

void drawLitInstance(L3DRenderer& renderer, L3DObjectInstance* instance, const Color& light,
                     const Color& ambient) {
    if (!instance) return;
    // The colours are copied channel by channel, red, green, blue, alpha, into the arrays the
    // renderer takes.
    const float colour1[4] = {light.red, light.green, light.blue, light.alpha};
    const float colour2[4] = {ambient.red, ambient.green, ambient.blue, ambient.alpha};
    renderer.DrawObjectInstance(l3dPartDraws(*instance), colour1, colour2, 0);
}

void Object::draw(L3DRenderer& renderer, const float lightDirection[3], const Color& light,
                  const Color& ambient) const {
    if (!(linkFlags & kLinkHidden)) model.draw(renderer, lightDirection, light, ambient);
}

}  // namespace kel
