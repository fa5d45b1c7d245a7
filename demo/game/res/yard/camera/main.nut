// The yard's camera: behind the hero to the south and above it, looking a little ahead of it
// to the north, so that up on the keys walks away from the viewer.
behind <- 8.0;
above <- 5.0;

function init() {
    cameraSetPerspective(50.0, 4.0 / 3.0, 0.1, 200.0);
    place();
}

function place() {
    local shared = baseGetShareVar(systemGetBaseId());
    local at = shared == null ? Vec3(0.0, 0.0, 0.0) : baseGetPos(shared.hero);
    cameraSetView(Vec3(at.x, at.y + above, at.z - behind), Vec3(at.x, at.y + 1.0, at.z + 2.0),
        Vec3(0.0, 1.0, 0.0));
}

function work() {
    while (true) {
        place();
        suspend();
    }
}
