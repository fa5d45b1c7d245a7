// Hovers where it was made, in nobody's way but the lift's.
function init() {
    objectSetCurrentAnimation(objectGetAnimationDefault(objectLoadGeometry("body")));
    objectSetPos(objectGetPos());
}
function work() {
    while (true) suspend();
}
