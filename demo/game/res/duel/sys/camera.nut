// A drawn player's camera, over that player's shoulder: behind it, to its side and above,
// looking at the point between both players, so that neither hides the other. It pulls back
// and rises as the players part, which keeps both in view, in a full view as in a half one.
// It only reads the players, so it never steers the match.
behind <- [3.2, 0.4];  // distance behind the own player: at no parting, and per unit of parting
aside <- [2.2, 0.1];
height <- [2.6, 0.25];
lookHeight <- 0.9;

function init() {
    cameraSetPerspective(50.0, 4.0 / 3.0, 0.1, 100.0);
    place();
}

function grown(pair, parting) {
    return pair[0] + pair[1] * parting;
}

function place() {
    local own = cameraGetPlayerId();
    local mine = playerGetPos(own);
    local other = playerGetPos(1 - own);
    local middle = (mine + other) * 0.5;
    middle.y = lookHeight;
    local away = mine - other;
    away.y = 0.0;
    local parting = away.length();
    away = parting < 0.001 ? Vec3(0.0, 0.0, own == 0 ? 1.0 : -1.0) : away.normalize();
    local side = Vec3(-away.z, 0.0, away.x);
    local eye = mine + away * grown(behind, parting) + side * grown(aside, parting);
    eye.y = grown(height, parting);
    cameraSetView(eye, middle, Vec3(0.0, 1.0, 0.0));
}

function work() {
    while (true) {
        place();
        suspend();
    }
}
