// The yard's system script, run by the field engine. It builds the yard with the hero, the
// target and the lift, and publishes what the other scripts need in its share value: the id of
// the hero the camera follows and the motion of the heroes' shots. The args say who plays:
//   attract = false  the keyboard or pad walks the hero (controller 0 reads input slot 0);
//                    choose and cancel together go back to the title;
//   attract = true   this script drives the hero itself by writing controller 0's buttons,
//                    following the tour below, while controller 1 reads input slot 0 to
//                    watch for a press; afterwards, or at once when a button is pressed, it
//                    goes back to the title.
// The yard's music loops from the system folder in every mode.
// In a network session the yard is the session's last round: two heroes, each walked by one
// player's inputs (controller i reads the session's input slot i), for a fixed number of
// frames counted from the round's first inputs, after which the game ends.
buttons <- {up = 0, down = 1, left = 2, right = 3, jump = 4, fire = 5};
// The controller that watches the player's input during the attract tour.
watcher <- 1;
shared <- {hero = 0, shot = null};
attract <- false;
session <- false;
// The frames of a session's round, counted from its first inputs.
sessionFrames <- 600;
// Where each player's hero starts in a session, side by side at the south wall.
sessionStarts <- [Vec3(-2.0, 0.0, -8.0), Vec3(2.0, 0.0, -8.0)];

// The tour of the attract sequence: the buttons held and for how many frames. Left and right
// are as the camera behind the hero sees them: right is -x.
tour <- [
    [[], 30],
    [["right"], 50],                // west, to the lift's column
    [["up"], 30],                   // north onto the lift in its well
    [[], 210],                      // ride it up and down again
    [["left"], 20],
    [["left", "jump"], 1],          // a jump on the way east
    [["left"], 29],                 // in line with the target
    [["up"], 110],                  // north through the puddle, slowed by its water
    [[], 10],
    [["fire"], 1],                  // at the target to the north
    [[], 20],
    [["fire"], 1],
    [[], 20],
    [["fire"], 1],
    [[], 20],
    [["fire"], 1],                  // past the target, gone after three hits, at the wall
    [[], 30],
    [["left"], 65],                 // east, below the ramp
    [["up"], 45],                   // up the ramp, which is too steep: the hero stops at its foot
    [[], 20],
    [["down"], 10],                 // off the ramp's foot, which a walk along it would slip on
    [["right"], 160],               // west, under the shelter
    [["up"], 35],
    [["jump"], 1],                  // the shelter's ceiling stops the jump
    [[], 60],
    [["down"], 40]
];

// The hero's shot flies straight ahead; where it meets a wall it ends and two sparks fly back
// from the wall, to the left and to the right. The shot meets the map's walls (motion flag 1).
function defineShots() {
    local shotType = bulletDefineType({geometryName = "shot", count = 16});
    local spark = bulletDefineMotion({type = shotType, timeout = 24,
        events = [{frame = 0, move = "0.15"}]});
    shared.shot = bulletDefineMotion({type = shotType, flag = 1, timeout = 120,
        notifies = {damage = 1},
        events = [{frame = 0, move = "0.4", genColl = "wall exit",
            binds = [spark, 0, "0 0 0", "0 1 0 150", "", spark, 0, "0 0 0", "0 1 0 210", ""]}]});
}

function init() {
    bgmPlay("", "loop", true);
    session = globalIsNetSync();
    // A session builds its world once the round's first inputs are there (see playSession).
    if (session) return;
    local args = baseGetArgsVar(0);
    attract = args != null && "attract" in args && args.attract;
    buildYard([Vec3(0.0, 0.0, -8.0)], 0);
    systemSetControllerInputDevice(attract ? watcher : 0, 0);
}

// The map, the shots, a hero at each start (walked by controller i), the target and the lift;
// the camera follows the hero of the given player.
function buildYard(starts, watched) {
    systemResetMap("yard", "ground");
    defineShots();
    foreach (player, start in starts) {
        local hero = objectCreate("hero", "hero",
            {flag = 3, pos = start, args = {controller = player}});
        if (player == watched) shared.hero = hero;
    }
    objectCreate("target", "target", {flag = 2, pos = Vec3(0.0, 0.0, 10.0)});
    objectCreate("lift", "lift", {pos = Vec3(-5.0, 0.0, -5.0)});
    baseSetShareVar(0, shared);
}

// How many frames each peer runs before the round's first inputs differs, and the world must
// not move in them: the yard is built in the first frame with inputs, the same frame on every
// peer (a spectator is ready from its first frame, which still comes before the inputs). Each
// peer's camera follows its own player's hero, a spectator's player 0's.
function playSession() {
    while (!globalIsNetSyncReady()) suspend();
    if (globalGetNetSyncId() == -2) suspend();
    buildYard(sessionStarts, globalGetNetSyncId() == 1 ? 1 : 0);
    foreach (player, start in sessionStarts) systemSetControllerInputDevice(player, player);
    for (local frame = 0; frame < sessionFrames; frame++) suspend();
    systemRequestExit();
}

// Holds the named buttons of controller 0 for this frame; a button held now but not in the
// frame before is also pressed.
held <- {};
function drive(names) {
    local now = {};
    foreach (name in names) now[name] <- true;
    ctrlClear(0);
    foreach (name, button in buttons) {
        if (!(name in now)) continue;
        ctrlSetStatus(0, button, true);
        if (!(name in held)) ctrlSetEvent(0, button, true);
    }
    held = now;
}

// Whether any of the watcher's 16 buttons is down.
function pressed() {
    for (local button = 0; button < 16; button++)
        if (ctrlGetStatus(watcher, button)) return true;
    return false;
}

// The tour, cut short by a press.
function takeTour() {
    foreach (step in tour) {
        for (local frame = 0; frame < step[1]; frame++) {
            if (pressed()) return;
            drive(step[0]);
            suspend();
        }
    }
    drive([]);
}

// Back to the title, its cursor on the yard after a walk there.
function backToTitle() {
    globalPrepareNextBasicEngine({dir = "menu", args = {cursor = attract ? 0 : 2}});
    systemRequestExit();
}

function work() {
    if (session) {
        playSession();
        return;
    }
    if (attract) {
        takeTour();
        backToTitle();
        return;
    }
    while (!(ctrlGetStatus(0, buttons.jump) && ctrlGetStatus(0, buttons.fire))) suspend();
    backToTitle();
}
