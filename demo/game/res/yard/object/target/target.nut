// The target: a board on a post that counts the hits of the hero's shots on its receiver and
// leaves the yard after the third, with a scorch on the ground for every hit; a hit and the
// leaving each play their sound of the target's own group.
hits <- 0;
stand <- null;
struck <- null;
scorch <- 0;
sounds <- {hit = 0, leave = 1};

function init() {
    local body = objectLoadGeometry("body");
    stand = objectGetAnimation(body, "default");
    struck = objectGetAnimation(body, "hit");
    objectSetCurrentAnimation(stand);
    objectSetCollDamage(0, {mask = 1});
    scorch = systemCreateDecal("shadow", null);
    objectSetShadow(scorch, {scale = Vec3(1.2, 1.0, 1.2)});
}

function work() {
    while (true) {
        local notifies = objectGetDamageNotifies(0);
        if (notifies != null && notifies.len() > 0) {
            hits += notifies.len();
            if (hits < 3) basePlaySe(objectGetBaseId(), 0, sounds.hit);
            objectSetCurrentAnimation(struck);
            objectRegistDecal(scorch, {pos = Vec3(0.0, 0.0, -0.8), scale = Vec3(0.6, 1.0, 0.6),
                frameEnd = 120, frameDead = 180});
            if (hits >= 3) {
                basePlaySe(objectGetBaseId(), 0, sounds.leave);
                objectRequestExit();
                return;
            }
        }
        suspend();
    }
}
