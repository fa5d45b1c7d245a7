// A brain with fixed values: button 0 held at 0.7; button 1 jumps from 0.0 to 1.0 and button
// 2 from 0.5 to 1.0 in frame 2; button 3 at 0.49 and button 4 at 0.5 every frame. Button 16
// does not exist.
function work() {
    local frame = 0;
    while (true) {
        frame++;
        ctrlSetValue(0, 0.7);
        ctrlSetValue(1, frame == 1 ? 0.0 : 1.0);
        ctrlSetValue(2, frame == 1 ? 0.5 : 1.0);
        ctrlSetValue(3, 0.49);
        ctrlSetValue(4, 0.5);
        ctrlSetValue(16, 1.0);
        suspend();
    }
}
