/*
 * Reads the script values handed to natives as Vec3s and typed options, reporting mismatches
 * through scriptReportError and falling back to a zero vector or the caller's default.
 * NativeOptions keeps the options table, or a null object if it was given something else. Every
 * typed getter runs get, then one of the *Of readers; these share wrongType, so the WrongOption
 * rule decides whether a mismatch is reported.
 */
#include "engine/script/native_args.h"

#include "framework/core/report.h"

namespace {

bool isNumber(SQObjectType type) { return type == OT_INTEGER || type == OT_FLOAT; }

}  // namespace

Vec3 vec3Arg(const char16_t* native, const ScriptObject& value) {
    if (const Vec3* v = vec3Of(value)) return *v;
    scriptReportError(PEL_REPORT_ERROR, u"%ls: not a Vec3", native);
    return Vec3{0.0f, 0.0f, 0.0f};
}

const Vec3* vec3OrNull(const char16_t* native, const ScriptObject& value) {
    if (value.isNull()) return nullptr;
    const Vec3* v = vec3Of(value);
    if (!v) scriptReportError(PEL_REPORT_ERROR, u"%ls: not a Vec3", native);
    return v;
}

Vec3 vec3Or(const char16_t* native, const ScriptObject& value, const Vec3& fallback) {
    const Vec3* v = vec3OrNull(native, value);
    return v ? *v : fallback;
}

NativeOptions::NativeOptions(const char16_t* native, const ScriptObject& table, WrongOption rule)
    : native_(native), table_(table), rule_(rule) {
    // A non-table is replaced by a null object, so every later get finds nothing and each option
    // keeps its default; only the Report rule says so.
    if (table.isNull() || table.object()._type == OT_TABLE) return;
    table_ = ScriptObject();
    if (rule == WrongOption::Report)
        scriptReportError(PEL_REPORT_ERROR, u"%ls: options are not a table", native);
}

ScriptObject NativeOptions::get(const char16_t* name) const { return table_.getSlot(name); }

ScriptObject NativeOptions::get(const ScriptObject& key) const {
    return table_.getObjectByKey(key);
}

void NativeOptions::wrongType(const char16_t* name, const char16_t* expected, bool always) const {
    if (always || rule_ == WrongOption::Report)
        scriptReportError(PEL_REPORT_ERROR, u"%ls: %ls is not %ls", native_, name, expected);
}

int32_t NativeOptions::intOf(const ScriptObject& value, const char16_t* name,
                             int32_t fallback) const {
    if (isNumber(value.object()._type)) return value.toInt();
    // Null means absent and is never reported; only a value of another type reaches wrongType.
    if (!value.isNull()) wrongType(name, u"a number", false);
    return fallback;
}

float NativeOptions::floatOf(const ScriptObject& value, const char16_t* name,
                             float fallback) const {
    if (isNumber(value.object()._type)) return value.toFloat();
    if (!value.isNull()) wrongType(name, u"a number", false);
    return fallback;
}

bool NativeOptions::boolOf(const ScriptObject& value, const char16_t* name, bool fallback) const {
    // A bool's value is kept in the integer member of the object's union.
    if (value.object()._type == OT_BOOL) return value.object()._unVal.nInteger != 0;
    if (!value.isNull()) wrongType(name, u"a bool", false);
    return fallback;
}

const char16_t* NativeOptions::stringOf(const ScriptObject& value, const char16_t* name,
                                        const char16_t* fallback) const {
    if (value.object()._type == OT_STRING) return value.asString();
    if (!value.isNull()) wrongType(name, u"a string", false);
    return fallback;
}

Vec3 NativeOptions::vec3Value(const ScriptObject& value, const char16_t* name,
                              const Vec3& fallback) const {
    if (value.isNull()) return fallback;
    if (const Vec3* v = vec3Of(value)) return *v;
    // always is true here, so a bad Vec3 option is reported even under the Default rule.
    wrongType(name, u"a Vec3", true);
    return fallback;
}
