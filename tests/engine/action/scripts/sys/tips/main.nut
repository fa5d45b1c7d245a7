// Defines score-tip set 0 (two tips per player of the model "tip"), set 1 without steps, and
// one past the table.
function init() {
    systemSetScoretipDefineCount(2);
    local definition = {
        geometryName = "tip", count = 2, notifyPlayers = [1, 5, 0, -2],
        step0 = {span = 10, speed = 0.5, yMin = 1.0, yMax = 3.0}, step1 = {span = 4},
        step2 = {speed = 0.25}
    };
    systemDefineScoretip(0, definition);
    systemDefineScoretip(1, {count = 0});
    systemDefineScoretip(2, definition);
}
