// Looks at the yard's centre from 8 up and 10 south.
function init() {
    cameraSetPerspective(45, 4.0 / 3.0, 1, 100);
    cameraSetView(Vec3(0, 8, -10), Vec3(0, 0, 0), Vec3(0, 1, 0));
}
function work() {
    while (true) suspend();
}
