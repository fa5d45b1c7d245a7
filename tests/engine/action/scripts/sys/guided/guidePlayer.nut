// A target guide: system parameter 2 becomes 1 at its start.
function init() {
    systemSetParameterValue(2, 1);
}
