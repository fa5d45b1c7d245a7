// The system script of the range-end scenarios: runs the code the test sets as a global.
code <- "";
function init() {}
function work() {
    while (true) suspend();
}
function run() { return compilestring(code).call(this); }
