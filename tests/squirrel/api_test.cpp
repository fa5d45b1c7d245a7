// The C API's stack discipline and return conventions.
#include "platform/os/utf8.h"
#include "squirrel/squirrel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets a fresh VM from sq_open(8) in SetUp, closed again in TearDown, so values a test
// leaves on the stack never reach the next test.
class Api : public ::testing::Test {
protected:
    void SetUp() override { v = sq_open(8); }
    void TearDown() override { sq_close(v); }

    // Pushes the VM's last error, reads it as text and pops exactly what it pushed, so calling it
    // between stack checks leaves the stack height unchanged.
    std::string LastError() {
        sq_getlasterror(v);
        const SQChar* s = u"";
        sq_getstring(v, -1, &s);
        std::string text = platform::os::utf16ToUtf8(s);
        sq_pop(v, 1);
        return text;
    }
    // Runs `src` with the root table as `this` and leaves its result on the stack.
    void Eval(const std::u16string& src) {
        // The size is passed in UTF-16 units, since that is what std::u16string::size counts.
        // Raising errors is on, so a compile error also reaches any installed compiler error
        // handler. An ASSERT failure here returns from Eval only, not from the test.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(
            v, src.c_str(), static_cast<SQInteger>(src.size()), u"t.nut", SQTrue)));
        sq_pushroottable(v);
        // One parameter (the root table as `this`), with the return value pushed. The stack then
        // holds the closure and the result, and removing the closure leaves a net gain of exactly
        // one value.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
        sq_remove(v, -2);
    }
    // Iterates the object at `idx` with sq_next, as "key:value " pairs; stops at an error.
    std::string Listing(SQInteger idx) {
        // Pushes a null cursor for sq_next; each step replaces the cursor and pushes the key and
        // the value above it.
        std::string out;
        sq_pushnull(v);
        const SQInteger top = sq_gettop(v);
        // `idx - 1` is right only for a negative index: the pushed cursor moves the object one
        // slot further from the top. A failed sq_next ends the loop just as running out of entries
        // does, so an iteration error yields a shorter listing rather than a test failure here.
        while (SQ_SUCCEEDED(sq_next(v, idx - 1))) {
            for (SQInteger i : {-2, -1}) {
                // sq_tostring pushes a string copy of the key (-2) or the value (-1) without
                // touching the pair, so both are popped again right after they are read.
                sq_tostring(v, i);
                out += StringAt(-1) + (i == -2 ? ":" : " ");
                sq_pop(v, 1);
            }
            sq_pop(v, 2);
        }
        // Checks that each step popped everything it pushed; only the cursor remains, which the
        // next line removes.
        EXPECT_EQ(sq_gettop(v), top);
        sq_pop(v, 1);
        return out;
    }
    // Reads the string in place without popping it; a failed read counts as a test failure and
    // gives empty text.
    std::string StringAt(SQInteger idx) {
        const SQChar* s = nullptr;
        EXPECT_TRUE(SQ_SUCCEEDED(sq_getstring(v, idx, &s)));
        return s ? platform::os::utf16ToUtf8(s) : "";
    }

    HSQUIRRELVM v = nullptr;
};

// Pushes six values of different types, then reads them by absolute index (1 is the integer) and
// by negative index (-3 is the string, counted from the top).
TEST_F(Api, PushAndReadValues) {
    sq_pushinteger(v, -5);
    sq_pushfloat(v, 2.5f);
    sq_pushbool(v, SQTrue);
    sq_pushstring(v, u"h\u00e9llo", -1);
    sq_pushnull(v);
    sq_pushuserpointer(v, this);
    EXPECT_EQ(sq_gettop(v), 6);
    SQInteger i = 0;
    SQFloat f = 0;
    SQBool b = SQFalse;
    SQUserPointer p = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 1, &i)));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, 1, &f)));  // integers read as floats
    EXPECT_EQ(f, -5.0f);
    // The float 2.5 read as an integer gives 2: the fraction is dropped.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 2, &i)));
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getbool(v, 3, &b)));
    EXPECT_EQ(b, SQTrue);
    EXPECT_EQ(StringAt(-3), "h\xC3\xA9llo");
    // "héllo" has size 5 because é is a single UTF-16 unit, while its UTF-8 text read back a line
    // earlier has six bytes.
    EXPECT_EQ(sq_getsize(v, -3), 5);
    EXPECT_EQ(sq_gettype(v, -2), OT_NULL);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getuserpointer(v, -1, &p)));
    EXPECT_EQ(p, this);
    // A mismatched read fails; the error names the expected type and shows the offending value as
    // text ('-5').
    EXPECT_TRUE(SQ_FAILED(sq_getbool(v, 1, &b)));
    EXPECT_TRUE(SQ_FAILED(sq_getuserpointer(v, 1, &p)));
    EXPECT_EQ(LastError(), "wrong argument type, expected 'userdata' got '-5'");
    // Removing the null at slot 5 shifts the user pointer down into it, so the top is now the user
    // pointer.
    sq_remove(v, -2);
    EXPECT_EQ(sq_gettop(v), 5);
    EXPECT_EQ(sq_gettype(v, -1), OT_USERPOINTER);
    // Shrinking to 2 keeps only the integer and the float; growing back to 4 fills the new slots
    // with null.
    sq_settop(v, 2);
    EXPECT_EQ(sq_gettop(v), 2);
    sq_settop(v, 4);
    EXPECT_EQ(sq_gettype(v, 4), OT_NULL);
    sq_pop(v, 4);
    EXPECT_EQ(sq_gettop(v), 0);
}

// sq_newslot pops the key and the value and leaves the table, so the height goes from 3 back to 1.
TEST_F(Api, GetPopsTheKeyAndLeavesTheObjectOnFailure) {
    sq_newtable(v);
    sq_pushstring(v, u"k", -1);
    sq_pushinteger(v, 3);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    EXPECT_EQ(sq_gettop(v), 1);
    sq_pushstring(v, u"k", -1);
    // On success sq_get replaces the key with the value; on failure it pops the key and leaves the
    // table, as the next checks show.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    EXPECT_EQ(sq_gettop(v), 2);
    SQInteger i = 0;
    sq_getinteger(v, -1, &i);
    EXPECT_EQ(i, 3);
    sq_pop(v, 1);
    sq_pushstring(v, u"missing", -1);
    EXPECT_TRUE(SQ_FAILED(sq_get(v, -2)));
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(LastError(), "the index 'missing' does not exist");
    // the table's default delegate is found by sq_get
    sq_pushstring(v, u"len", -1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    EXPECT_EQ(sq_gettype(v, -1), OT_NATIVECLOSURE);
}

TEST_F(Api, RawSetOnTablesAndArrays) {
    // The array starts with two null elements, so index 1 exists and can be replaced with "x".
    sq_newarray(v, 2);
    EXPECT_EQ(sq_getsize(v, -1), 2);
    sq_pushinteger(v, 1);
    sq_pushstring(v, u"x", -1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_rawset(v, -3)));
    sq_pushinteger(v, 5);
    sq_pushstring(v, u"y", -1);
    EXPECT_TRUE(SQ_FAILED(sq_rawset(v, -3)));  // arrays only take existing indices
    EXPECT_EQ(LastError(), "the index '5' does not exist");
    // The failed rawset on an array has left its key and value on the stack, so they are popped
    // here.
    sq_pop(v, 2);
    sq_pushinteger(v, 9);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayappend(v, -2)));
    EXPECT_EQ(sq_getsize(v, -1), 3);
    sq_pushinteger(v, 1);
    // sq_rawget swaps the key 1 for the element, "x", which the rawset above stored.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2)));
    EXPECT_EQ(StringAt(-1), "x");
    sq_pop(v, 1);
    sq_newtable(v);
    sq_pushnull(v);
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_rawset(v, -3)));
    EXPECT_EQ(LastError(), "null key");
    // The null-key failure on the table has taken its key and value off, unlike the array case
    // above, leaving just the array and the table.
    EXPECT_EQ(sq_gettop(v), 2);
}

// The order checked is where the five keys land among the table's nodes, not the order they were
// inserted in; anything that changes how keys are placed changes the expected string.
TEST_F(Api, NextIteratesInNodeOrder) {
    sq_newtable(v);
    for (const char16_t* k : {u"a", u"b", u"c", u"d", u"e"}) {
        sq_pushstring(v, k, -1);
        sq_pushinteger(v, 0);
        sq_newslot(v, -3, SQFalse);
    }
    std::string order;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        order += StringAt(-2);
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    EXPECT_EQ(order, "acbed");
    EXPECT_EQ(sq_getsize(v, -1), 5);
}

// For an instance, sq_next asks _nexti for the next key (null first) and _get for the value, as
// foreach does. With n = 3, _nexti yields 0, 1, 2 and then null; _get gives 0, 1, 4.
TEST_F(Api, NextStepsLikeForeach) {
    Eval(
        uR"(class Squares { n = 0; constructor(n) { this.n = n; }
  function _nexti(prev) { local i = prev == null ? 0 : prev + 1; return i < n ? i : null; }
  function _get(i) { return i * i; } }
return Squares(3);)");
    EXPECT_EQ(Listing(-1), "0:0 1:1 2:4 ");
    Eval(u"return \"ab\";");
    // Iterating a string yields each index with its character code: 'a' is 97, 'b' is 98.
    EXPECT_EQ(Listing(-1), "0:97 1:98 ");
    Eval(u"class K { a = 1; function f() {} } return K;");
    // A class lists its members; only the first six characters are compared because f's value is a
    // closure whose text isn't fixed.
    EXPECT_EQ(Listing(-1).substr(0, 6), "a:1 f:");
    // Each Eval leaves its result and Listing pops only its own cursor, so the three results
    // remain.
    EXPECT_EQ(sq_gettop(v), 3);
}

// Each case must fail in sq_next with the error foreach would give. A _nexti that throws "inner"
// still reports the generic "_nexti failed".
TEST_F(Api, NextRefusesWhatForeachRefuses) {
    struct Case {
        const char16_t* src;
        const char* error;
    };
    const Case cases[] = {
        {u"class E {} return E();", "_nexti failed"},
        {u"class B { function _nexti(p) { return \"nokey\"; } } return B();",
         "_nexti returned an invalid idx"},
        {u"class T { function _nexti(p) { throw \"inner\"; } } return T();", "_nexti failed"},
        {u"function g() { yield 1; } return g();", "cannot iterate a generator"},
        {u"return 5;", "cannot iterate integer"},
    };
    for (const Case& c : cases) {
        Eval(c.src);
        sq_pushnull(v);
        EXPECT_TRUE(SQ_FAILED(sq_next(v, -2)));
        EXPECT_EQ(LastError(), c.error);
        // A failing sq_next leaves the object and the cursor in place, and both are popped before
        // the next case.
        EXPECT_EQ(sq_gettop(v), 2);
        sq_pop(v, 2);
    }
}

// Only strings, tables, arrays and user data have a size. Strings count UTF-16 units: two CJK
// characters plus 'x' make 3. Any other type fails with "unexpected type" and the type's name.
TEST_F(Api, SizeOfStringsTablesArraysAndUserDataOnly) {
    struct Case {
        const char16_t* src;
        SQInteger size;
        const char* error;
    };
    const Case cases[] = {
        {u"return \"\u65e5\u672cx\";", 3, ""},  // UTF-16 units
        {u"return { a = 1, b = 2 };", 2, ""},
        {u"return [1, 2, 3, 4];", 4, ""},
        {u"class C {} return C;", -1, "unexpected type class"},
        {u"class C {} return C();", -1, "unexpected type instance"},
        {u"return 7;", -1, "unexpected type integer"},
        {u"return null;", -1, "unexpected type null"},
    };
    for (const Case& c : cases) {
        Eval(c.src);
        EXPECT_EQ(sq_getsize(v, -1), c.size) << platform::os::utf16ToUtf8(c.src);
        if (c.size < 0) {
            EXPECT_EQ(LastError(), c.error);
        }
        sq_pop(v, 1);
    }
    // User data reports the byte count it was created with.
    sq_newuserdata(v, 12);
    EXPECT_EQ(sq_getsize(v, -1), 12);
}

TEST_F(Api, BindEnvTakesClosuresAndObjectEnvironments) {
    struct Case {
        const char16_t* env;
        const char16_t* target;
        const char* result;  // what the bound closure returns, or the error
    };
    const Case cases[] = {
        {u"return { k = \"table\" };", u"return function() { return this.k; };", "table"},
        {u"class C { static k = \"class\"; } return C;", u"return function() { return this.k; };",
         "class"},
        {u"return {};", u"return 3;", "the target is not a closure"},
        {u"return [];", u"return function() {};", "invalid environment"},
    };
    for (const Case& c : cases) {
        Eval(c.env);  // stays on the stack: the binding alone would not keep it alive
        Eval(c.target);
        // A copy of the environment is pushed on top, so the stack is environment, closure,
        // environment, and sq_bindenv addresses the closure at -2.
        sq_push(v, -2);
        // On failure nothing is popped: the three values stay, which is why the failure branch
        // pops 3.
        if (SQ_FAILED(sq_bindenv(v, -2))) {
            EXPECT_EQ(LastError(), c.result);
            EXPECT_EQ(sq_gettop(v), 3);
            sq_pop(v, 3);
            continue;
        }
        ASSERT_EQ(sq_gettop(v), 3);  // the environment popped, the clone pushed
        sq_pushroottable(v);         // the call's own `this` gives way to the bound one
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
        // this.k reads the bound environment: a table slot in one case and a class static in the
        // other. An array is refused as an environment.
        EXPECT_EQ(StringAt(-1), c.result);
        // Pops the result, the bound clone, the original closure and the environment.
        sq_pop(v, 4);
    }
}

TEST_F(Api, DelegatesRefuseCycles) {
    sq_newtable(v);
    sq_newtable(v);
    sq_push(v, -2);
    // sq_setdelegate pops the delegate it was given, so the stack is first, second again.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setdelegate(v, -2)));  // second's delegate = first
    sq_push(v, -1);
    // The first table would delegate to the second, which already delegates to the first; that
    // cycle is refused with the error text the library reports.
    EXPECT_TRUE(SQ_FAILED(sq_setdelegate(v, -3)));  // first's delegate = second: cycle
    EXPECT_EQ(LastError(), "delagate cycle");
    // The failed call left its delegate copy behind, so it is popped here.
    sq_pop(v, 1);
    // The second table's delegate is pushed: the first table.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getdelegate(v, -1)));
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    sq_pushnull(v);
    // A null delegate removes the existing one; the null is popped, leaving the two tables.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_setdelegate(v, -2)));
    EXPECT_EQ(sq_gettop(v), 2);
}

// A native with one free variable: the free variable comes after the arguments.
SQInteger NativeWithFreeVar(HSQUIRRELVM v) {
    // Stack layout on entry: `this` at 1, the two arguments at 2 and 3, the free variable at 4.
    EXPECT_EQ(sq_gettop(v), 4);  // this, 2 arguments, 1 free variable
    SQInteger a = 0, b = 0, fv = 0;
    sq_getinteger(v, 2, &a);
    sq_getinteger(v, 3, &b);
    sq_getinteger(v, 4, &fv);
    // Packs the three numbers into decimal digits: nat(1, 2) with free variable 7 gives 127.
    sq_pushinteger(v, a * 100 + b * 10 + fv);
    return 1;
}

SQInteger NativeThatFails(HSQUIRRELVM v) { return sq_throwerror(v, u"native failed"); }

TEST_F(Api, NativeClosuresAndCalls) {
    sq_pushroottable(v);
    sq_pushstring(v, u"nat", -1);
    sq_pushinteger(v, 7);
    // The closure takes its one free variable, 7, from the top of the stack.
    sq_newclosure(v, NativeWithFreeVar, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pushstring(v, u"fails", -1);
    sq_newclosure(v, NativeThatFails, 0);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pop(v, 1);

    // `a` is looked up in the root table when the script runs, so setting it after compiling but
    // before the call works: 1000 * 4 + 127 = 4127.
    const std::u16string src = u"return nat(1, 2) + 1000 * a;";
    ASSERT_TRUE(SQ_SUCCEEDED(
        sq_compilebuffer(v, src.data(), static_cast<SQInteger>(src.size()), u"t", SQTrue)));
    sq_pushroottable(v);
    sq_pushstring(v, u"a", -1);
    sq_pushinteger(v, 4);
    sq_newslot(v, -3, SQFalse);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
    EXPECT_EQ(sq_gettop(v), 2);  // the closure and its result
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 4127);
    sq_pop(v, 2);

    const std::u16string bad = u"fails();";
    ASSERT_TRUE(SQ_SUCCEEDED(
        sq_compilebuffer(v, bad.data(), static_cast<SQInteger>(bad.size()), u"t", SQTrue)));
    sq_pushroottable(v);
    // The failed call pushes no result even though one was asked for; only the compiled closure
    // remains.
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQTrue, SQTrue)));
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(LastError(), "native failed");
}

// Returns an error without raising any error value.
SQInteger NativeThatFailsSilently(HSQUIRRELVM) { return SQ_ERROR; }

// A native's error is the one it raised or passed on, whatever its type; one that fails
// without raising anything reports "call failed", never an error left from before.
TEST_F(Api, FailingNativesReportTheirOwnError) {
    // The script first throws and catches "earlier" so that a stale error exists. silent() must
    // report "call failed" instead; a thrown null arrives as null and a thrown 5 as 5, whether
    // through call or acall.
    sq_pushroottable(v);
    sq_pushstring(v, u"silent", -1);
    sq_newclosure(v, NativeThatFailsSilently, 0);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pop(v, 1);
    Eval(
        u"local s = \"\";\n"
        u"try { throw \"earlier\"; } catch (e) {}\n"
        u"try { silent(); } catch (e) s += e;\n"
        u"try { (function() { throw null; }).call(this); } catch (e) s += \" \" + typeof e;\n"
        u"try { (function() { throw 5; }).acall([this]); } catch (e) s += \" \" + e;\n"
        u"return s;");
    EXPECT_EQ(StringAt(-1), "call failed null 5");
}

TEST_F(Api, ParamsCheckAndTypeMask) {
    sq_pushroottable(v);
    sq_pushstring(v, u"nat", -1);
    sq_pushinteger(v, 0);
    sq_newclosure(v, NativeWithFreeVar, 1);
    // Exactly three parameters including `this`; the mask allows any `this`, then integer, float
    // or bool, then integer, as the error texts below spell out.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, 3, u".n|b i")));
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    struct Case {
        const char16_t* src;
        const char* error;
    };
    const Case cases[] = {
        {u"nat(1);", "wrong number of parameters"},
        {u"nat(\"x\", 1);",
         "parameter 1 has an invalid type 'string' ; expected: 'integer|float|bool'"},
        {u"nat(1, 1.5);", "parameter 2 has an invalid type 'float' ; expected: 'integer'"},
    };
    for (const Case& c : cases) {
        const std::u16string src = c.src;
        ASSERT_TRUE(SQ_SUCCEEDED(
            sq_compilebuffer(v, src.data(), static_cast<SQInteger>(src.size()), u"t", SQFalse)));
        sq_pushroottable(v);
        // No return value is requested, so only the compiled closure is left to pop.
        EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
        EXPECT_EQ(LastError(), c.error);
        sq_pop(v, 1);
    }
    sq_newclosure(v, NativeWithFreeVar, 0);
    // 'q' is not a mask letter, so the mask is refused with "invalid typemask".
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 1, u"q")));
    EXPECT_EQ(LastError(), "invalid typemask");
}

// Pushes a copy of slot 1, `this`, as its result.
SQInteger NativeReturnsThis(HSQUIRRELVM v) {
    sq_push(v, 1);
    return 1;
}

// Each check a registration or binding sets applies on its own: a type mask without a count, a
// count without a mask, a bound environment without either.
TEST_F(Api, NativeCallChecksFollowTheRegistration) {
    struct Case {
        SQInteger nparamscheck;
        const char16_t* typemask;
        const char16_t* src;
        const char* result;  // the call's result as text, or its error
    };
    const Case cases[] = {
        {0, nullptr, u"return f(1, 2) == this;", "true"},
        {0, u"..s", u"return f(1, \"x\") == this;", "true"},
        {0, u"..s", u"return f(1, 2);",
         "parameter 2 has an invalid type 'integer' ; expected: 'string'"},
        {-2, nullptr, u"return f(1) == this;", "true"},
        {-2, nullptr, u"return f();", "wrong number of parameters"},
        {0, nullptr, u"local t = {}; return f.bindenv(t)() == t;", "true"},
        {-2, nullptr, u"return f.bindenv({})();", "wrong number of parameters"},
        {0, u"t", u"local t = {}; return f.bindenv(t).call(5) == t;", "true"},
        {0, u"t", u"return f.call(5);",
         "parameter 0 has an invalid type 'integer' ; expected: 'table'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::os::utf16ToUtf8(c.src));
        sq_pushroottable(v);
        sq_pushstring(v, u"f", -1);
        sq_newclosure(v, NativeReturnsThis, 0);
        // Registering f again in each case replaces the previous case's f in the root table.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, c.nparamscheck, c.typemask)));
        ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
        sq_pop(v, 1);
        const std::u16string src = c.src;
        ASSERT_TRUE(SQ_SUCCEEDED(
            sq_compilebuffer(v, src.data(), static_cast<SQInteger>(src.size()), u"t", SQFalse)));
        sq_pushroottable(v);
        // On success the stack is closure, result and its string, popped as 3; on failure just the
        // closure, popped as 1.
        if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse))) {
            sq_tostring(v, -1);
            EXPECT_EQ(StringAt(-1), c.result);
            sq_pop(v, 3);
        } else {
            EXPECT_EQ(LastError(), c.result);
            sq_pop(v, 1);
        }
        EXPECT_EQ(sq_gettop(v), 0);
    }
}

SQInteger NativePushesText(HSQUIRRELVM v) {
    sq_pushstring(v, u"pushed", -1);
    return 1;
}
// Returning 0 discards what it pushed; the caller receives null.
SQInteger NativeReturnsNothing(HSQUIRRELVM v) {
    sq_pushstring(v, u"left behind", -1);
    return 0;
}
// Returns its first argument where it lies, below anything pushed: the result is a slot the
// caller filled, not one the native pushed.
SQInteger NativeReturnsFirstArgInPlace(HSQUIRRELVM v) {
    // Drops everything above the first argument; returning 1 makes that argument, at the top, the
    // result.
    sq_settop(v, 2);
    return 1;
}
// Pushes more values than it returns: only the top one is the result.
SQInteger NativePushesThree(HSQUIRRELVM v) {
    sq_pushinteger(v, 1);
    sq_newtable(v);
    sq_pushinteger(v, 3);
    return 1;
}

// User data whose release grows the stack far enough to move it, as a release hook that calls
// back into the VM may. Natives store values over such slots and clear them after the call.
HSQUIRRELVM movingVm = nullptr;
int movingReleases = 0;
SQInteger ReleaseMovesTheStack(SQUserPointer, SQInteger) {
    // Each release reserves twice as many slots as the last (4096, 8192, ...), so every release
    // forces a new growth of the stack.
    sq_reservestack(movingVm, SQInteger{4096} << movingReleases++);
    return 1;
}
// The user data is returned, so the caller holds it and its release runs only when that value is
// overwritten or dropped.
SQInteger NativeMakesMovingData(HSQUIRRELVM v) {
    sq_newuserdata(v, 1);
    sq_setreleasehook(v, -1, ReleaseMovesTheStack);
    return 1;
}
SQInteger NativeKeepsNothing(HSQUIRRELVM) { return 0; }
// Leaves moving user data below its result, among the slots cleared after the call.
SQInteger NativeLeavesMovingData(HSQUIRRELVM v) {
    NativeMakesMovingData(v);
    sq_pushstring(v, u"result", -1);
    return 1;
}
// Its two free variables, at the top, and how many moving user data were released before it ran.
SQInteger NativeWithTwoFreeVars(HSQUIRRELVM v) {
    SQInteger a = 0, b = 0;
    sq_getinteger(v, -2, &a);
    sq_getinteger(v, -1, &b);
    sq_pushinteger(v, movingReleases * 100 + a * 10 + b);
    return 1;
}

// Wherever a native leaves its result, the caller receives it and keeps its own values: called
// from a script, through `call`, and with the result stored into a local that held a value;
// and a release that moves the stack while the call stores its free variables or clears the
// slots it filled loses no value and touches no freed slot.
TEST_F(Api, NativeResultsReachTheCaller) {
    const struct {
        const char16_t* name;
        SQFUNCTION function;
    } natives[] = {
        {u"pushes", NativePushesText},
        {u"nothing", NativeReturnsNothing},
        {u"inplace", NativeReturnsFirstArgInPlace},
        {u"three", NativePushesThree},
        {u"make", NativeMakesMovingData},
        {u"keep", NativeKeepsNothing},
        {u"leaves", NativeLeavesMovingData},
    };
    sq_pushroottable(v);
    for (const auto& n : natives) {
        sq_pushstring(v, n.name, -1);
        sq_newclosure(v, n.function, 0);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    }
    sq_pushstring(v, u"two", -1);
    sq_pushinteger(v, 7);
    sq_pushinteger(v, 8);
    sq_newclosure(v, NativeWithTwoFreeVars, 2);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pop(v, 1);
    // Must be set before the first case that releases moving user data.
    movingVm = v;
    struct Case {
        const char16_t* src;
        const char* result;
    };
    const Case cases[] = {
        {u"return pushes();", "pushed"},
        {u"return pushes.call(this);", "pushed"},
        {u"local r = 5; r = nothing(); return typeof r;", "null"},
        {u"return typeof nothing.call(this);", "null"},
        {u"local t = {a = 1}; local u = inplace(t); return (u == t) + \" \" + t.a;", "true 1"},
        {u"local t = [7]; local u = inplace.call(this, t); return (u == t) + \" \" + t[0];",
         "true 7"},
        {u"local s = \"\"; for (local i = 0; i < 3; i++) s += inplace(\"x\" + i); return s;",
         "x0x1x2"},
        {u"return three() + three.call(this);", "6"},
        // The arguments of keep stay in their registers, where two's free variables then go
        // (sq_newclosure takes them from the top down: 8, then 7).
        {u"keep(0, 0, make(), make()); return two(0, 0);", "287"},
        {u"return leaves.call(this) + leaves.call(this);", "resultresult"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::os::utf16ToUtf8(c.src));
        movingReleases = 0;
        Eval(c.src);
        sq_tostring(v, -1);
        EXPECT_EQ(StringAt(-1), c.result);
        // Pops the result and its string copy from sq_tostring.
        sq_pop(v, 2);
        EXPECT_EQ(sq_gettop(v), 0);
    }
}

TEST_F(Api, HandlesKeepValuesAlive) {
    HSQOBJECT handle;
    sq_pushstring(v, u"kept", -1);
    sq_getstackobj(v, -1, &handle);
    // The added reference keeps the string alive after it is popped, so pushing the handle later
    // gives the same text.
    sq_addref(v, &handle);
    sq_pop(v, 1);
    sq_pushobject(v, handle);
    EXPECT_EQ(StringAt(-1), "kept");
    sq_pop(v, 1);
    // Gives back the single reference taken above; sq_resetobject then leaves the handle as a
    // plain null that holds nothing.
    EXPECT_TRUE(sq_release(v, &handle));
    sq_resetobject(&handle);
    EXPECT_EQ(handle._type, OT_NULL);
}

TEST_F(Api, UserDataAndForeignPointer) {
    int marker = 0;
    // The foreign pointer is stored on the VM and read back unchanged.
    sq_setforeignptr(v, &marker);
    EXPECT_EQ(sq_getforeignptr(v), &marker);
    auto* p = static_cast<void**>(sq_newuserdata(v, sizeof(void*)));
    *p = &marker;
    // The block holds a pointer to marker, and the same address is set as the type tag; both come
    // back through sq_getuserdata.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_settypetag(v, -1, &marker)));
    SQUserPointer data = nullptr, tag = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getuserdata(v, -1, &data, &tag)));
    EXPECT_EQ(*static_cast<void**>(data), &marker);
    EXPECT_EQ(tag, &marker);
    EXPECT_EQ(sq_getsize(v, -1), static_cast<SQInteger>(sizeof(void*)));
}

TEST_F(Api, CompileErrorsReachTheHandlerOnlyWhenAsked) {
    // Static, because a capture-free lambda is needed to convert to the handler function pointer.
    static std::vector<std::string> reports;
    reports.clear();
    sq_setcompilererrorhandler(v, [](HSQUIRRELVM, const SQChar* desc, const SQChar* src,
                                     SQInteger line, SQInteger column) {
        reports.push_back(platform::os::utf16ToUtf8(src) + ":" + std::to_string(line) + ":" +
                          std::to_string(column) + ": " + platform::os::utf16ToUtf8(desc));
    });
    const std::u16string bad = u"local a = 1;\n/* x\n */ local b = @x;";
    // Without raising errors the handler is not called, even though the compile fails.
    EXPECT_TRUE(SQ_FAILED(
        sq_compilebuffer(v, bad.data(), static_cast<SQInteger>(bad.size()), u"s.nut", SQFalse)));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(SQ_FAILED(
        sq_compilebuffer(v, bad.data(), static_cast<SQInteger>(bad.size()), u"s.nut", SQTrue)));
    ASSERT_EQ(reports.size(), 1u);
    // the column keeps counting across the newline inside the block comment
    EXPECT_EQ(reports[0], "s.nut:3:21: string expected");
    EXPECT_EQ(LastError(), "string expected");
    // A failed compile pushes no closure.
    EXPECT_EQ(sq_gettop(v), 0);
}

TEST_F(Api, ArrayFunctionsKeepTheStackBalanced) {
    sq_newarray(v, 0);
    for (SQInteger i = 1; i <= 4; i++) {
        sq_pushinteger(v, i);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayappend(v, -2)));
    }
    sq_pushinteger(v, 9);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayinsert(v, -2, 0)));    // 9 1 2 3 4
    // Removes index 2, the value 2, leaving 9 1 3 4.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayremove(v, -1, 2)));    // 9 1 3 4
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayreverse(v, -1)));      // 4 3 1 9
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arraypop(v, -1, SQTrue)));  // 4 3 1, pushed 9
    SQInteger popped = 0;
    sq_getinteger(v, -1, &popped);
    EXPECT_EQ(popped, 9);
    sq_pop(v, 1);
    // Growing pads with nulls. A negative size and an index past the end both fail with their own
    // errors and leave the array unchanged.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayresize(v, -1, 5)));  // 4 3 1 null null
    EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, -1, -1)));
    EXPECT_EQ(LastError(), "negative size");
    EXPECT_TRUE(SQ_FAILED(sq_arrayremove(v, -1, 7)));
    EXPECT_EQ(LastError(), "index out of range");
    EXPECT_EQ(sq_gettop(v), 1);
    std::string listing;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        SQInteger key = 0, val = -1;
        sq_getinteger(v, -2, &key);
        sq_getinteger(v, -1, &val);
        listing += std::to_string(key) + ":" +
                   (sq_gettype(v, -1) == OT_NULL ? "n" : std::to_string(val)) + " ";
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    EXPECT_EQ(listing, "0:4 1:3 2:1 3:n 4:n ");
    // sq_clone pushes a copy; clearing that copy leaves the original's five elements intact.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_clone(v, -1)));
    EXPECT_EQ(sq_getsize(v, -1), 5);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_clear(v, -1)));
    EXPECT_EQ(sq_getsize(v, -1), 0);
    EXPECT_EQ(sq_getsize(v, -2), 5);  // the clone is a separate array
    EXPECT_EQ(sq_gettop(v), 2);
}

TEST_F(Api, GetAndRawGetReadWeakReferencesAsTheirObject) {
    // The returned array keeps t alive; ::obj is reached only through weak references in t and in
    // the inner array.
    Eval(u"::obj <- { v = 7 }; local t = { w = ::obj.weakref() }; return [t, [::obj.weakref()]];");
    for (bool raw : {false, true}) {
        // Index 1 of the outer array is the inner array; its element 0 is a weak reference that
        // sq_get and sq_rawget both read as the table.
        sq_pushinteger(v, 1);  // the array
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        sq_pushinteger(v, 0);
        ASSERT_TRUE(SQ_SUCCEEDED(raw ? sq_rawget(v, -2) : sq_get(v, -2)));
        EXPECT_EQ(sq_gettype(v, -1), OT_TABLE) << raw;
        sq_pop(v, 2);
        sq_pushinteger(v, 0);  // the table
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        sq_pushstring(v, u"w", -1);
        ASSERT_TRUE(SQ_SUCCEEDED(raw ? sq_rawget(v, -2) : sq_get(v, -2)));
        EXPECT_EQ(sq_gettype(v, -1), OT_TABLE) << raw;
        sq_pop(v, 2);
    }
    // Once the object is gone the slot reads as null but is still there.
    sq_pushroottable(v);
    sq_pushstring(v, u"obj", -1);
    // The root slot was the only strong reference, so deleting it frees the table, and the weak
    // references then read as null.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_deleteslot(v, -2, SQFalse)));
    sq_pop(v, 1);
    sq_pushinteger(v, 0);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushstring(v, u"w", -1);
    // The "w" slot still exists, since rawget succeeds, but its value is null.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2)));
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    sq_pop(v, 3);
}

TEST_F(Api, CallingUserDataWithoutAWorkingCallNamesTheType) {
    sq_pushroottable(v);
    for (const char16_t* name : {u"plain", u"failing", u"working"}) {
        sq_pushstring(v, name, -1);
        sq_newuserdata(v, 4);
        // "plain" gets no delegate; the others get a table with _call as their delegate, pushed by
        // Eval and popped by sq_setdelegate.
        if (name[0] != u'p') {
            Eval(name[0] == u'f' ? u"return { _call = function(self) { throw \"inner\"; } };"
                                 : u"return { _call = function(self, x) { return x * 2; } };");
            ASSERT_TRUE(SQ_SUCCEEDED(sq_setdelegate(v, -2)));
        }
        ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    }
    sq_pop(v, 1);
    Eval(
        u"local r = ::working(21); foreach (f in [::plain, ::failing]) "
        u"try { f(); } catch (e) r += \" \" + e; return r;");
    // working(21) doubles to 42. Both the plain data and the one whose _call throws "inner" report
    // the same "attempt to call 'userdata'".
    EXPECT_EQ(StringAt(-1), "42 attempt to call 'userdata' attempt to call 'userdata'");
    sq_pop(v, 1);
}

TEST_F(Api, DeleteSlotReturnsTheValue) {
    sq_newtable(v);
    sq_pushstring(v, u"k", -1);
    sq_pushstring(v, u"v", -1);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, u"k", -1);
    // With SQTrue the removed value, "v", is pushed.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_deleteslot(v, -2, SQTrue)));
    EXPECT_EQ(StringAt(-1), "v");
    sq_pop(v, 1);
    EXPECT_EQ(sq_getsize(v, -1), 0);
    sq_pushstring(v, u"k", -1);
    EXPECT_TRUE(SQ_FAILED(sq_deleteslot(v, -2, SQFalse)));
    EXPECT_EQ(LastError(), "the index 'k' does not exist");
    sq_pop(v, 1);
    sq_pushstring(v, u"k", -1);
    // sq_rawdeleteslot of a missing key succeeds and pushes null, leaving the table and that null.
    EXPECT_TRUE(SQ_SUCCEEDED(sq_rawdeleteslot(v, -2, SQTrue)));  // missing: pushes null
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    EXPECT_EQ(sq_gettop(v), 2);
}

// Global because the error handler is a plain native and can capture nothing.
std::vector<std::string> g_handled;

SQInteger RecordError(HSQUIRRELVM v) {
    // called with (root table, error value)
    EXPECT_EQ(sq_gettop(v), 2);
    EXPECT_EQ(sq_gettype(v, 1), OT_TABLE);
    const SQChar* msg = u"?";
    sq_getstring(v, 2, &msg);
    g_handled.push_back(platform::os::utf16ToUtf8(msg));
    // Returning 0 gives no result; the recorded texts are compared per case.
    return 0;
}

TEST_F(Api, ErrorHandlerRunsWhenAnErrorLeavesAnInvocationWithoutTrap) {
    sq_newclosure(v, RecordError, 0);
    // sq_seterrorhandler pops the closure, leaving an empty stack.
    sq_seterrorhandler(v);
    EXPECT_EQ(sq_gettop(v), 0);
    struct Case {
        const char16_t* src;
        std::vector<std::string> handled;
        bool fails;
    };
    // The handler runs when an error leaves an invocation without a trap: an uncaught throw, and a
    // throw inside f.call even though the script catches it around the call. A try around the
    // throw itself, or pcall, keeps it from running.
    const Case cases[] = {
        {u"throw \"plain\";", {"plain"}, true},
        {u"try { throw \"caught\"; } catch (e) {}", {}, false},
        {u"function f() { throw \"in pcall\"; } try { f.pcall(this); } catch (e) {}", {}, false},
        {u"function f() { throw \"in call\"; } try { f.call(this); } catch (e) {}",
         {"in call"},
         false},
    };
    for (const Case& c : cases) {
        g_handled.clear();
        const std::u16string src = c.src;
        ASSERT_TRUE(SQ_SUCCEEDED(
            sq_compilebuffer(v, src.data(), static_cast<SQInteger>(src.size()), u"t", SQFalse)));
        sq_pushroottable(v);
        // Raising errors is on, which the handler needs; only the uncaught case makes sq_call
        // fail.
        EXPECT_EQ(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)), c.fails);
        // Pops the compiled closure; no result was requested.
        sq_pop(v, 1);
        EXPECT_EQ(g_handled, c.handled);
        EXPECT_EQ(sq_gettop(v), 0);
    }
}

}  // namespace
