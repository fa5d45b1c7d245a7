// A brain that reads what the ctrl natives give at its start, including a slot and an index
// outside their tables.
seen <- null;

function init() {
    local pos = playerGetPos(1);
    local stage = stageGetCollMove();
    seen = {
        level = brainGetLevel(), id = brainGetPlayerId(), name = playerGetName(1),
        posZ = pos.z, rot = playerGetRot(0), radius = playerGetCollMove(0).radius,
        targetZ = playerGetDamageTarget(1).z, param = playerGetParameterValue(1, 1),
        stageMaxX = stage.maxX, stageMinY = stage.minY,
        badSlot = playerGetPos(2), badParam = playerGetParameterValue(0, 2)
    };
}
