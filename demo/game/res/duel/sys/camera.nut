// A drawn player's camera: behind that player and above, looking at the point between both
// players. It only reads the players, so it never steers the match.
behind <- 5.0;
height <- 3.0;

function init() {
    cameraSetPerspective(50.0, 4.0 / 3.0, 0.1, 100.0);
    place();
}

function place() {
    local own = cameraGetPlayerId();
    local mine = playerGetPos(own);
    local other = playerGetPos(1 - own);
    local middle = (mine + other) * 0.5;
    middle.y = 1.0;
    local away = mine - other;
    away.y = 0.0;
    if (away.length() < 0.001) away = Vec3(0.0, 0.0, own == 0 ? 1.0 : -1.0);
    local eye = mine + away.normalize() * behind;
    eye.y = height;
    cameraSetView(eye, middle, Vec3(0.0, 1.0, 0.0));
}

function work() {
    while (true) {
        place();
        suspend();
    }
}
