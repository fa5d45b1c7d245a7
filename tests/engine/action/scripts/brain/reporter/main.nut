// A brain that asks for its player's bullet report twice every frame.
reports <- [];

function work() {
    while (true) {
        local first = bulletGetReport(0);
        local second = bulletGetReport(0);
        local same = first.count == second.count;
        for (local i = 0; same && i < first.count * 4; i += 4)
            same = first.data[i].z == second.data[i].z && first.data[i + 3] == second.data[i + 3];
        reports.append({count = first.count, size = first.data.len(), same = same,
                        distance = first.count > 0 ? first.data[3] : -1.0});
        suspend();
    }
}
