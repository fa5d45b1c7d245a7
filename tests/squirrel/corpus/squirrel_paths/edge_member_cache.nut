
class A { x = 1; y = 2; }
class B { y = 3; x = 4; }
class D extends A { z = 5; }
class M { constructor() {} }
class Op {
  constructor(o = null, k = 1) {
    local old = o.x;
    o.x += k; o.x++; ++o.x; o.x = o.x * 2; o.x -= 1;
    return old + o.x;
  }
}
class Rd { constructor(o = null) { return o.y; } }
local op = Op.constructor, rd = Rd.constructor, r = [];
local a = A(), b = B(), d = D(), t = { x = 0, y = 1 };
r.append(op(a)); r.append(op(a)); r.append(op(b)); r.append(op(a, -1)); r.append(op(d));
r.append(op(t)); r.append(op(a, 0.5));
try { r.append(op(d, "s")); } catch (e) r.append(e);
r.append(rd(a)); r.append(rd(b)); r.append(rd(d)); r.append(rd(a)); r.append(rd(t));
class E { x = 1; }
r.append(op(E()));
try { E.w <- 2; } catch (e) r.append(e);
try { r.append(op(E())); } catch (e) r.append(e);
class F { x = null; }
try { r.append(op(F())); } catch (e) r.append(e);
try { r.append(op(M())); } catch (e) r.append(e);
try { r.append(op(null)); } catch (e) r.append(e);
try { r.append(rd(1)); } catch (e) r.append(e);
print(r.len());
// !0!#%8%&!2%,'(#$%2#-!%&!$#!$#(%##%%$%(#2%&'$%&!2#'!!(#$#)$%(!8!+!,!-!.!!!0!#!$!%!&!'!(!)!8!+!,!-