// The local player's buttons during a network session, which reads them from row 0. A keyboard
// or a pad is copied there as the runtime would without this script; a machine without any
// input device presses a fixed pattern instead, so that a peer run headless still plays and
// sends real inputs: it walks, turns, strikes and shoots in a cycle of 120 frames.

// Buttons as "sys/config" lists them.
buttons <- {up = 0, left = 2, right = 3, choose = 4, back = 5};
// Frames of the cycle: a button is held from the first frame up to the last one, inclusive.
// A press lasts a few frames: the session reads the local buttons on its own clock, not once
// a frame, and could miss a press of one frame.
pattern <- [
    {button = buttons.up, first = 0, last = 39},
    {button = buttons.left, first = 40, last = 54},
    {button = buttons.choose, first = 60, last = 63},
    {button = buttons.up, first = 70, last = 99},
    {button = buttons.back, first = 100, last = 103},
    {button = buttons.right, first = 105, last = 114}
];
cycle <- 120;

function devices() {
    local found = [];
    if (inputGetDeviceKeyboard() >= 0) found.append(inputGetDeviceKeyboard());
    if (inputGetDevicePad(0) >= 0) found.append(inputGetDevicePad(0));
    return found;
}

// Each button of row 0 takes the strongest of the devices' values for it.
function copyDevices(found) {
    for (local button = 0; button < 16; button++) {
        local value = 0.0;
        foreach (device in found) {
            if (button >= inputGetDeviceButtonCount(device)) continue;
            local state = inputGetDeviceButtonState(device, button);
            if (state > value) value = state;
        }
        inputSetButtonState(0, button, value);
    }
}

function pressPattern(frame) {
    local at = frame % cycle;
    foreach (step in pattern)
        if (at >= step.first && at <= step.last) inputSetButtonState(0, step.button, 1.0);
}

function work() {
    local found = devices();
    for (local frame = 0; true; frame++) {
        if (found.len() > 0) copyDevices(found);
        else pressPattern(frame);
        suspend();
    }
}
