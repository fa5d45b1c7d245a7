// array.sort with a script comparator: how its results are read, the order it leaves and
// where a defective comparator ends the sort. Each case is run from source and from a stream.
#include "tests/squirrel/script_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ComparatorCase {
    const char* name;
    const char* array;       // an array literal
    const char* comparator;  // a function literal
    const char* out;         // the sorted elements and the comparator calls, or the error
};

const ComparatorCase kComparatorCases[] = {
    {"ordering_numbers", "[3, 1, 2, 0]", "function(x, y) { return x - y; }", "0 1 2 3 calls=11"},
    {"float_results_truncate_toward_zero", "[1.5, 1.0, 2.25, 1.75, 0.5, 2.0, 1.25]",
     "function(x, y) { return x - y; }", "1 0.5 1.75 2 1.25 2.25 1.5 calls=21"},
    {"half_differences_are_all_equal", "[3, 1, 2]", "function(x, y) { return (x - y) * 0.5; }",
     "1 2 3 calls=5"},
    // Equal elements all go left of the pivot, which moves to the end of its range.
    {"constant_zero_rotates", "[3, 1, 2, 0]", "function(x, y) { return 0; }", "1 2 0 3 calls=9"},
    {"constant_negative_rotates", "[3, 1, 2, 0]", "function(x, y) { return -1; }",
     "1 2 0 3 calls=9"},
    {"constant_greater_is_a_defect", "[3, 1, 2]", "function(x, y) { return 1; }",
     "Invalid qsort, probably compare function defect calls=4"},
    {"bool_result_is_a_defect", "[3, 1, 2, 0]", "function(x, y) { return x > y; }",
     "Invalid qsort, probably compare function defect calls=5"},
    {"string_result_is_a_defect", "[3, 1, 2]", "function(x, y) { return \"less\"; }",
     "Invalid qsort, probably compare function defect calls=4"},
    {"null_result_is_a_defect", "[3, 1, 2]", "function(x, y) { return null; }",
     "Invalid qsort, probably compare function defect calls=4"},
    {"array_result_is_a_defect", "[3, 1, 2]", "function(x, y) { return [x - y]; }",
     "Invalid qsort, probably compare function defect calls=4"},
    // A non-number keeps the last number of its range: here the -1 of the first comparison.
    {"non_number_after_a_number_repeats_it", "[2, 1, 3]",
     "function(x, y) { return x < y ? -1 : null; }", "1 3 2 calls=5"},
    // Only zero equals itself: in the range [1, 2] the downward scan passes the pivot, stops
    // on the 0 before the range and swaps it with the pivot.
    {"scan_passes_the_range_start", "[0, 3, 5]",
     "function(x, y) { return x == 0 && y == 0 ? 0 : x < y ? -1 : 1; }", "3 0 5 calls=11"},
    {"error_text_is_passed_on", "[3, 1, 2]", "function(x, y) { throw \"no order\"; }",
     "no order calls=1"},
    {"other_errors_become_compare_func_failed", "[3, 1, 2]", "function(x, y) { throw null; }",
     "compare func failed calls=1"},
};

class SortComparator : public ::testing::TestWithParam<ComparatorCase> {};

TEST_P(SortComparator, SortsOrFailsAsTheQuicksortDoes) {
    const ComparatorCase& c = GetParam();
    const std::string source =
        std::string("::calls <- 0; local f = ") + c.comparator + ";\nlocal a = " + c.array +
        ";\ntry {\n  a.sort(function(x, y) : (f) { ::calls++; return f(x, y); });\n"
        "  local s = \"\"; foreach (v in a) s += v + \" \"; print(s);\n"
        "} catch (e) print(e + \" \");\nprint(\"calls=\" + ::calls);";
    sqtest::ExpectRunsFromSourceAndStream({c.name, source.c_str(), c.out, ""});
}

INSTANTIATE_TEST_SUITE_P(Squirrel, SortComparator, ::testing::ValuesIn(kComparatorCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
