// The system script of the object tests: runs the code the test set as a global.
code <- "";
function init() {}
function work() {
    while (true) suspend();
}
function run() { return compilestring(code).call(this); }
