// The hero, walked by the controller its args name (controller 0 without one): the arrows walk
// (up away from the camera, which looks north), choose jumps and cancel fires a shot. Walking
// is slower in the puddle's water, a slope steeper than the slip angle stops the hero at its
// foot, and a ceiling ends a jump's rise. A soft shadow follows the hero and every landing leaves a mark that fades.
// A jump and a shot each play their sound of the hero's own group.
buttons <- {up = 0, down = 1, left = 2, right = 3, jump = 4, fire = 5};
walkSpeed <- 0.1;
jumpSpeed <- 0.3;
gravity <- 0.015;
// Result flags of a move: a ceiling was hit; the ground below has a map event.
hitCeiling <- 4;
onMapEvent <- 16;

sounds <- {jump = 0, shot = 1};
hero <- {rising = 0.0, airborne = false, facing = 0.0, mark = 0};
pad <- 0;

function init() {
    local args = baseGetArgsVar(0);
    if (args != null && "controller" in args) pad = args.controller;
    objectSetCurrentAnimation(objectGetAnimationDefault(objectLoadGeometry("body")));
    // Directions are absolute on land and in the air; slopes above 35 degrees are too steep.
    objectSetMoveLandOption(7, {slideAngle = 60.0, slipAngle = 35.0, slipFall = 0.2});
    objectSetMoveAirOption(1, null);
    hero.mark = systemCreateDecal("shadow", null);
    objectSetShadow(hero.mark, {scale = Vec3(1.0, 1.0, 1.0)});
}

// Directions in degrees by (x + 1) * 3 + z + 1 for x and z from -1 to 1.
headings <- [-135.0, -90.0, -45.0, 180.0, null, 0.0, 135.0, 90.0, 45.0];

// The direction of the held arrows in degrees (0 is +z, 90 is +x), or null.
function heading() {
    local x = 0, z = 0;
    if (ctrlGetStatus(pad, buttons.up)) z += 1;
    if (ctrlGetStatus(pad, buttons.down)) z -= 1;
    if (ctrlGetStatus(pad, buttons.left)) x += 1;
    if (ctrlGetStatus(pad, buttons.right)) x -= 1;
    return headings[(x + 1) * 3 + z + 1];
}

function inWater() {
    if ((objectGetMoveResult().flag & onMapEvent) == 0) return false;
    local event = objectGetMapEvent(0);
    return event != null && event.options.len() > 0 && event.options[0] == "water";
}

// A shot from the blaster in front, owned by the hero, that hits receivers of mask 1.
function fire() {
    local shot = baseGetShareVar(systemGetBaseId()).shot;
    bulletAdd(shot, {owner = 0, collAttackMask = 1, pos = Vec3(0.0, 1.1, 0.55)});
    basePlaySe(objectGetBaseId(), 0, sounds.shot);
}

function walk(direction) {
    if (ctrlGetEvent(pad, buttons.jump)) {
        hero.airborne = true;
        hero.rising = jumpSpeed;
        basePlaySe(objectGetBaseId(), 0, sounds.jump);
        return;
    }
    if (direction == null) {
        objectMoveNone();
        return;
    }
    objectMoveLand(inWater() ? walkSpeed / 2 : walkSpeed, direction);
}

function fly(direction) {
    if (objectGetMoveResult().flag & hitCeiling) hero.rising = 0.0;
    hero.rising -= gravity;
    objectMoveAir(hero.rising, direction == null ? 0.0 : walkSpeed, hero.facing, false);
}

function land() {
    hero.airborne = false;
    objectMoveNone();
    objectRegistDecal(hero.mark, {scale = Vec3(0.7, 1.0, 0.7), frameEnd = 30, frameDead = 90});
}

function work() {
    while (true) {
        local direction = heading();
        if (direction != null) {
            hero.facing = direction;
            objectSetRot(direction);
        }
        if (hero.airborne && hero.rising < 0 && objectIsLand()) land();
        // A jump starts on land and takes its first step in the air at once.
        if (!hero.airborne) walk(direction);
        if (hero.airborne) fly(direction);
        if (ctrlGetEvent(pad, buttons.fire)) fire();
        suspend();
    }
}
