/*
 * Implements the parameter rules. define fixes min, max and range, then re-clamps the current
 * value through setValue, so a record built by recordFromDefinition starts already clamped.
 * conditionSum reads other records of the same table. boundedCount and checkIndex guard counts and
 * indices that come from scripts.
 */
#include "engine/action/setup/parameters.h"

#include <cstdint>

#include "engine/script/script_object.h"
#include "engine/simulation/fixed_point.h"
#include "framework/core/report.h"

namespace kel {

int32_t saturate(int64_t value) {
    if (value < INT32_MIN) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);
}

void ParameterRecord::setValue(int32_t newValue) {
    // A zero range means min equals max, and the value is then stored unclamped. With min 0 and
    // max 100, the value 150 is stored as 100.
    if (range != 0.0f) {
        if (newValue < min) {
            newValue = min;
        } else if (newValue > max) {
            newValue = max;
        }
    }
    value = newValue;
}

void ParameterRecord::define(int32_t newMin, int32_t newMax, int32_t newFlag) {
    min = newMin;
    max = newMax;
    range = newMin == newMax ? 0.0f : static_cast<float>(newMax) - static_cast<float>(newMin);
    // Re-clamps the value already held to the new bounds, which is why recordFromDefinition sets
    // the value before calling define.
    setValue(value);
    flag = newFlag;
}

void ParameterRecord::setConditions(int32_t count, int32_t limit) {
    if (count < 0) count = 0;
    if (static_cast<size_t>(count) != conditions.size())
        conditions.assign(static_cast<size_t>(count), ParameterCondition{});
    conditionLimit = count == 0 ? 1 : limit;
}

ParameterRecord recordFromDefinition(const ParameterDefinition& definition) {
    ParameterRecord record;
    record.value = definition.initial;
    record.define(definition.min, definition.max, definition.flag);
    return record;
}

int32_t conditionSum(const ParameterRecord& record, std::span<const ParameterRecord> table) {
    int64_t sum = 0;
    for (const ParameterCondition& condition : record.conditions) {
        if (condition.index < 0 || static_cast<size_t>(condition.index) >= table.size()) continue;
        // Each term is rounded on its own and summed in 64 bits. Values 3 and 5 with factor 0.5
        // give round(1.5) + round(2.5) = 2 + 3 = 5. saturate then keeps the total within int32.
        const float term = static_cast<float>(table[static_cast<size_t>(condition.index)].value) *
                           condition.factor;
        sum += roundToInt32(term);
    }
    return saturate(sum);
}

int32_t boundedCount(int32_t count, const char16_t* native) {
    if (count < 0) return 0;
    if (count > kMaxTableCount) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: count out of range(%d)", native, count);
        return kMaxTableCount;
    }
    return count;
}

bool checkIndex(int32_t index, size_t size, const char16_t* native) {
    if (index >= 0 && static_cast<size_t>(index) < size) return true;
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: index out of range(%d)", native, index);
    return false;
}

}  // namespace kel
