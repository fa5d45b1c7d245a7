// The yard's second system script has nothing to do after the world's frame.
function work() {
    while (true) suspend();
}
