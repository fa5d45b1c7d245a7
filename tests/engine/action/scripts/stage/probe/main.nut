// A stage script that sets what the stage natives set, and tells which natives it sees through
// system parameters 2 (a common native) and 3 (a ctrl native).
function sees(name) {
    try {
        local native = getroottable()[name];
        return 1;
    } catch (e) {
        return 0;
    }
}

function init() {
    systemSetParameterValue(2, sees("commonGetRandomValue"));
    systemSetParameterValue(3, sees("ctrlSetValue"));
    stageSetPlayerStartRot(0, 360.0);
    stageSetPlayerStartRot(1, -90.0);
    stageSetPlayerStartPos(1, 1.5, 0.0, -0.0005);
    stageSetCollMove(Vec3(-2.0, -1.0, -3.0), Vec3(2.0, 4.0, 3.0));
    stageSetLightColor(0.5, 0.25, 1.0);
    stageSetLightAmbient(0.1, 0.2, 0.3);
    stageSetFogDisable();
    stageSetFogLinear(10.0, 50.0);
    stageSetShadow({texName = "shadow", texRight = 0.5, colAlpha = 0.25});
    stageSetShadow({colAlpha = 0.5});
    stageSetPlayerStartRot(2, 0.0);
}
