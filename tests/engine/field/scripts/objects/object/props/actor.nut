// The object of the object tests: traces its start and updates with its args, retires itself
// when the test asks, and runs the code the test set as a global on its own object.
code <- "";
exitNow <- false;
function init() { trace("init " + baseGetArgsVar(0)); }
function work() {
    while (true) {
        trace("update " + baseGetArgsVar(0));
        if (exitNow) objectRequestExit();
        suspend();
    }
}
function run() { return compilestring(code).call(this); }
