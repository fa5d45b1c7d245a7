
class Deep {
  constructor(n = 0, v = null) {
    try {
      if (n > 0) return Deep.constructor(n - 1, v);
      throw v;
    } catch (e) {
      if (n % 2) throw e;
      return e;
    }
  }
}
class C {}
local values = [null, true, 0, -1.5, "s", { a = 1 }, [1], C(), C, Deep.constructor,
  Deep.constructor.weakref()];
local r = [];
r.append(typeof Deep.constructor(0, 1));
try { throw values[0]; } catch (e) r.append(e);
try { throw values[1]; } catch (e) r.append(e);
try { throw values[2]; } catch (e) r.append(e);
try { throw values[3]; } catch (e) r.append(e);
try { throw values[4]; } catch (e) r.append(e);
try { throw values[5]; } catch (e) r.append(e);
try { throw values[6]; } catch (e) r.append(e);
try { throw values[7]; } catch (e) r.append(e);
try { throw values[8]; } catch (e) r.append(e);
try { throw values[9]; } catch (e) r.append(e);
try { throw values[10]; } catch (e) r.append(e);
try { try { throw "inner"; } catch (e) { throw e + "!"; } } catch (e) r.append(e);
try { try { null.x; } catch (e) { r.append(e); } values.nope; } catch (e) r.append(e);
try { Deep.constructor(300, "deep"); } catch (e) r.append(e);
try { r.append(Deep.constructor(301, "deep")); } catch (e) r.append(e);
try { ::missing_global(); } catch (e) r.append(e);
try { C(1, 2, 3); } catch (e) r.append(e);
try { Deep.constructor(1, 2, 3); } catch (e) r.append(e);
try { getroottable().print.bindenv(1); } catch (e) r.append(e);
try { assert(false); } catch (e) r.append(e);
print(r.len());
// !8!+#+$#$%-#!%.%(#&%0'$%&!&##!%&!(#%$%$%'#!%(%$%&!8!+!,!-!.!!!0!#!$!%!&!'!(!)!8!+!,!-!.!!!0!#!$!