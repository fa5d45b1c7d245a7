// The yard's map: evening light from the south-east, a dusk sky behind the walls, and the shade
// under the shelter in the north-west corner laid on the ground as a decal that never fades.
// The decals are set up in the first frame: while "init" runs, the map is still being made.
function init() {
    mapSetLightPos(0.5, 1.0, -0.7);
    mapSetLightColor(1.0, 0.92, 0.8);
    mapSetLightAmbient(0.4, 0.42, 0.5);
    mapSetBackColor(0.1, 0.12, 0.25);
}

function work() {
    // Decals lie a little above the land they follow, clear of the drawn floor's depth.
    mapSetDecalOffset(0.0, 0.02, 0.0);
    local shade = systemCreateDecal("shadow", {alpha = 0.8});
    mapRegistDecal(shade, {pos = Vec3(-10.0, 0.0, 10.0), scale = Vec3(7.0, 1.0, 7.0),
        frameStart = 0, frameEnd = 2000000000, frameDead = 2000000000});
    while (true) suspend();
}
