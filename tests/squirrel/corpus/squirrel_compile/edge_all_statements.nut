
local a = 1, b = 2.5, s = "s", t = { x = 1, [2] = 3, ["k"] = 4 }, l = [1, 2, 3], n = null;
for (;;) { break; }
for (local i = 0; i < 3; i++) { if (i == 1) continue; try { if (i) break; continue; } catch (e) {} }
while (a < 3) { a++; try { if (a == 2) continue; break; } catch (e) {} }
do { a--; } while (a > 0)
foreach (v in l) a += v;
foreach (k, v in t) { try { throw k; } catch (e) { continue; } }
switch (a) { case 1: a = 2; case 2: break; case "x": default: a = 0; }
switch (s) { default: }
function g(x, y = 2, z = "z") { return x + y + z; }
function h(...) { return vargc > 0 ? vargv[0] : vargc; }
::ns <- {};
function ns::sub::f() {}
function ns::f() {}
local o = function(p) : (a, t) { return p + a + t.x; };
function gen(m) { yield m; yield; return m; }
class Base </ tag = "base", n = -1 /> { x = 1; static s = 2; constructor(v = 0) { x = v; } function m() { return x; } }
class Derived extends Base </ d = 1 /> { </ attr = 1 /> y = 2; </ a2 = 2 /> static z = 3; function m() { return ::Base.m() + y; } }
class t.Inner {}
enum Colors { Red, Green = 5, Blue }
const K = 3;
local d = delegate t : { y = 2 };
local c = clone t, ty = typeof c, gr = gen(1), r1 = resume gr;
local ins = Derived(), q = ins instanceof Base, inn = "x" in t, par = t.parent;
delete t.x; delete t[2]; delete ::Colors;
a += 1; a -= 1; a *= 2; a /= 2; a %= 3; t.x <- 0; t.x += 1; t.x -= 1; t.x *= 2; t.x /= 2; t.x %= 2;
l[0] += 1; ++a; --a; a++; a--; ++t.x; --t.x; t.x++; t.x--; ++l[1]; l[1]--;
a = (a << 31) | (a >> 32) ^ (a >>> -1) & ~a;
a = a < b || a <= b && a > b || a >= b && a == b || a != b;
a = !a ? -b : b;
::glob <- K + Colors.Blue + Colors.Red;
this.th <- 1;
return g(1) + h(1, 2) + o(1);
