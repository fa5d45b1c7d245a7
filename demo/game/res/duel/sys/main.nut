// The duel's system script. Each player has one parameter, its life, from 100 down to 0. A
// match ends when a life reaches 0 or after its frame limit: system parameter 0, the outcome,
// then says how (1 a life ran out, 2 the time), the fighters stand still and the guides show
// the result for three seconds. What follows depends on the mode the title set in global
// integer parameter 0:
//   0  a player against the brain, then back to the title;
//   1  the attract match of two brains, recorded to the user's data folder, then its replay;
//   2  that replay, then the field engine's yard toured by its own system script;
//   3  the first round of a network session, two people, then the yard as the last round.
modes <- {play = 0, attractRecord = 1, attractReplay = 2, session = 3};
frameLimits <- [3600, 600, 600, 900];
replayFile <- "//<localappdata>/attract.rep";
life <- 0;
outcomes <- {playing = 0, decided = 1, timeUp = 2};
outcome <- 0;
resultFrames <- 180;

function init() {
    playerSetParameterCount(1);
    playerSetParameterDefine(life, 100, 0, 100, 0);
    systemSetParameterCount(1);
    systemSetParameterDefine(outcome, outcomes.playing, outcomes.timeUp, 0);
    systemSetScoretipDefineCount(0);
}

function mode() {
    return globalGetIntegerParameterCount() > 0 ? globalGetIntegerParameterValue(0) : modes.play;
}

function decided() {
    return playerGetParameterValue(0, life) <= 0 || playerGetParameterValue(1, life) <= 0;
}

// The attract match again, as the title started it, its buttons read back from the file it
// was recorded to.
function prepareReplay() {
    globalSetIntegerParameterValue(0, modes.attractReplay);
    globalPrepareNextKelEngine({
        system = "duel/sys/", se = "duel/se/", stage = "duel/stage/arena/",
        players = ["duel/pl/fighter/", "duel/pl/fighter/"],
        controllers = [{device = false, brain = "duel/ai/basic/", brainLevel = 2},
                       {device = false, brain = "duel/ai/basic/", brainLevel = 1}],
        drawTargets = [true, true], inputHistoryReplay = replayFile
    });
}

// The title, its cursor on the duel after a match played there.
function backToTitle() {
    globalPrepareNextBasicEngine({dir = "menu", args = {cursor = mode() == modes.play ? 1 : 0}});
}

// Frames pass until `frames` have or `done` says so; false when a press leaves the attract
// sequence first (it goes back to the title at once, the recording kept).
function pass(frames, done) {
    local watching = mode() == modes.attractRecord || mode() == modes.attractReplay;
    for (local frame = 0; frame < frames && !done(); frame++) {
        if (watching && systemIsInputPressed(0)) return false;
        suspend();
    }
    return true;
}

function never() {
    return false;
}

function next() {
    if (mode() == modes.attractRecord) prepareReplay();
    else if (mode() == modes.attractReplay)
        globalPrepareNextVorEngine({dir = "yard/", args = {attract = true}});
    // The yard sees the session itself and plays it with both players.
    else if (mode() == modes.session)
        globalPrepareNextVorEngine({dir = "yard/", args = {attract = false}});
    else
        backToTitle();
}

function work() {
    // A session's frames count from its first inputs: how many frames each peer ran before
    // they arrived differs, the inputs after them do not.
    while (!globalIsNetSyncReady()) suspend();
    // A spectator is ready from its first frame, which still comes before the first inputs.
    if (globalGetNetSyncId() == -2) suspend();
    local played = pass(frameLimits[mode()] - 1, decided);
    if (played) {
        systemSetParameterValue(outcome, decided() ? outcomes.decided : outcomes.timeUp);
        bgmFadeout(resultFrames * 1000 / 60);
        played = pass(resultFrames, never);
    }
    if (played) next();
    else backToTitle();
    systemRequestExit();
}
