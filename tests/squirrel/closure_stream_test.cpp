// Closure streams: round trips, and refusal of truncated or corrupted streams with the
// reference error texts (and without reading out of bounds, which ASan checks); hand-made
// streams with operands and debug entries that the compiler never writes.
#include "platform/os/utf8.h"
#include "squirrel/sqopcodes.h"
#include "squirrel/squirrel.h"
#include "tests/squirrel/script_runner.h"
#include "tests/support/fixture_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Reader {
    const std::string* data;
    size_t pos = 0;
};

SQInteger ReadBytes(SQUserPointer up, SQUserPointer dst, SQInteger size) {
    auto* r = static_cast<Reader*>(up);
    if (size < 0 || r->data->size() - r->pos < static_cast<size_t>(size)) return -1;
    memcpy(dst, r->data->data() + r->pos, static_cast<size_t>(size));
    r->pos += static_cast<size_t>(size);
    return size;
}

SQInteger AppendBytes(SQUserPointer up, SQUserPointer src, SQInteger size) {
    static_cast<std::string*>(up)->append(static_cast<const char*>(src), static_cast<size_t>(size));
    return size;
}

// Loads `data`; on success writes the closure back into `rewritten`. Returns the error text
// (empty on success).
std::string Load(const std::string& data, std::string* rewritten = nullptr) {
    HSQUIRRELVM v = sq_open(64);
    Reader r{&data};
    std::string error;
    const SQInteger top = sq_gettop(v);
    if (SQ_SUCCEEDED(sq_readclosure(v, ReadBytes, &r))) {
        EXPECT_EQ(sq_gettop(v), top + 1);
        EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);
        if (rewritten) {
            EXPECT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, AppendBytes, rewritten)));
        }
    } else {
        EXPECT_EQ(sq_gettop(v), top);
        sq_getlasterror(v);
        const SQChar* msg = u"?";
        sq_getstring(v, -1, &msg);
        error = platform::os::utf16ToUtf8(msg);
    }
    sq_close(v);
    return error;
}

std::string RefFile(const std::string& name) {
    return sqtest::ReadFile(tessera::test::sharedDir() + "/squirrel-ref/" + name);
}

// Hand-made streams, for what the compiler never writes. Fields go in the order the reader
// takes them; every part has a default, so a case states only what it is about.
std::string U32(uint32_t x) {
    return {static_cast<char>(x), static_cast<char>(x >> 8), static_cast<char>(x >> 16),
            static_cast<char>(x >> 24)};
}

std::string Str(const std::u16string& text) {
    std::string out = U32(OT_STRING) + U32(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) out += {static_cast<char>(c), static_cast<char>(c >> 8)};
    return out;
}

std::string Int(int32_t i) { return U32(OT_INTEGER) + U32(static_cast<uint32_t>(i)); }

std::string Ins(SQOpcode op, unsigned a0 = 0, int32_t a1 = 0, unsigned a2 = 0, unsigned a3 = 0) {
    return U32(static_cast<uint32_t>(a1)) +
           std::string{static_cast<char>(op), static_cast<char>(a0), static_cast<char>(a2),
                       static_cast<char>(a3)};
}

struct StreamProto {
    std::vector<std::string> literals;
    std::vector<std::string> parameters{Str(u"this")};
    std::vector<std::string> outers;  // Outer()
    std::vector<std::string> locals;  // Local()
    std::vector<std::string> code{Ins(_OP_RETURN, 0xFF)};
    std::vector<std::string> functions;  // nested StreamProto::Bytes()
    uint32_t stacksize = 1;
    bool generator = false;

    std::string Bytes() const {
        const std::string part = U32(0x50415254);
        auto count = [](const std::vector<std::string>& v) {
            return U32(static_cast<uint32_t>(v.size()));
        };
        auto join = [](const std::vector<std::string>& v) {
            std::string out;
            for (const std::string& s : v) out += s;
            return out;
        };
        // No line entries and no default parameters.
        return part + Str(u"hand.nut") + Str(u"main") + part + count(literals) + count(parameters) +
               count(outers) + count(locals) + U32(0) + U32(0) + count(code) + count(functions) +
               part + join(literals) + part + join(parameters) + part + join(outers) + part +
               join(locals) + part + part + part + join(code) + part + join(functions) +
               U32(stacksize) + std::string{generator, '\0'};
    }
};

std::string Outer(SQOuterType type, const std::string& source, const std::string& name) {
    return U32(type) + source + name;
}

std::string Local(const std::string& name, uint32_t pos, uint32_t first, uint32_t last) {
    return name + U32(pos) + U32(first) + U32(last);
}

std::string Stream(const StreamProto& main) {
    return "\xFA\xFA" + U32(0x53514952) + U32(sizeof(SQChar)) + main.Bytes() + U32(0x5441494C);
}

const char* const kIoError =
    "io error, read function failure, the origin stream could be corrupted/trucated";
const char* const kCorrupted = "invalid or corrupted closure stream";

TEST(ClosureStream, ReferenceStreamsWriteBackByteForByte) {
    for (const char* name : {"closures.cnut", "errors_caught.nodebug.cnut", "str_escapes.cnut",
                             "class_native.cnut", "generator.nodebug.cnut"}) {
        const std::string data = RefFile(name);
        std::string rewritten;
        ASSERT_EQ(Load(data, &rewritten), "") << name;
        EXPECT_TRUE(rewritten == data) << name;
    }
}

TEST(ClosureStream, EveryTruncationIsRefused) {
    const std::string data = RefFile("tbl_mixed.nodebug.cnut");
    ASSERT_FALSE(data.empty());
    for (size_t len = 0; len < data.size(); len++) {
        const std::string error = Load(data.substr(0, len));
        ASSERT_EQ(error, kIoError) << "truncated at " << len;
    }
}

TEST(ClosureStream, CorruptedHeadersAndTags) {
    const std::string good = sqtest::Compile("t.nut", "local a = 1; print(a);");
    ASSERT_FALSE(good.empty());
    struct Case {
        size_t offset;
        char byte;
        const char* error;
    };
    const Case cases[] = {
        {0, 0x00, "invalid stream"},  // not FA FA
        {2, 'X', kCorrupted},         // 'SQIR' tag
        {6, 0x01, kCorrupted},        // character size 1 (an 8-bit build)
        {10, 'X', kCorrupted},        // first 'PART'
        {static_cast<size_t>(good.size() - 4), 'X', kCorrupted},  // 'TAIL'
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bad[c.offset] = c.byte;
        EXPECT_EQ(Load(bad), c.error) << "offset " << c.offset;
    }
}

// Offset of the instruction section of the main function: the bytes of its first
// instruction are found by searching for a known encoding.
size_t FindInstruction(const std::string& data, const std::string& encoded) {
    const size_t pos = data.find(encoded);
    EXPECT_NE(pos, std::string::npos);
    return pos;
}

TEST(ClosureStream, InstructionsOutsideTheFunctionAreRefused) {
    // `local a = 7;` compiles to LOADINT 1 7 (arg1 = 7, op 0x02, arg0 1, arg2 0, arg3 0).
    const std::string good = sqtest::Compile("t.nut", "local a = 7; return a;");
    ASSERT_FALSE(good.empty());
    ASSERT_EQ(Load(good), "");
    const std::string loadint("\x07\x00\x00\x00\x02\x01\x00\x00", 8);
    const size_t at = FindInstruction(good, loadint);
    struct Case {
        size_t offset;
        unsigned char byte;
        const char* what;
    };
    const Case cases[] = {
        {4, 0x3D, "opcode above the last one"},
        {4, 0xFF, "opcode 0xFF"},
        {5, 0xF0, "target register beyond the stack size"},
        {4, 0x01, "LOAD of a literal that does not exist"},
        {4, 0x18, "jump far outside the function"},
        {4, 0x1B, "free variable that does not exist"},
        {4, 0x30, "closure of a function that does not exist"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bad[at + c.offset] = static_cast<char>(c.byte);
        if (c.byte == 0x01 || c.byte == 0x18 || c.byte == 0x1B || c.byte == 0x30) {
            bad[at] = 0x70;  // arg1 = 112: no such literal, jump target, outer value or function
        }
        EXPECT_EQ(Load(bad), kCorrupted) << c.what;
    }
}

TEST(ClosureStream, ForgedCountsDoNotAllocateOrReadBeyondTheStream) {
    std::string good = sqtest::Compile("t.nut", "return \"abc\";");
    ASSERT_FALSE(good.empty());
    // The source name is the first string: tag at offset 14, length at 18.
    std::string huge = good;
    huge[18] = '\xFF';
    huge[19] = '\xFF';
    huge[20] = '\xFF';
    huge[21] = '\x7F';
    EXPECT_EQ(Load(huge), kIoError);
    std::string negative = good;
    negative[21] = '\x80';
    EXPECT_EQ(Load(negative), kCorrupted);
    std::string badtype = good;
    badtype[14] = 0x20;  // a table tag where an object is expected
    badtype[17] = 0x0A;
    EXPECT_EQ(Load(badtype), kCorrupted);
}

TEST(ClosureStream, CompiledClosureRunsAfterRoundTrip) {
    const std::string src =
        "local t = { a = 1, b = [1, 2.5, \"x\"] };\n"
        "function f(x, y = 3) : (t) { return x + y + t.b.len(); }\n"
        "function g(...) { return vargc; }\n"
        "print(f(1) + \" \" + f(1, 2) + g(3, 4) + \" \" + (-7) + \" \" + 3000000000);\n";
    const std::string cnut = sqtest::Compile("rt.nut", src);
    std::string rewritten;
    ASSERT_EQ(Load(cnut, &rewritten), "");
    EXPECT_TRUE(rewritten == cnut);
    EXPECT_EQ(sqtest::Run("rt.nut", rewritten).out, "7 62 -7 -1294967296");
}

TEST(ClosureStream, OperandRangesThatWrapAreRefused) {
    struct Case {
        const char* what;
        std::string instruction;
        bool loads;
    };
    // A stack of 4 registers; each instruction is followed by a return.
    const Case cases[] = {
        {"LOADNULLS clearing registers 1 to 3", Ins(_OP_LOADNULLS, 1, 3), true},
        {"LOADNULLS one register past the stack", Ins(_OP_LOADNULLS, 1, 4), false},
        {"LOADNULLS whose end wraps to a negative", Ins(_OP_LOADNULLS, 1, INT32_MAX), false},
        {"POSTFOREACH going on to the next instruction", Ins(_OP_POSTFOREACH, 0, 1, 0), true},
        {"POSTFOREACH whose jump wraps to a positive", Ins(_OP_POSTFOREACH, 0, INT32_MIN, 0),
         false},
    };
    for (const Case& c : cases) {
        StreamProto main;
        main.stacksize = 4;
        main.code = {c.instruction, Ins(_OP_RETURN, 0xFF)};
        EXPECT_EQ(Load(Stream(main)), c.loads ? "" : kCorrupted) << c.what;
    }
}

// A main function that asks for the locals of its own frame: getstackinfos(1).
StreamProto ListsItsLocals() {
    StreamProto main;
    main.literals = {Str(u"getstackinfos")};
    main.code = {Ins(_OP_PREPCALLK, 1, 0, 0, 2), Ins(_OP_LOADINT, 3, 1), Ins(_OP_CALL, 1, 1, 2, 2),
                 Ins(_OP_RETURN, 0xFF)};
    main.stacksize = 4;
    return main;
}

TEST(ClosureStream, DebugEntriesThatDoNotFitTheFunctionAreRefused) {
    struct Case {
        const char* what;
        std::string local;
        bool loads;
    };
    // Four instructions (0 to 3), four registers (0 to 3); the call is instruction 2.
    const Case cases[] = {
        {"the last register over the whole function", Local(Str(u"x"), 3, 0, 3), true},
        {"a scope that ends before its first instruction", Local(Str(u"x"), 1, 3, 2), true},
        {"a register past the stack", Local(Str(u"x"), 4, 0, 3), false},
        {"a register far past the stack", Local(Str(u"x"), 0x10000000, 0, 0xFFFFFFFF), false},
        {"an integer for a name", Local(Int(7), 1, 0, 3), false},
        {"a scope that starts after it ends", Local(Str(u"x"), 1, 3, 1), false},
        {"a scope that ends past the last instruction", Local(Str(u"x"), 1, 0, 4), false},
    };
    for (const Case& c : cases) {
        StreamProto main = ListsItsLocals();
        main.locals = {Local(Str(u"this"), 0, 0, 3), c.local};
        const std::string stream = Stream(main);
        if (!c.loads) {
            EXPECT_EQ(Load(stream), kCorrupted) << c.what;
            continue;
        }
        EXPECT_EQ(Load(stream), "") << c.what;
        const sqtest::RunResult r = sqtest::Run("hand.nut", stream);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    }
    for (const bool named : {true, false}) {
        StreamProto inner;
        inner.outers = {Outer(otLOCAL, Int(0), named ? Str(u"x") : Int(5))};
        StreamProto main;
        main.functions = {inner.Bytes()};
        EXPECT_EQ(Load(Stream(main)), named ? "" : kCorrupted) << "outer value named " << named;
    }
}

TEST(ClosureStream, TableSizeHintsAreOnlyHints) {
    // t = {}; t[5] = 7; with the table made for `hint` slots.
    for (const int32_t hint : {-1, 0, 1, 5, (1 << 30) + 1, INT32_MAX}) {
        StreamProto main;
        main.code = {Ins(_OP_NEWTABLE, 1, hint), Ins(_OP_LOADINT, 2, 5), Ins(_OP_LOADINT, 3, 7),
                     Ins(_OP_NEWSLOT, 3, 1, 2, 3), Ins(_OP_RETURN, 0xFF)};
        main.stacksize = 4;
        const sqtest::RunResult r = sqtest::Run("hand.nut", Stream(main));
        EXPECT_EQ(r.status, 0) << "hint " << hint << ": " << r.err;
    }
}

TEST(ClosureStream, LargeTableLiteralsKeepTheirOrder) {
    // A literal's hint sets the table's first size, which decides the order of its slots: a
    // literal with more slots than any fixed cap must still start at its full size (8192 nodes
    // here). Starting at 4096 and growing gives another order (a sum of 410734).
    std::string source = "local t = {";
    for (int i = 0; i < 5000; i++)
        source += "k" + std::to_string(i) + " = " + std::to_string(i) + ", ";
    source +=
        "};\nlocal h = 0;\nforeach (k, v in t) h = (h * 31 + v) & 0xFFFFFF;\nprint(h + \"\\n\");\n";
    sqtest::ExpectRunsFromSourceAndStream({"big_literal", source.c_str(), "2775138\n", ""});
}

TEST(ClosureStream, GeneratorStepCountWrapsLikeIntegers) {
    // foreach (k, v in g()) print(k); where the step counter was left at the largest integer.
    StreamProto g;
    g.code = {Ins(_OP_LOADINT, 1, 5), Ins(_OP_YIELD, 1, 1), Ins(_OP_RETURN, 0xFF)};
    g.stacksize = 2;
    g.generator = true;
    StreamProto main;
    main.literals = {Str(u"print")};
    main.functions = {g.Bytes()};
    main.code = {
        Ins(_OP_CLOSURE, 1, 0),          // 0: g
        Ins(_OP_MOVE, 3, 0),             // 1: this
        Ins(_OP_CALL, 2, 1, 3, 1),       // 2: the generator
        Ins(_OP_LOADINT, 6, INT32_MAX),  // 3: the step counter
        Ins(_OP_FOREACH, 2, 5, 4),       // 4: key 4, value 5; done: to 10
        Ins(_OP_POSTFOREACH, 2, 5, 4),   // 5
        Ins(_OP_PREPCALLK, 7, 0, 0, 8),  // 6: print
        Ins(_OP_MOVE, 9, 4),             // 7: the key
        Ins(_OP_CALL, 7, 7, 8, 2),       // 8
        Ins(_OP_JMP, 0, -6),             // 9: to 4
        Ins(_OP_RETURN, 0xFF),           // 10
    };
    main.stacksize = 10;
    const sqtest::RunResult r = sqtest::Run("hand.nut", Stream(main));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "-2147483648");
}

}  // namespace
