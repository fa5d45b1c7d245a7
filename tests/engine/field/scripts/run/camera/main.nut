// Switches to map mode on its second frame.
function work() {
    suspend();
    cameraSetMapMode(true);
    while (true) suspend();
}
