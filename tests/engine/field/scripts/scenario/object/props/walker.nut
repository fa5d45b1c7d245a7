// Walks north at a quarter unit a frame, up the ramp, until the room's north wall stops it.
function init() {
    objectSetCurrentAnimation(objectGetAnimationDefault(objectLoadGeometry("body")));
    objectMoveLand(0.25, 0);
}
function work() {
    while (true) suspend();
}
