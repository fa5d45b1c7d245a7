// The yard's system script, run by the field engine. It builds the yard with the hero, the
// target and the lift, and publishes what the other scripts need in its share value: the
// hero's id and the motion of the hero's shots. The args say who plays:
//   attract = false  the keyboard or pad walks the hero (controller 0 reads input slot 0);
//                    choose and cancel together go back to the title;
//   attract = true   this script drives the hero itself by writing controller 0's buttons,
//                    following the tour below; afterwards it goes back to the title, or ends
//                    the program when no input device exists to play with.
buttons <- {up = 0, down = 1, left = 2, right = 3, jump = 4, fire = 5};
shared <- {hero = 0, shot = null};
attract <- false;

// The tour of the attract sequence: the buttons held and for how many frames. Left and right
// are as the camera behind the hero sees them: right is -x.
tour <- [
    [[], 30],
    [["right"], 50],                // west, to the lift's column
    [["up"], 30],                   // north onto the lift in its well
    [[], 210],                      // ride it up and down again
    [["left"], 20],
    [["left", "jump"], 1],          // a jump on the way east
    [["left"], 40],
    [["up"], 110],                  // north through the puddle, slowed by its water
    [[], 10],
    [["fire"], 1],                  // at the target to the north
    [[], 20],
    [["fire"], 1],
    [[], 20],
    [["fire"], 1],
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

function init() {
    local args = baseGetArgsVar(0);
    attract = args != null && "attract" in args && args.attract;
    systemResetMap("yard", "ground");
    shared.hero = objectCreate("hero", "hero", {flag = 3, pos = Vec3(0.0, 0.0, -8.0)});
    objectCreate("target", "target", {flag = 2, pos = Vec3(0.0, 0.0, 10.0)});
    objectCreate("lift", "lift", {pos = Vec3(-5.0, 0.0, -5.0)});
    if (!attract) systemSetControllerInputDevice(0, 0);
    baseSetShareVar(0, shared);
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

function takeTour() {
    foreach (step in tour) {
        for (local frame = 0; frame < step[1]; frame++) {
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
    if (attract) {
        takeTour();
        if (systemIsInputDeviceExist(0)) backToTitle();
        else systemRequestExit();
        return;
    }
    while (!(ctrlGetStatus(0, buttons.jump) && ctrlGetStatus(0, buttons.fire))) suspend();
    backToTitle();
}
