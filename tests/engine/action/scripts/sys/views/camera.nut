// A drawn slot's camera: its own perspective at the start, then each frame a view toward
// player 0 and what it reads (and sets) of the players. From the third frame on it narrows the
// field of view.
seen <- {};

function init() {
    cameraSetPerspective(60.0, 2.0, 0.5, 50.0);
    seen.id <- cameraGetPlayerId();
}

function work() {
    for (local frame = 1; true; frame++) {
        local p = playerGetPos(0);
        cameraSetView(Vec3(p.x, p.y + 2.0, p.z + 6.0), p, Vec3(0.0, 3.0, 0.0));
        if (frame >= 3) cameraSetPerspective(30.0, 2.0, 0.5, 50.0);
        seen.rot <- playerGetRot(1);
        seen.radius <- playerGetCollMove(0).radius;
        playerSetParameterValue(0, 1, 250);
        seen.param <- playerGetParameterValue(0, 1);
        playerSetParameterValue(2, 1, 0);
        suspend();
    }
}
