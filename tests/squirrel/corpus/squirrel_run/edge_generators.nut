
class G {
  constructor(n = 2, boom = false) {
    yield n;
    yield;
    if (boom) throw "gen";
    local inner = ::self;
    if (inner) resume inner;
    return n + 1;
  }
}
::self <- null;
local r = [];
local g = G.constructor(5);
r.append(typeof g); r.append(g.getstatus()); r.append(resume g); r.append(resume g);
r.append(resume g); r.append(g.getstatus());
try { resume g; } catch (x) r.append(x);
local h = G.constructor(1, true);
resume h; resume h;
try { resume h; } catch (x) r.append(x);
r.append(h.getstatus());
local k = G.constructor(7);
::self = k;
resume k; resume k;
try { resume k; } catch (x) r.append(x);
try { r.append(clone G.constructor(3)); } catch (x) r.append(x);
try { resume 1; } catch (x) r.append(x);
local w = G.constructor(0).weakref();
r.append(w.ref());
print(r.len());
