// Call records are reused by the next call at the same depth: each script leaves a record in a
// state a plain frame must not inherit (deep recursion, an open trap of a yielded generator,
// variable arguments, tail calls counted for the debug hook, the entry frame of a native's
// call back into scripts, a suspended thread), then runs frames at those depths again; the
// stack, growing under deep recursion, moves every frame's registers. Each script runs from
// source and from a compiled stream.
#include "tests/squirrel/script_runner.h"

#include <gtest/gtest.h>

namespace {

using sqtest::ScriptCase;

// Each entry holds a name, a script, the exact output it must print and an error text that is
// empty in every case here. Outputs are traced by hand: grow(3000) adds n plus the length of "f" +
// n for n from 3000 down to 1, that is 4501500 + (9×2 + 90×3 + 900×4 + 2001×5 = 13893) = 4515393;
// tail(7, 8) passes its vargc 2 to plain, giving 20; outer(5, 6, 7) gives sum(1, 2) = 3, its own
// vargv[0] 5, count() 0 and its own vargc 3.
const ScriptCase kCallStackScripts[] = {
    {"frames_after_deep_recursion_report_themselves",
     R"(function deep(n) { if (n == 0) return getstackinfos(1).func + getstackinfos(2).func; local r = deep(n - 1); return r; }
function shallow() { return getstackinfos(1).func + "," + getstackinfos(2).func + "," + (getstackinfos(3) == null); }
local d = deep(20000);
print(d + " " + shallow() + " " + (getstackinfos(2) == null));)",
     "deepdeep shallow,main,true true", ""},
    {"frame_after_a_generator_yielded_inside_try_keeps_the_callers_traps",
     R"(function gen() { try { yield 1; yield 2; } catch (e) { yield "g" + e; } }
function plain() { return "p"; }
local g = gen(), s = "";
s += resume g;
try { s += plain(); throw "y"; } catch (e) s += e;
s += resume g;
try { s += plain(); throw "z"; } catch (e) s += e;
print(s);)",
     "1py2pz", ""},
    {"errors_in_reused_frames_reach_the_right_handler",
     R"(function ret_in_try(v) { try { return v; } catch (e) { return "lost"; } }
function thrower(v) { throw v; }
function pair() { local a = ret_in_try("r"); return a + thrower("x"); }
local s = "";
try { try { pair(); } catch (e) { s += "inner " + e; } } catch (e) { s += "outer " + e; }
try { s += " " + ret_in_try("a") + ret_in_try("b"); thrower("y"); } catch (e) s += " caught " + e;
print(s);)",
     "inner x ab caught y", ""},
    {"variable_arguments_belong_to_their_own_frame",
     R"(function count(...) { return vargc; }
function sum(...) { local s = 0; for (local i = 0; i < vargc; i++) s += vargv[i]; return s; }
function plain(n) { return n * 10; }
function nv() { return vargc; }
function tail(...) { return plain(vargc); }
function outer(...) { local inner = sum(1, 2); return inner + "," + vargv[0] + "," + count() + "," + vargc; }
function vthrow(...) { throw vargc; }
local s = count(1, 2, 3) + " " + nv() + " " + count() + " " + tail(7, 8) + " " + outer(5, 6, 7) + " ";
try { vthrow(1, 2, 3, 4); } catch (e) s += e + " ";
s += sum(4, 5) + " " + outer(9);
print(s);)",
     "3 0 0 20 3,5,0,3 4 9 3,9,0,1", ""},
    {"tail_call_from_a_plain_frame_keeps_the_callers_variable_arguments",
     R"(function count(...) { return vargc * 100 + vargv[0]; }
function plain(x) { return count(x, 2); }
function outer(...) { local r = plain(vargv[1]); return r + "," + vargv[0] + "," + vargv[2] + "," + vargc; }
print(outer("a", 7, "c") + " " + outer(5, 6, 7, 8));)",
     "207,a,c,3 206,5,7,4", ""},
    {"debug_hook_counts_returns_of_tail_calls_and_then_of_plain_calls",
     R"(function tailrec(n) { if (n == 0) return "t"; return tailrec(n - 1); }
function plain() { return "p"; }
::log <- "";
setdebughook(function(t, src, line, name) { if (name != null && t != 'l') ::log += t.tochar() + name + " "; });
tailrec(2);
plain();
setdebughook(null);
print(::log);)",
     "ctailrec ctailrec ctailrec rtailrec rtailrec rtailrec cplain rplain ", ""},
    {"frames_after_a_native_called_back_into_scripts_return_to_their_caller",
     R"(function cmp(a, b) { return a > b ? 1 : (a < b ? -1 : 0); }
function sorted() { local a = [3, 1, 2]; a.sort(cmp); return a[0] + "" + a[1] + a[2]; }
function chain(n) { if (n == 0) return "end"; local r = chain(n - 1); return n + r; }
print(sorted() + " " + chain(4));)",
     "123 4321end", ""},
    {"generator_resumed_at_changing_depths",
     R"(function gen() { for (local i = 0; i < 3; i++) yield i; }
function at(d, g) { if (d == 0) return resume g; local r = at(d - 1, g); return r; }
function plain(d) { if (d == 0) return getstackinfos(1).func; local r = plain(d - 1); return r; }
local g = gen();
print(at(3, g) + plain(4) + at(0, g) + plain(1) + at(5, g) + " " + plain(6));)",
     "0plain1plain2 plain", ""},
    {"thread_suspends_and_wakes_up_after_deep_calls",
     R"(function deep(n) { if (n == 0) return 0; local r = deep(n - 1); return r + 1; }
local th = newthread(function(a) {
  local d = deep(500);
  local v = suspend(a + d);
  return v + getstackinfos(1).func + deep(3);
});
local first = th.call("s");
local st = th.getstatus();
local second = th.wakeup("w");
print(first + " " + st + " " + second + " " + th.getstatus());)",
     "s500 suspended wunknown3 idle", ""},
    {"locals_and_temporaries_survive_the_stack_growing_under_them",
     R"(function grow(n) {
  local label = "f" + n, box = {n = n};
  if (n == 0) return 0;
  return label.len() + grow(n - 1) + box.n;
}
print(grow(3000));)",
     "4515393", ""},
    {"returned_frame_keeps_no_reference_to_its_closure",
     R"(local f = function() { return 1; };
f();
local w = f.weakref();
f = null;
print(w.ref() == null);)",
     "true", ""},
};

// A fixture with no members: each case carries its whole script and all its expectations, so the
// fixture keeps no state from one case to the next.
class CallStackScripts : public ::testing::TestWithParam<ScriptCase> {};

// All checking is done by the shared helper, so a failure is told apart only by the generated test
// name, which is the case's name.
TEST_P(CallStackScripts, SourceAndStreamGiveTheExpectedOutput) {
    sqtest::ExpectRunsFromSourceAndStream(GetParam());
}

// ValuesIn makes one test per array entry, and the lambda names each test after its case, so every
// case name must be unique and made only of letters, digits and underscores, or GoogleTest refuses
// the instantiation.
INSTANTIATE_TEST_SUITE_P(Squirrel, CallStackScripts, ::testing::ValuesIn(kCallStackScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
