// Walks north at an eighth of a unit a frame: onto the lift, and off it once it has risen.
function init() {
    objectSetCurrentAnimation(objectGetAnimationDefault(objectLoadGeometry("body")));
    objectMoveLand(0.125, 0);
}
function work() {
    while (true) suspend();
}
