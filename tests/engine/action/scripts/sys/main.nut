// The system script of most tests: four system parameters and two player parameters.
function init() {
    systemSetParameterCount(4);
    playerSetParameterCount(2);
    playerSetParameterDefine(1, 30, 0, 100, 0);
}
