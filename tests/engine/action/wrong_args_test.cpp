// Natives of the action engine given a value of another type where a Vec3 or a typed option is
// expected: a level-0 report naming the native, and what the native sets stays as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/action/stage.h"
#include "tests/engine/action/native_host.h"
#include "tests/engine/script/native_probe.h"

namespace tessera::test {
namespace {

// Copies the raw bytes of a value into a string of exactly sizeof(T) characters, so a snapshot can
// be compared byte for byte and several fields can be joined by concatenation into one comparable
// string.
template <typename T>
std::string bytesOf(const T& value) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Adds to the action native host a way to call one native of a named context with made-up
// arguments, and a way to build a one-option table for the natives that take options.
class WrongArgsTest : public ActionNativeHost {
protected:
    // Calls the native of the context with the values, as a script of that context would.
    CallEnd callNative(const std::string& context, const char16_t* name,
                       const std::vector<ArgSpec>& specs, const ScriptObject* options) {
        // The first context whose name matches is used; the loop only ends early by returning from
        // inside it.
        for (const NativeContext& c : contexts()) {
            if (c.name != context) continue;
            NativeProbe probe(*engine_->vm());
            std::vector<ScriptObject> args;
            // Arguments keep the order of the specs, and the options table, when given, is always
            // pushed last.
            for (const ArgSpec& spec : specs) args.push_back(probe.make(spec));
            if (options) args.push_back(*options);
            return probe.call(c, c.table.getSlot(name), args);
        }
        // An unknown context fails the test but still returns Returned, so the case loop goes on;
        // a case that expects a fatal report then also fails on its end value.
        ADD_FAILURE() << context;
        return CallEnd::Returned;
    }
    // A table of one option.
    ScriptObject optionTable(const char16_t* key, const ArgSpec& value) {
        // The value is made by its own probe, so the table can be built before the call's probe
        // exists.
        NativeProbe probe(*engine_->vm());
        const ScriptObject table = ScriptObject::newTable(engine_->vm()->vm());
        table.setObject(key, probe.make(value));
        return table;
    }
};

TEST_F(WrongArgsTest, ANonVec3OrAWrongOptionIsALevel0ReportAndChangesNothing) {
    const ArgSpec vec{ArgKind::Vec3, 0, 2.0f};
    const ArgSpec integer{ArgKind::Integer, 1};
    const ArgSpec text{ArgKind::String, 0, 0.0f, 1};
    const ArgSpec null{ArgKind::Null};
    kel::Engine& e = *engine_;
    // Each snapshot lambda captures the engine by reference and reads the state when called, so
    // calling it before and after the native shows whether the native wrote anything.
    const std::function<std::string()> view = [&] { return bytesOf(e.camera(0)->view()); };
    const std::function<std::string()> boxes = [&] {
        return bytesOf(e.stage()->moveBox) + bytesOf(e.stage()->bulletBox);
    };
    const std::function<std::string()> move = [&] {
        const kel::Player& p = *e.player(0);
        return bytesOf(p.speed) + bytesOf(p.target) + bytesOf(p.accel) + bytesOf(p.bias);
    };
    const std::function<std::string()> shadow = [&] { return bytesOf(e.stage()->shadow.color); };
    // For natives whose effects are not checked here; it always yields the same empty string, so
    // the before and after comparison always holds.
    const std::function<std::string()> none = [] { return std::string(); };
    struct Case {
        const char* context;
        const char16_t* native;
        std::vector<ArgSpec> args;
        const char16_t* optionKey;  // a last argument: a table of this option, or none
        ArgSpec optionValue;
        std::u16string report;  // "" for a valid call
        // A reference to one of the lambdas above, which outlive the cases array.
        const std::function<std::string()>& state;
    };
    // The first case is a valid call with an empty report; it checks that the move snapshot really
    // changes when playerMove succeeds, so an unchanged snapshot in the later cases means
    // something.
    const Case cases[] = {
        {"player", u"playerMove", {vec}, nullptr, {}, u"", move},
        {"camera",
         u"cameraSetView",
         {vec, integer, vec},
         nullptr,
         {},
         u"cameraSetView: not a Vec3",
         view},
        {"stage",
         u"stageSetCollMove",
         {vec, text},
         nullptr,
         {},
         u"stageSetCollMove: not a Vec3",
         boxes},
        {"stage",
         u"stageSetCollBullet",
         {null, vec},
         nullptr,
         {},
         u"stageSetCollBullet: not a Vec3",
         boxes},
        {"player", u"playerMove", {integer}, nullptr, {}, u"playerMove: not a Vec3", move},
        {"player",
         u"playerMoveAccel",
         {vec, vec, text},
         nullptr,
         {},
         u"playerMoveAccel: not a Vec3",
         move},
        {"player",
         u"playerMoveBias",
         {vec, vec, null},
         nullptr,
         {},
         u"playerMoveBias: not a Vec3",
         move},
        {"guide",
         u"guideGetScreenPos",
         {integer, text},
         nullptr,
         {},
         u"guideGetScreenPos: not a Vec3",
         none},
        {"player",
         u"playerShowEffect",
         {integer},
         u"pos",
         integer,
         u"playerShowEffect: pos is not a Vec3",
         none},
        {"player",
         u"playerShowEffect",
         {integer},
         u"life",
         text,
         u"playerShowEffect: life is not a number",
         none},
        {"stage",
         u"stageSetShadow",
         {},
         u"colRed",
         text,
         u"stageSetShadow: colRed is not a number",
         shadow},
        {"player",
         u"bulletDefineType",
         {},
         u"count",
         vec,
         u"bulletDefineType: count is not a number",
         none},
    };
    for (const Case& c : cases) {
        // The index comes from pointer arithmetic on the array, so a failure names the context and
        // the case's position, counting from 0.
        SCOPED_TRACE(std::string(c.context) + " " + std::to_string(&c - cases));
        // The snapshot is taken before the options table is built and the native runs.
        const std::string before = c.state();
        // With no option key a default object is built only to fill the constant; callNative then
        // gets nullptr and appends nothing.
        const ScriptObject options =
            c.optionKey ? optionTable(c.optionKey, c.optionValue) : ScriptObject();
        const CallEnd end =
            callNative(c.context, c.native, c.args, c.optionKey ? &options : nullptr);
        // A valid call must return normally and must change what its snapshot covers.
        if (c.report.empty()) {
            EXPECT_EQ(end, CallEnd::Returned);
            EXPECT_NE(c.state(), before);
            continue;
        }
        EXPECT_EQ(end, CallEnd::FatalReport);
        // The expected text is the native's report with the "[] Script Error: " prefix, at error
        // level.
        EXPECT_TRUE(reported(PEL_REPORT_ERROR, u"[] Script Error: " + c.report));
        EXPECT_EQ(c.state(), before);
    }
}

}  // namespace
}  // namespace tessera::test
