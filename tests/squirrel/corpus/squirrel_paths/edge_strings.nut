
local s = "abc\x00def\xffff", r = [];
r.append(s.len()); r.append(s.slice(0)); r.append(s.slice(-1)); r.append(s.slice(0, s.len()));
r.append(s.slice(s.len())); r.append(s.slice(-s.len(), -1)); r.append(s.slice(2, 2));
try { r.append(s.slice(0, s.len() + 1)); } catch (e) r.append(e);
try { r.append(s.slice(3, 2)); } catch (e) r.append(e);
try { r.append(s.slice(-s.len() - 1)); } catch (e) r.append(e);
try { r.append(s.slice(-2147483647 - 1, 2147483647)); } catch (e) r.append(e);
r.append(s.find("")); r.append(s.find("c")); r.append(s.find("d")); r.append(s.find("a", s.len() - 1));
r.append(s.find("a", s.len())); r.append(s.find("a", -1)); r.append(s.find("a", 2147483647));
r.append("\xe9\xC0Mixed".toupper()); r.append("\xe9\xC0Mixed".tolower()); r.append("".toupper());
r.append("" + null + true + false + 1 + 1.5 + -0.0 + 1.0e38 * 10 + "\x00");
r.append(s < "abd"); r.append(s > s.slice(0, 3)); r.append("" == ""); r.append("a\x00b" == "a\x00c");
r.append(s[0]); r.append(s[s.len() - 1]);
try { r.append(s[s.len()]); } catch (e) r.append(e);
try { r.append(s[-1]); } catch (e) r.append(e);
try { s[0] = 1; } catch (e) r.append(e);
try { r.append(s.nothing); } catch (e) r.append(e);
print(r.len() + " " + r.top());
// !(!)%+'&!(#'#,!!(#!#.$!%%0#2%#%&!'%%'(#$%'#&!#$%!#($#%!8!+!,!-!.!!!0!#!$!%!&!'!(!)!8!+!,!-!.!!!0