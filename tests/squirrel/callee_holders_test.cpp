// Every kind of callee called from every place a script can hold it: the result depends on the
// callee and the arguments only, never on whether the callee came from a global name, a local,
// a parameter, a free variable, an array, a table or another call.
#include "tests/squirrel/script_runner.h"

#include "platform/os/utf8.h"
#include "squirrel/sqhost.h"
#include "squirrel/squirrel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A callee `K` defined in the root table, the arguments of its call, and what the call gives,
// as `show` renders it, or the error it raises after "!".
struct CalleeCase {
    // Names the test and, with ".nut" appended, the script given to Run and Compile.
    const char* name;
    // Script text that puts K in the root table; Program writes a ";" after it, so it needs no
    // terminator of its own.
    const char* define;
    // Replaces ARGS in each holder's code; an empty string gives a call with no arguments.
    const char* args;
    // Expected from every holder alike. A leading '!' marks an error, which Expected writes right
    // after the holder name to match the catch branch's name + "!" + e; any other result follows
    // "=", to match the try branch.
    const char* result;
};

// Each result is what show makes of the call's value. Constructors that return 9, or the 7 from
// set, still give the instance, so show prints its s; array(2) gives two nulls, rendered as
// "array" + 2 + the last null; a generator call gives the generator, whose first resume yields
// e.g. "g12"; an instance whose _call gets too few arguments reports that the instance cannot be
// called, not the parameter count.
const CalleeCase kCallees[] = {
    {"closure", "function K(a, b) { return \"f\" + a + b; }", "1, 2", "f12"},
    {"closure_without_parameters", "function K() { return \"f\"; }", "", "f"},
    {"closure_with_default", "function K(a, b = 5) { return \"f\" + a + b; }", "1", "f15"},
    {"closure_with_varargs", "function K(a, ...) { return \"f\" + a + vargc + vargv[1]; }",
     "1, 2, 3", "f123"},
    {"closure_missing_argument", "function K(a, b) { return 0; }", "1",
     "!wrong number of parameters"},
    {"native", "K <- type", "1", "integer"},
    {"native_without_parameters", "K <- getroottable", "", "table"},
    {"native_with_optional_argument", "K <- array", "2", "array2(null : 0x(nil))"},
    {"native_with_all_arguments", "K <- array", "2, \"x\"", "array2x"},
    {"native_missing_argument", "K <- type", "", "!wrong number of parameters"},
    {"native_wrong_type", "K <- array", "\"a\"",
     "!parameter 1 has an invalid type 'string' ; expected: 'integer|float'"},
    {"class_with_constructor",
     "class K { s = \"\"; constructor(a, b) { s = \"c\" + a + b; return 9; } }", "1, 2", "c12"},
    {"class_with_constructor_without_parameters",
     "class K { s = \"\"; constructor() { s = \"c\"; } }", "", "c"},
    {"class_with_constructor_default",
     "class K { s = \"\"; constructor(a, b = 5) { s = \"c\" + a + b; } }", "1", "c15"},
    {"class_with_constructor_varargs",
     "class K { s = \"\"; constructor(a, ...) { s = \"c\" + a + vargc + vargv[1]; } }", "1, 2, 3",
     "c123"},
    {"class_whose_constructor_ends_in_a_call",
     "class K { s = \"\"; constructor(a) { return set(a); } function set(a) { s = \"t\" + a; "
     "return 7; } }",
     "1", "t1"},
    {"class_with_inherited_constructor",
     "class B { s = \"\"; constructor(a) { s = \"b\" + a; } } class K extends B {}", "1", "b1"},
    {"class_with_native_constructor", "class K { s = \"n\"; } K.constructor <- getroottable", "",
     "n"},
    {"class_with_constructor_missing_argument", "class K { constructor(a) {} }", "",
     "!wrong number of parameters"},
    {"class_with_throwing_constructor", "class K { constructor(a) { throw \"no \" + a; } }", "1",
     "!no 1"},
    {"class_without_constructor", "class K { s = \"n\"; }", "", "n"},
    {"class_without_constructor_given_arguments", "class K { s = \"n\"; }", "1, 2", "n"},
    {"instance_with_call",
     "class C { function _call(self, a, b) { return \"i\" + a + b; } } K <- C()", "1, 2", "i12"},
    {"instance_with_call_default",
     "class C { function _call(self, a, b = 5) { return \"i\" + a + b; } } K <- C()", "1", "i15"},
    {"instance_with_call_varargs",
     "class C { function _call(self, ...) { return \"i\" + vargc; } } K <- C()", "1, 2", "i2"},
    {"instance_whose_call_fails", "class C { function _call(self, a) { return 0; } } K <- C()", "",
     "!attempt to call 'instance'"},
    {"instance_without_call", "class C {} K <- C()", "", "!attempt to call 'instance'"},
    {"generator", "function K(a, b) { yield \"g\" + a + b; }", "1, 2", "g12"},
    {"generator_with_default", "function K(a, b = 5) { yield \"g\" + a + b; }", "1", "g15"},
    {"generator_with_varargs", "function K(...) { yield \"g\" + vargc; }", "1, 2", "g2"},
    {"integer", "K <- 3", "", "!attempt to call 'integer'"},
};

// Each holder sets `r` from a call of `K` with ARGS, once for every callee.
struct Holder {
    // Starts each output line, before "=" or "!".
    const char* name;
    // Must declare a local r, because the print that follows it in the same try block reads r;
    // ARGS is the only placeholder replaced.
    const char* code;
};

// The holders differ only in where the callee is when it is called: read from the root table,
// copied to a local, passed as a parameter, captured as a free variable, indexed out of an array
// or a table, returned by another call, or called inside another call's arguments; the _returned
// variants make the call the function's return expression.
const Holder kHolders[] = {
    {"global", "local r = K(ARGS);"},
    {"local", "local h = K; local r = h(ARGS);"},
    {"parameter", "local r = (function(h) { local r = h(ARGS); return r; })(K);"},
    {"parameter_returned", "local r = (function(h) { return h(ARGS); })(K);"},
    {"free_variable",
     "local h = K; local r = (function() : (h) { local r = h(ARGS); return r; })();"},
    {"free_variable_returned", "local h = K; local r = (function() : (h) { return h(ARGS); })();"},
    {"array_element", "local a = [K]; local r = a[0](ARGS);"},
    {"table_slot", "local t = { k = K }; local r = t.k(ARGS);"},
    {"call_result", "local r = (function() { return K; })()(ARGS);"},
    {"nested_in_arguments", "local r = (function(x) { return x; })(K(ARGS));"},
};

// Replaces every occurrence of from with to; the search resumes after the inserted text, so a to
// that itself contains from is not replaced again. For example, replacing "ARGS" with "1, 2" in
// "h(ARGS)" gives "h(1, 2)".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One line per holder: its name, then "=" and the shown result or "!" and the error.
std::string Program(const CalleeCase& c) {
    // show turns any result into one string: an instance into its s field, a generator into the
    // value of its first resume, an array into "array", its length and its last element, a string
    // into itself and anything else into its type name.
    std::string program = std::string(c.define) + R"(;
function show(r) {
  switch (typeof r) {
    case "instance": return r.s;
    case "generator": return resume r;
    case "array": return "array" + r.len() + r[r.len() - 1];
    default: return typeof r == "string" ? r : typeof r;
  }
}
)";
    // Each holder gets its own try, so a callee that throws fails only that holder's line while
    // the holders after it still run.
    for (const Holder& h : kHolders) {
        // The "\\n" reaches the script as the escape \n, so each print ends its own output line.
        program += "try { " + Replace(h.code, "ARGS", c.args) + " print(\"" + h.name +
                   "=\" + show(r) + \"\\n\"); } catch (e) print(\"" + h.name +
                   "!\" + e + \"\\n\");\n";
    }
    return program;
}

// Repeats the one expected result for each holder in kHolders order, the order Program prints them
// in, e.g. "global=f12\nlocal=f12\n..." or, for an error, "global!wrong number of
// parameters\n...".
std::string Expected(const CalleeCase& c) {
    std::string expected;
    for (const Holder& h : kHolders) {
        expected += std::string(h.name) + (c.result[0] == '!' ? "" : "=") + c.result + "\n";
    }
    return expected;
}

// GoogleTest uses this to print the parameter in failure messages, so a failing case shows its
// name instead of the raw bytes of the struct.
void PrintTo(const CalleeCase& c, std::ostream* os) { *os << c.name; }

class CalleeFromEveryHolder : public ::testing::TestWithParam<CalleeCase> {};

TEST_P(CalleeFromEveryHolder, GivesWhatTheCalleeGives) {
    const CalleeCase& c = GetParam();
    const std::string expected = Expected(c);
    const std::string name = std::string(c.name) + ".nut";
    const std::string source = Program(c);
    // The source run must also write nothing to the error output; the stream run below is compared
    // on its output alone.
    const sqtest::RunResult src = sqtest::Run(name, source);
    EXPECT_EQ(src.out, expected) << "from source:\n" << source;
    EXPECT_EQ(src.err, "");
    // Compile gives the script as a compiled closure stream, and Run is handed that stream in
    // place of the source text.
    const sqtest::RunResult bin = sqtest::Run(name, sqtest::Compile(name, source));
    EXPECT_EQ(bin.out, expected) << "from stream";
}

// Names each generated test after its callee case, so callee names must be unique.
INSTANTIATE_TEST_SUITE_P(Callees, CalleeFromEveryHolder, ::testing::ValuesIn(kCallees),
                         [](const auto& info) { return std::string(info.param.name); });

// A class called through the API gives its instance, its constructor run with the arguments.
TEST(CalleeFromApi, ClassGivesItsInstance) {
    // 1024 is the initial stack size of the VM.
    HSQUIRRELVM v = sq_open(1024);
    const std::u16string source = platform::os::utf8ToUtf16(
        "class P { s = \"\"; constructor(a, b = 5) { s = \"c\" + a + b; return 9; } } return P;");
    // Compiling pushes the script's main closure; SQTrue has compile errors reported through the
    // error handler.
    ASSERT_TRUE(SQ_SUCCEEDED(
        sq_compilebuffer(v, source.data(), static_cast<SQInteger>(source.size()), u"p", SQTrue)));
    // The root table becomes the main closure's this.
    sq_pushroottable(v);
    // Calls the main closure with its one argument, this, and keeps the return value: the stack is
    // now the closure, then the class P.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    struct Call {
        int nargs;
        const char16_t* s;
    };
    // nargs counts this as well: 2 passes a = 1, so b defaults to 5 and s is "c15"; 3 passes a = 1
    // and b = 2, giving "c12". The constructor's return of 9 does not replace the instance.
    for (const Call& call : {Call{2, u"c15"}, Call{3, u"c12"}}) {
        // Calls a copy of P so the original stays below it for the next round.
        sq_push(v, -1);
        sq_pushroottable(v);
        for (int i = 1; i < call.nargs; i++) sq_pushinteger(v, i);
        // The call pops the arguments, leaves the copy of P in place and pushes the new instance
        // above it.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, call.nargs, SQTrue, SQFalse))) << call.nargs;
        ASSERT_EQ(sq_gettype(v, -1), OT_INSTANCE);
        // sq_get takes the key from the top, looks it up in the instance at -2 and leaves the
        // value where the key was.
        sq_pushstring(v, u"s", -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        const SQChar* s = nullptr;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
        EXPECT_EQ(std::u16string(s), call.s);
        sq_pop(v, 3);  // the string, the instance and the closure's copy of the class
    }
    // Closing the VM releases the main closure and P still held on its stack.
    sq_close(v);
}

}  // namespace
