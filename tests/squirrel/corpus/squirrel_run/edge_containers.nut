
class Cmp { constructor(a = 0, b = 0) { return a < b ? -1 : (a > b ? 1 : 0); } }
class Bad { constructor(a = 0, b = 0) { return "x"; } }
class Thrower { constructor(a = 0, b = 0) { throw "cmp"; } }
local l = [3, 1, 2], e = [], t = { a = 1 }, r = [];
l.insert(0, 0); l.insert(l.len(), 9);
try { l.insert(l.len() + 1, 0); } catch (x) r.append(x);
try { l.insert(-1, 0); } catch (x) r.append(x);
r.append(l.remove(l.len() - 1));
try { l.remove(l.len()); } catch (x) r.append(x);
try { e.pop(); } catch (x) r.append(x);
try { e.top(); } catch (x) r.append(x);
r.append(l.slice(-1).len()); r.append(l.slice(0, 0).len()); r.append(e.slice(0).len());
l.sort(); l.sort(Cmp.constructor); l.reverse(); e.sort(); e.reverse();
try { l.sort(Bad.constructor); } catch (x) r.append(x);
try { l.sort(Thrower.constructor); } catch (x) r.append(x);
l.extend(l); l.append(l); l.push(null); r.append(l.len());
r.append(l[1.5]); r.append(l[0.0]);
try { r.append(l[-1]); } catch (x) r.append(x);
try { r.append(l["len"]); } catch (x) r.append(x);
try { l[100] = 1; } catch (x) r.append(x);
try { l.k <- 1; } catch (x) r.append(x);
try { delete l[0]; } catch (x) r.append(x);
try { t.rawget("zz"); } catch (x) r.append(x);
try { t.rawset(null, 1); } catch (x) r.append(x);
try { t[null] <- 1; } catch (x) r.append(x);
try { delete t.zz; } catch (x) r.append(x);
try { t.zz = 1; } catch (x) r.append(x);
r.append(t.rawdelete("zz")); r.append(t.rawin("a")); t.rawset(1.5, 2); t[-0.0] <- 3; t[0] <- 4;
t[t] <- t; t[l] <- l; t[Cmp] <- Cmp; r.append(t.len());
try { r.append(t[0.0]); } catch (x) r.append(x);
local c = [clone t, clone l, clone e, clone Cmp()];
try { c.append(clone 1); } catch (x) r.append(x);
try { c.append(clone "s"); } catch (x) r.append(x);
try { c.append(clone null); } catch (x) r.append(x);
try { c.append(clone 1.5); } catch (x) r.append(x);
try { c.append(clone true); } catch (x) r.append(x);
try { c.append(clone Cmp); } catch (x) r.append(x);
try { c.append(clone Cmp.constructor); } catch (x) r.append(x);
t.clear(); l.clear(); r.append(t.len() + l.len());
print(r.len());
