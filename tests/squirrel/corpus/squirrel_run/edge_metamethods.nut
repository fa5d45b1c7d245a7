
class Impl {
  constructor(o = null, p = null) {
    ::log.append(typeof this + typeof o);
    if (o == "throw") throw "from meta";
    return ::ret;
  }
}
::log <- [];
::ret <- 1;
local m = Impl.constructor;
class V </ tag = "v" /> {
  x = 1;
  static S = 2;
  _add = m; _sub = m; _mul = m; _div = m; _modulo = m; _unm = m; _typeof = m; _tostring = m;
  _cmp = m; _get = m; _set = m; _newslot = m; _delslot = m; _cloned = m;
  constructor(...) { x = vargc; }
}
class W extends V { y = 2; _inherited = m; _newmember = m; }
local a = V(), b = W(1, 2), r = [];
try { r.append(a + b); } catch (x) r.append(x);
try { r.append(a - 1); } catch (x) r.append(x);
try { r.append(a * 1.5); } catch (x) r.append(x);
try { r.append(a / a); } catch (x) r.append(x);
try { r.append(a % "s"); } catch (x) r.append(x);
try { r.append(-a); } catch (x) r.append(x);
try { r.append(typeof a); } catch (x) r.append(x);
try { r.append(a.tostring()); } catch (x) r.append(x);
try { r.append("" + a); } catch (x) r.append(x);
try { r.append(a < b); } catch (x) r.append(x);
try { r.append(a >= b); } catch (x) r.append(x);
try { r.append(a.missing); } catch (x) r.append(x);
try { a.missing = 3; } catch (x) r.append(x);
try { a.missing2 <- 4; } catch (x) r.append(x);
try { delete a.missing3; } catch (x) r.append(x);
try { r.append(clone a); } catch (x) r.append(x);
try { ::ret = "str"; } catch (x) r.append(x);
try { r.append(a < b ? 1 : 0); } catch (x) r.append(x);
try { r.append(typeof a); } catch (x) r.append(x);
try { r.append("" + a); } catch (x) r.append(x);
try { ::ret = null; } catch (x) r.append(x);
try { r.append(a < b); } catch (x) r.append(x);
try { r.append(a + "throw"); } catch (x) r.append(x);
try { r.append(a["throw"]); } catch (x) r.append(x);
try { V.z <- 1; } catch (x) r.append(x);
try { V.x = 5; } catch (x) r.append(x);
try { r.append(b instanceof V); } catch (x) r.append(x);
try { r.append(a instanceof W); } catch (x) r.append(x);
try { r.append(b.getclass() == W); } catch (x) r.append(x);
try { r.append(V.getattributes(null).tag); } catch (x) r.append(x);
try { r.append(V.getattributes("x")); } catch (x) r.append(x);
try { V.setattributes("x", 9); } catch (x) r.append(x);
try { r.append(V.S); } catch (x) r.append(x);
try { r.append(W.S); } catch (x) r.append(x);
try { r.append(V.rawin("x")); } catch (x) r.append(x);
try { r.append(a.rawin("x")); } catch (x) r.append(x);
try { r.append(V.getattributes("nope")); } catch (x) r.append(x);
try { r.append(1 instanceof 2); } catch (x) r.append(x);
try { r.append(m.bindenv(a)(1)); } catch (x) r.append(x);
try { r.append(m.getinfos().parameters.len()); } catch (x) r.append(x);
print(r.len() + " " + ::log.len());
