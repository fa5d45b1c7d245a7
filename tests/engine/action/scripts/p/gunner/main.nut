// A player that defines attacks, a bullet type and motions, and fires.
seen <- {};

function init() {
    seen.attack <- playerDefineAttack({notifyPlayers = [1, -2, 0, 4, 9], eraseScoretips = [3, -2]});
    seen.bare <- playerDefineAttack(null);
    playerSetAttackDefine(seen.attack);
    seen.armed <- playerGetAttackDefine();
    playerSetAttackDefine(777);

    seen.type <- bulletDefineType({geometryName = "shot", count = 3, victimLevel = 4,
                                   notifyPlayers = [1, -5]});
    seen.child <- bulletDefineMotion({type = seen.type, events = [{move = "2"}]});
    seen.outer <- bulletDefineMotion({
        type = seen.type, victimCost = 2, timeout = 50,
        events = [{frame = -4, move = "1", genRand = "100 1",
                   binds = [seen.child, Vec3(0, 0, 1), Vec3(0, 1, 0), 90, null,
                            99999, null, null, 0, null,
                            7]}]
    });
    seen.noType <- bulletDefineMotion({type = 4242});
    seen.canAdd <- bulletCanAdd(seen.outer);
    seen.untargeted <- bulletAdd(seen.outer, {target = 2, pos = Vec3(0, 0, 2)});
    seen.targeted <- bulletAdd(seen.outer, {target = 0, lockonBias = 0.5, playerTrack = true});
}
