// The system script watching the System's input: each frame "seen" says whether the row
// "row" is pressed.
row <- 1;
seen <- false;

function work() {
    while (true) {
        seen = systemIsInputPressed(row);
        suspend();
    }
}
