#pragma once
// Numeric parameters of the system and of the players (life, gauges and the like, defined by
// scripts), with the clamp rule and the conditions that gate damage.
#include <cstdint>
#include <span>
#include <vector>

namespace kel {

// Counts that grow the engine's tables are bounded here.
inline constexpr int32_t kMaxTableCount = 65536;

struct ParameterCondition {
    int32_t index = -1;  // a parameter of the same table; -1 when unset
    float factor = 1.0f;
};

struct ParameterRecord {
    int32_t value = 0;
    int32_t min = 0;
    int32_t max = 0;
    float range = 0.0f;  // max - min, 0.0 when they are equal
    std::vector<ParameterCondition> conditions;
    int32_t conditionLimit = 1;
    int32_t flag = 0;

    // Stores the value, clamped to [min, max] only when the range is not 0.0.
    void setValue(int32_t newValue);
    void define(int32_t newMin, int32_t newMax, int32_t newFlag);
    // A new count recreates the entries as {-1, 1.0}; the limit is the given one, or 1 when
    // the count is 0.
    void setConditions(int32_t count, int32_t limit);
};

// What a player's record starts from.
struct ParameterDefinition {
    int32_t initial = 0;
    int32_t min = 0;
    int32_t max = 0;
    int32_t flag = 0;
};

ParameterRecord recordFromDefinition(const ParameterDefinition& definition);

// The sum over the record's conditions of round(value of parameter k x factor), half away
// from zero; conditions naming no parameter of the table add nothing.
int32_t conditionSum(const ParameterRecord& record, std::span<const ParameterRecord> table);

// Into the 32-bit range: parameter arithmetic never wraps.
int32_t saturate(int64_t value);

// A count a native asked for: negative as 0, above kMaxTableCount reported (naming the native)
// and bounded.
int32_t boundedCount(int32_t count, const char16_t* native);

// Tables only grow: a count not above the current size changes nothing.
template <typename T>
void growTo(std::vector<T>& table, int32_t count) {
    if (count > 0 && static_cast<size_t>(count) > table.size())
        table.resize(static_cast<size_t>(count));
}

// The index when it lies inside a table of that size; otherwise the report naming the native
// and false. Bad indices from scripts are refused this way everywhere in the engine.
bool checkIndex(int32_t index, size_t size, const char16_t* native);

}  // namespace kel
