#pragma once
// Typed reads of what scripts hand to natives beyond the trampolines' own conversions: Vec3
// arguments and option tables with their defaults. A value of the wrong type is a level-0
// report naming the native ("<native>: not a Vec3", "<native>: pos is not a Vec3"), which ends
// the game; when the exit hook returns, the read yields (0, 0, 0) or the default.
//
// An option that is absent, or null, keeps its default, and so does every option of a null
// table. Numbers convert both ways (a float read as an integer is truncated).
#include <cstdint>

#include "engine/script/script_object.h"
#include "engine/script/vec3.h"

// The components of a Vec3 argument; any other value (null too) is reported.
Vec3 vec3Arg(const char16_t* native, const ScriptObject& value);
// The components of a Vec3 value, null for a null value; another value is reported (null).
const Vec3* vec3OrNull(const char16_t* native, const ScriptObject& value);
// A Vec3 value, or the fallback for null; another value is reported (the fallback).
Vec3 vec3Or(const char16_t* native, const ScriptObject& value, const Vec3& fallback);

// What an option of the wrong type gives.
enum class WrongOption : uint8_t {
    Report,   // the level-0 report, then the default
    Default,  // the default, without a report; a Vec3 option is still reported
};

// The options table a native was given, read by name or by a kept key handle. Under the
// Report rule a value that is neither a table nor null is reported too (and read as null).
class NativeOptions {
public:
    NativeOptions(const char16_t* native, const ScriptObject& table,
                  WrongOption rule = WrongOption::Report);

    const ScriptObject& table() const { return table_; }
    // The option's value: null when the table is null or the key absent.
    ScriptObject get(const char16_t* name) const;
    ScriptObject get(const ScriptObject& key) const;
    // Whether the option is given (present and not null).
    template <typename Key>
    bool has(const Key& key) const {
        return !get(key).isNull();
    }

    template <typename Key>
    int32_t getInt(const Key& key, int32_t fallback) const {
        return intOf(get(key), nameOf(key), fallback);
    }
    template <typename Key>
    float getFloat(const Key& key, float fallback) const {
        return floatOf(get(key), nameOf(key), fallback);
    }
    template <typename Key>
    bool getBool(const Key& key, bool fallback) const {
        return boolOf(get(key), nameOf(key), fallback);
    }
    // The text stays valid while the table holds it.
    template <typename Key>
    const char16_t* getString(const Key& key, const char16_t* fallback) const {
        return stringOf(get(key), nameOf(key), fallback);
    }
    template <typename Key>
    Vec3 getVec3(const Key& key, const Vec3& fallback) const {
        return vec3Value(get(key), nameOf(key), fallback);
    }

private:
    static const char16_t* nameOf(const char16_t* name) { return name; }
    static const char16_t* nameOf(const ScriptObject& key) { return key.asString(); }

    int32_t intOf(const ScriptObject& value, const char16_t* name, int32_t fallback) const;
    float floatOf(const ScriptObject& value, const char16_t* name, float fallback) const;
    bool boolOf(const ScriptObject& value, const char16_t* name, bool fallback) const;
    const char16_t* stringOf(const ScriptObject& value, const char16_t* name,
                             const char16_t* fallback) const;
    Vec3 vec3Value(const ScriptObject& value, const char16_t* name, const Vec3& fallback) const;
    // The report of an option of the wrong type, when the rule asks for it.
    void wrongType(const char16_t* name, const char16_t* expected, bool always) const;

    const char16_t* native_;
    ScriptObject table_;
    WrongOption rule_;
};
