
local MIN = -2147483647 - 1, MAX = 2147483647, r = [];
r.append(MIN / -1); r.append(MIN % -1); r.append(MAX / -1); r.append(-7 % 3); r.append(7 % -3);
try { r.append(1 / 0); } catch (e) r.append(e);
try { r.append(MIN % 0); } catch (e) r.append(e);
r.append(1.0 / 0); r.append(-1 / 0.0); r.append(0.0 / 0.0 == 0.0 / 0.0); r.append(5.5 % 0);
r.append(MIN << 1); r.append(1 << 31); r.append(1 << 32); r.append(1 << 33); r.append(1 << -1);
r.append(MIN >> 31); r.append(MIN >> 32); r.append(MIN >>> 31); r.append(-1 >>> 32); r.append(-1 >>> -1);
r.append(MAX + 1); r.append(MIN - 1); r.append(MIN * -1); r.append(MAX * MAX); r.append(-MIN); r.append(~MIN);
local i = MAX; i++; r.append(i); i = MIN; i--; r.append(i); i = MAX; i += 1; r.append(i);
local t = { v = MAX }; t.v++; ++t.v; t.v += MAX; r.append(t.v);
r.append((1.0e38 * 10).tointeger()); r.append((-1.0e38 * 10).tointeger());
r.append((0.0 / 0.0).tointeger()); r.append((2147483648.0).tointeger()); r.append((-2147483649.0).tointeger());
r.append(MIN.tofloat()); r.append(MIN.tochar().len()); r.append((65536).tochar()); r.append((-1).tochar());
r.append("99999999999".tointeger()); r.append("-99999999999".tointeger()); r.append("1e5".tointeger());
r.append("  12abc".tointeger()); r.append("1.5.5".tofloat()); r.append("1e400.0".tofloat());
try { r.append("".tointeger()); } catch (e) r.append(e);
try { r.append("x".tofloat()); } catch (e) r.append(e);
r.append(MIN < 0.5); r.append(MAX > 2147483646.5); r.append(1 == 1.0); r.append(0.0 / 0.0 < 1);
r.append(MIN & -1 | 0 ^ MAX);
try { r.append(true + 1); } catch (e) r.append(e);
try { r.append(1 + null); } catch (e) r.append(e);
try { r.append(1 << 1.5); } catch (e) r.append(e);
try { r.append(-"s"); } catch (e) r.append(e);
try { r.append(~1.5); } catch (e) r.append(e);
try { r.append("a" < 1); } catch (e) r.append(e);
print(r.len());
// !.!!#8$%!%,#&%-%$%#%!'&!(###0!#$%%#$$!!%&#&%'%&!#%)'(#$%#!8!+!,!-!.!!!0!#!$!%!&!'!(!)!8!+!,!-!.!