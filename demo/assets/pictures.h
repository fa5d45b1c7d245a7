#pragma once
// The demo's pictures. Backgrounds are square power-of-two images that the scripts stretch to
// the 640 x 480 screen, so they are drawn in screen coordinates and sampled at the stretch.
#include "demo/assets/canvas.h"

namespace demo {

// start/splash.png: a warm dusk with the emblem, a diamond of nine coloured tiles.
Canvas splashPicture();
// menu/title.png: a night sky with stars over a field of tiles.
Canvas titlePicture();
// menu/frames.png: the menu panel at (0, 0, 256, 128), the cursor tile at (0, 136, 32, 32), a
// sparkle at (40, 136, 32, 32) and a white block for fades at (88, 144, 16, 16) inside white
// padding from (80, 136) to (112, 168), on transparent ground; cells lie 8 pixels apart.
Canvas framesPicture();
// duel/sys/bar.png: a white block of 16 x 16 that the duel's guides tint and stretch into bars.
Canvas barPicture();
// yard/sys/shadow.png and yard/sys/shadow_a.png: the colour and the alpha (as grey) of a soft
// round shadow, dark in the middle and fading to nothing at its edge, that the yard lays under
// its figures. Textures take their alpha from the "_a" picture beside them.
Canvas shadowPicture();
Canvas shadowAlphaPicture();

}  // namespace demo
