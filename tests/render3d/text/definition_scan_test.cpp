// Numbers and option words of UTF-16 definition strings. The C library's strtod (correctly
// rounded in glibc) is the oracle for the decimals.
#include "render3d/text/definition_scan.h"

#include "render3d/text/text_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Each char becomes one UTF-16 unit. That matches the text only for ASCII, which is all the
// decimal cases use.
std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Comparing bit patterns rather than values separates -0 from 0 and catches a result that is one
// unit in the last place off.
uint64_t bitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every value the reader gives for the text, read until no number starts.
std::vector<double> readAll(const std::u16string& text) {
    std::vector<double> values;
    // Each l3dReadDouble advances the cursor past the number it read. The loop therefore stops at
    // the first place where l3dStartsNumber sees no number.
    const char16_t* cursor = text.c_str();
    while (l3dStartsNumber(cursor)) values.push_back(l3dReadDouble(cursor));
    return values;
}

TEST(DefinitionScan, DecimalsReadInTurnAndTextWithoutNumbersReadsAsZeros) {
    EXPECT_EQ(readAll(u"5"), std::vector<double>{5.0});
    EXPECT_EQ(readAll(u"0 10 0.5"), (std::vector<double>{0.0, 10.0, 0.5}));
    // A leading ideographic space and a tab both count as blanks. A decimal may start or end with
    // its point, and the word continue ends the reading.
    EXPECT_EQ(readAll(u"\u3000-.25\t+3. 1e3 2E-2 continue"),
              (std::vector<double>{-0.25, 3.0, 1000.0, 0.02}));
    // None of these starts a number. Each reads 0 and leaves the cursor where it was, so blanks
    // before a non-number are not consumed and a line end is not skipped.
    for (const char16_t* text : {u"", u"  ", u"abc", u".", u"-", u"+.e3", u"\n5"}) {
        const char16_t* cursor = text;
        // Only the first unit is printed, narrowed to one char.
        EXPECT_EQ(l3dReadDouble(cursor), 0.0) << std::string(text, text + 1);
        EXPECT_EQ(cursor, text);
    }
    // An exponent without digits is not part of the number.
    const std::u16string text = u"1e+x";
    const char16_t* cursor = text.c_str();
    EXPECT_EQ(l3dReadDouble(cursor), 1.0);
    EXPECT_EQ(std::u16string(cursor), u"e+x");
    // A negative zero keeps its sign bit, which a plain value comparison could not tell from 0.
    EXPECT_TRUE(std::signbit(readAll(u"-0")[0]));
}

// The cases where a rounding that is off by one shows: ties, the boundaries of the subnormal
// range and of the largest double, and digit strings longer than the kept digits.
TEST(DefinitionScan, DecimalsRoundLikeTheCorrectlyRoundedOracle) {
    // Each text is read whole and checked against strtod's bits. The cases cover integers past the
    // 53-bit mantissa, both subnormal boundaries, the largest finite double and just past it,
    // exponents far out of range, and more digits than a double holds.
    std::vector<std::string> cases = {"9007199254740993",
                                      "9007199254740995",
                                      "1e23",
                                      "8.98846567431158e307",
                                      "2.2250738585072011e-308",
                                      "2.2250738585072014e-308",
                                      "4.9406564584124654e-324",
                                      "2.4703282292062327e-324",
                                      "2.4703282292062328e-324",
                                      "1e-400",
                                      "1.7976931348623157e308",
                                      "1.7976931348623158e308",
                                      "1.7976931348623159e308",
                                      "1e309",
                                      "0.1",
                                      "0.0005",
                                      "123456789012345678901234567890e-10",
                                      "1e99999999999999",
                                      "1e-99999999999999"};
    // 2^-1075 (half the smallest subnormal) written out: exactly a tie, and just above it.
    std::string half = "0.";
    // 323 zeros after the point put the first written digit at the 324th decimal place, where
    // 2^-1075 (about 2.47e-324) begins.
    half += std::string(323, '0');
    half +=
        "247032822920623272088284396434110686182529901307162382212792841250337753635104375932649918"
        "180817996189898282347722858865463328355177969898199387398005390939063150356595155702263922"
        "908583924491051844359318028499365361525003193704576782492193656236698636584807570015857692"
        "699037063119282795585513329278343384093519780155312465972635795746227664652728272200563740"
        "064854999770965994704540208281662262378573934507363390079677619305775067401763246736009689"
        "513405355374585166611342237666786041621596804619144672918403005300575308490487653917113865"
        "916462395249126236538818796362393732804238910186723484976682350898633885879256283027559956"
        "575244555072551893136908362547791869486679949683240497058210285131854513962138377228261454"
        "37693412532098591327667236328125";
    cases.push_back(half);
    // The exact tie rounds to even, which is zero. The slightly larger text must round up to the
    // smallest subnormal.
    cases.push_back(half + "000001");
    // 900 ones make a value near 1.1e899, past the largest double, so both readers must give the
    // same infinity.
    cases.push_back(std::string(900, '1'));
    // 850 nines, far more than any kept digits, give a value just below 1e-300.
    cases.push_back("0." + std::string(850, '9') + "e-300");
    for (const std::string& text : cases) {
        const std::u16string wide = widen(text);
        const char16_t* cursor = wide.c_str();
        EXPECT_EQ(bitsOf(l3dReadDouble(cursor)), bitsOf(std::strtod(text.c_str(), nullptr)))
            << text.substr(0, 40);
        // The reader must consume every character, including all digits of the huge exponents.
        EXPECT_EQ(*cursor, u'\0') << text.substr(0, 40);
    }
}

TEST(DefinitionScan, RandomDecimalsMatchTheOracleBitForBit) {
    // A fixed seed draws the same 30000 texts on every run, so a printed failure can be
    // reproduced.
    std::mt19937_64 random(54);
    for (int i = 0; i < 30000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 25);
        // point ranges from 0 to digits. When it equals digits, d never reaches it, no point is
        // written and the mantissa is an integer. Mantissas reach 25 digits, and exponents from
        // -330 to 329 cross both the subnormal end and the overflow end.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        text += 'e' + std::to_string(static_cast<int>(random() % 660) - 330);
        const std::u16string wide = widen(text);
        const char16_t* cursor = wide.c_str();
        // ASSERT stops at the first mismatch, so one offending text is logged instead of
        // thousands.
        ASSERT_EQ(bitsOf(l3dReadDouble(cursor)), bitsOf(std::strtod(text.c_str(), nullptr)))
            << text;
    }
}

TEST(DefinitionScan, IntegersTakeTheirBaseFromThePrefixAndSaturate) {
    // A 0x or 0X prefix reads hex and a leading 0 reads octal. So 09 stops after the 0, and 0x
    // with no hex digit reads 0 and leaves the x. Out-of-range values clamp to INT32_MAX or
    // INT32_MIN while every digit is still consumed. Text with no number reads 0 and leaves the
    // cursor unmoved.
    struct Case {
        const char16_t* text;
        int32_t value;
        const char16_t* rest;
    } cases[] = {
        {u"5 3", 5, u" 3"},
        {u"0x1F", 31, u""},
        {u"0X1fz", 31, u"z"},
        {u"010", 8, u""},
        {u"09", 0, u"9"},
        {u"0x", 0, u"x"},
        {u" -12", -12, u""},
        {u"2147483647", INT32_MAX, u""},
        {u"2147483648", INT32_MAX, u""},
        {u"99999999999999999999 1", INT32_MAX, u" 1"},
        {u"-2147483648", INT32_MIN, u""},
        {u"-0x80000001", INT32_MIN, u""},
        {u"", 0, u""},
        {u"x1", 0, u"x1"},
        {u"-", 0, u"-"},
    };
    for (const Case& c : cases) {
        const char16_t* cursor = c.text;
        // The text's length labels a failure.
        EXPECT_EQ(l3dReadInteger(cursor), c.value) << std::u16string(c.text).size();
        EXPECT_EQ(std::u16string(cursor), c.rest);
    }
}

TEST(DefinitionScan, OptionWordsPassEitherEqualsSignWithTheTokenAfterIt) {
    // The second sign is the full-width equals sign. It is passed over together with the token
    // after it, just like the ASCII one.
    const std::u16string text = u"continue = 1 xz＝yes rotx=2 =3 last";
    const char16_t* cursor = text.c_str();
    std::vector<std::u16string> words;
    // 33 units hold a word of up to 32 characters plus the terminator.
    char16_t buffer[33];
    for (;;) {
        l3dReadOptionWord(cursor, buffer, sizeof buffer / sizeof buffer[0]);
        // An empty word marks the end of the list.
        if (!buffer[0]) break;
        words.push_back(buffer);
    }
    // A leading "=" ends an empty word: the list ends there.
    EXPECT_EQ(words, (std::vector<std::u16string>{u"continue", u"xz", u"rotx"}));
    const std::u16string cut = u"continuation exit";
    cursor = cut.c_str();
    // A capacity of 5 keeps 4 characters and the terminator. The rest of the long word is skipped,
    // so the next read starts at exit.
    char16_t small[5];
    l3dReadOptionWord(cursor, small, 5);
    EXPECT_EQ(std::u16string(small), u"cont");
    l3dReadOptionWord(cursor, small, 5);
    EXPECT_EQ(std::u16string(small), u"exit");
}

}  // namespace
