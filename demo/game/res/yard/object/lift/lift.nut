// The lift: a block in its well whose top is a collision part. It rests flush with the floor,
// rises two units, waits and comes down again; whoever stands on it rides along. Each step
// unlinks the part from the floor and links it again, so that at rest the floor and the lift
// join edge to edge.
rise <- 0.05;
riseFrames <- 40;

function init() {
    objectSetCurrentAnimation(objectGetAnimationDefault(objectLoadGeometry("body")));
    objectLoadCollMap("liftcoll");
    objectSetCollMapEnable(true);
}

function hold(frames) {
    objectMoveNone();
    for (local frame = 0; frame < frames; frame++) suspend();
}

function travel(speed) {
    for (local frame = 0; frame < riseFrames; frame++) {
        objectMoveMap(speed, 0.0, 0.0, 1);
        suspend();
    }
}

function work() {
    while (true) {
        hold(150);
        travel(rise);
        hold(90);
        travel(-rise);
    }
}
