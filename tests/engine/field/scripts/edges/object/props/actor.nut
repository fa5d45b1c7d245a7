// An actor of the range-end scenarios: shows the body (or the lift, as its collision part) its
// creator names in args, and at its next update runs the code the test set as a global.
code <- "";
function init() {
    if (baseGetArgsVar(0) == "lift") {
        objectLoadCollMap("lift");
        objectSetCollMapEnable(true);
    } else {
        objectSetCurrentAnimation(objectGetAnimationDefault(objectLoadGeometry("body")));
    }
}
function work() {
    while (true) {
        if (code != "") {
            local order = compilestring(code);
            code = "";
            order.call(this);
        }
        suspend();
    }
}
