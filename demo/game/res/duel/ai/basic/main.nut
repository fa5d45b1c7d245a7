// The duel's brain: it turns toward the other player and walks up to it, strikes when near,
// shoots now and then when far, and steps back when a shot of the other side comes close. Its
// level sets how often it thinks again (level 1 every 12 frames, level 2 every 6); between those
// moments it keeps its buttons, and now and then a random draw makes it hesitate instead. A brain
// of level 2 also uses the freeze (back and fire together) from afar once in a while.
buttons <- {forward = 0, back = 1, left = 2, right = 3, attack = 4, fire = 5};
near <- 1.6;
aimed <- 8.0;
// A shot nearer than this makes the brain step back.
danger <- 2.5;
// Buttons count as pressed when they go down, so strikes alternate with a pause.
striking <- false;

function release() {
    foreach (name, button in buttons) ctrlSetValue(button, 0.0);
}

// The turn from the own heading to the other player, in degrees from -180 to 180.
function turnToward(mine, other) {
    local turn = (other - mine).getAngleXZ() - playerGetRot(brainGetPlayerId());
    while (turn > 180.0) turn -= 360.0;
    while (turn <= -180.0) turn += 360.0;
    return turn;
}

function think() {
    release();
    if (commonGetRandomValue() < 0.1) return;
    local me = brainGetPlayerId();
    local mine = playerGetPos(me);
    local other = playerGetPos(1 - me);
    local turn = turnToward(mine, other);
    if (turn > aimed) ctrlSetValue(buttons.left, 1.0);
    else if (turn < -aimed) ctrlSetValue(buttons.right, 1.0);
    local report = bulletGetReport(me);
    // data[3] is the nearest shot's distance from the brain's player.
    if (report.count > 0 && report.data[3] < danger) {
        ctrlSetValue(buttons.back, 1.0);
        return;
    }
    local distance = (other - mine).lengthXZ();
    if (distance <= near) {
        striking = !striking;
        if (striking) ctrlSetValue(buttons.attack, 1.0);
        return;
    }
    local dice = commonGetRandomValue();
    if (brainGetLevel() > 1 && dice < 0.04) {
        ctrlSetValue(buttons.back, 1.0);
        ctrlSetValue(buttons.fire, 1.0);
    } else {
        ctrlSetValue(buttons.forward, 1.0);
        if (dice > 0.75) ctrlSetValue(buttons.fire, 1.0);
    }
}

function work() {
    local level = brainGetLevel();
    local period = level > 1 ? 6 : 12;
    while (true) {
        think();
        for (local frame = 0; frame < period; frame++) suspend();
    }
}
