/*
 * Compiles motion event rows into one flat list of MotionStep, in row order. Each row's present
 * strings are parsed with the l3d text readers into move, lock-on, rotation and generator steps,
 * all stamped with the row's frame. The dialect supplies the word tables for lock-on options and
 * collision targets, the value of an unknown collision word, and how a rotation string reads its
 * second angle. Words are matched exactly against small constant tables: an unknown lock-on or
 * exit word adds no bit, and an unknown value word takes a default. The two dialects are
 * function-local statics, so the references returned stay valid.
 */
#include "engine/simulation/bullet_motion.h"

#include "engine/simulation/angles.h"
#include "engine/simulation/rotation.h"
#include "render3d/text/definition_scan.h"
#include "render3d/text/text_scan.h"

namespace kel {

namespace {

// Lock-on values are bits and are ORed together; axis, surface and pattern values are plain
// numbers.
constexpr MotionWord kActionLockonWords[] = {
    {u"continue", kLockonContinue}, {u"xz", kLockonXz}, {u"rotx", kLockonRotX}};
// 0 to 3 follow the axis numbering that MotionStep documents for GenColl.
constexpr MotionWord kActionAxisWords[] = {{u"x", 0}, {u"y", 1}, {u"z", 2}, {u"xz", 3}};
constexpr MotionWord kFieldLockonWords[] = {{u"continue", kLockonContinue},
                                            {u"xz", kLockonXz},
                                            {u"rotx", kLockonRotX},
                                            {u"strict", kLockonStrict}};
// Surfaces 0 to 3; the -1 for an unknown word comes from the field dialect, not from this table.
constexpr MotionWord kFieldSurfaceWords[] = {{u"land", 0}, {u"wall", 1}, {u"ceil", 2}, {u"hit", 3}};
constexpr MotionWord kPatternWords[] = {{u"r1", 0}, {u"r2", 1}, {u"r3", 2}, {u"r4", 3}, {u"r5", 4}};

// Option words are read into buffers of these sizes; longer words are cut and match nothing.
constexpr size_t kLockonWordSize = 32;
constexpr size_t kGeneratorWordSize = 10;

// Treats null and "" alike.
bool isEmpty(const char16_t* text) { return !text || !text[0]; }

// Walks while the characters agree and a has not ended; the words match only when both end
// together. "xz" against "x" stops at 'z' against the terminator and fails.
bool sameWord(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The value of the word in the table, or nothing when it is not there.
bool findWord(std::span<const MotionWord> words, const char16_t* word, uint32_t& value) {
    // The first match wins. On a miss, value is left untouched, and readWordValue relies on that
    // for its default.
    for (const MotionWord& entry : words) {
        if (sameWord(entry.word, word)) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// The bits of every known option word up to the first empty one.
uint32_t readOptionBits(const char16_t*& cursor, std::span<const MotionWord> words,
                        size_t wordSize) {
    // The loop ends only at the first empty word. For the words "continue xz foo" this gives 0x1 |
    // 0x2 = 0x3, since "foo" adds nothing.
    uint32_t bits = 0;
    // Sized for the larger of the two word sizes, so either size passed in fits.
    char16_t word[kLockonWordSize];
    for (;;) {
        l3dReadOptionWord(cursor, word, wordSize);
        if (!word[0]) return bits;
        uint32_t value = 0;
        if (findWord(words, word, value)) bits |= value;
    }
}

int32_t readFixed(const char16_t*& cursor) { return toFixed(l3dReadFloat(cursor)); }
float readRadians(const char16_t*& cursor) { return degreesToRadians(l3dReadFloat(cursor)); }

// Every field other than frame and kind keeps its MotionStep default.
MotionStep stepOf(int32_t frame, StepKind kind) {
    MotionStep step;
    step.frame = frame;
    step.kind = kind;
    return step;
}

// The cursor is a copy, so row.move itself is not advanced. "0 10 0.5" gives speed toFixed(0),
// target toFixed(10) and accel toFixed(0.5). A lone "5" gives speed and target toFixed(5) with
// accel 0, which is a constant speed.
MotionStep moveStep(int32_t frame, const char16_t* cursor) {
    MotionStep step = stepOf(frame, StepKind::Move);
    step.speed = readFixed(cursor);
    step.targetSpeed = l3dStartsNumber(cursor) ? readFixed(cursor) : step.speed;
    step.accel = l3dStartsNumber(cursor) ? readFixed(cursor) : 0;
    return step;
}

// "2 10 1 continue" gives a turn of 2 degrees, a limit of 10 degrees and a delta of 1 degree, all
// in radians, with flag 0x1. A lone "2" gives a limit equal to the turn, a delta of 0 and no
// flags.
MotionStep lockonStep(int32_t frame, const char16_t* cursor, const MotionDialect& dialect) {
    MotionStep step = stepOf(frame, StepKind::Lockon);
    step.turn = readRadians(cursor);
    step.limit = l3dStartsNumber(cursor) ? readRadians(cursor) : step.turn;
    step.delta = l3dStartsNumber(cursor) ? readRadians(cursor) : 0.0f;
    step.lockonFlags = readOptionBits(cursor, dialect.lockonWords, kLockonWordSize);
    return step;
}

// A rotation step from the string, else from the strings; nothing when both are empty.
void addRotationStep(std::vector<MotionStep>& steps, int32_t frame, StepKind kind,
                     const char16_t* text, std::span<const char16_t* const> texts,
                     const MotionDialect& dialect) {
    // A present rot wins even when empty: an empty rot adds no step, and rots are then ignored.
    if (text) {
        if (isEmpty(text)) return;
        MotionStep step = stepOf(frame, kind);
        step.rotation = randomRotationFromString(text, dialect.secondAngleIsRange);
        steps.push_back(std::move(step));
    } else if (!texts.empty()) {
        MotionStep step = stepOf(frame, kind);
        step.rotation = fixedRotationFromStrings(texts);
        steps.push_back(std::move(step));
    }
}

// "interval count", read as integers in the base their prefix gives.
MotionStep countedStep(int32_t frame, StepKind kind, const char16_t*& cursor) {
    MotionStep step = stepOf(frame, kind);
    step.interval = l3dReadInteger(cursor);
    step.count = l3dReadInteger(cursor);
    return step;
}

// The value of the word read, or the given one when it is none of the words.
uint32_t readWordValue(const char16_t*& cursor, std::span<const MotionWord> words,
                       uint32_t unknown) {
    char16_t word[kGeneratorWordSize];
    l3dReadOptionWord(cursor, word, kGeneratorWordSize);
    uint32_t value = unknown;
    findWord(words, word, value);
    return value;
}

void addGeneratorSteps(std::vector<MotionStep>& steps, const EventRow& row, int32_t frame,
                       const MotionDialect& dialect) {
    // Without binds of either kind, no generator step is made, even when generator strings are
    // present.
    if (row.binds.empty() && row.fieldBinds.empty()) return;
    std::vector<FieldBind> fieldBinds;
    fieldBinds.reserve(row.fieldBinds.size());
    // The field binds are compiled once per row and then copied into each generator step.
    for (const FieldBindText& text : row.fieldBinds)
        fieldBinds.push_back(compileFieldBind(text, dialect.secondAngleIsRange));
    // Each step gets its own copy of the row's binds, so every generator owns its children.
    auto add = [&](MotionStep step) {
        step.binds = row.binds;
        step.fieldBinds = fieldBinds;
        steps.push_back(std::move(step));
    };
    if (!isEmpty(row.genRand)) {
        const char16_t* cursor = row.genRand;
        add(countedStep(frame, StepKind::GenRand, cursor));
    }
    if (!isEmpty(row.genSet)) {
        const char16_t* cursor = row.genSet;
        add(countedStep(frame, StepKind::GenSet, cursor));
    }
    if (!isEmpty(row.genPat)) {
        const char16_t* cursor = row.genPat;
        MotionStep step = countedStep(frame, StepKind::GenPat, cursor);
        // "4 2 r3" gives interval 4, count 2 and pattern 2. A missing or unknown word gives
        // pattern 0, the same as "r1".
        step.pattern = static_cast<int32_t>(readWordValue(cursor, kPatternWords, 0));
        add(std::move(step));
    }
    if (!isEmpty(row.genColl)) {
        const char16_t* cursor = row.genColl;
        MotionStep step = stepOf(frame, StepKind::GenColl);
        // An unknown word becomes 0 (x) in the action dialect and -1 (no surface) in the field
        // dialect. For the action dialect, "y exit" gives axis 1 with collFlags 0x1.
        step.axis = static_cast<int32_t>(readWordValue(
            cursor, dialect.collisionWords, static_cast<uint32_t>(dialect.unknownCollisionWord)));
        static constexpr MotionWord kExit[] = {{u"exit", kGenCollExit}};
        step.collFlags = readOptionBits(cursor, kExit, kGeneratorWordSize);
        add(std::move(step));
    }
    if (!isEmpty(row.genTimeout)) {
        const char16_t* cursor = row.genTimeout;
        MotionStep step = stepOf(frame, StepKind::GenTimeout);
        // GenTimeout reads only a count; the interval stays 0.
        step.count = l3dReadInteger(cursor);
        add(std::move(step));
    }
}

}  // namespace

const MotionDialect& actionDialect() {
    // Built once, on first use; the spans refer to the constant tables above.
    static const MotionDialect dialect{kActionLockonWords, kActionAxisWords, false, 0};
    return dialect;
}

const MotionDialect& fieldDialect() {
    static const MotionDialect dialect{kFieldLockonWords, kFieldSurfaceWords, true, -1};
    return dialect;
}

std::vector<MotionStep> compileMotionSteps(std::span<const EventRow> rows,
                                           const MotionDialect& dialect) {
    std::vector<MotionStep> steps;
    for (const EventRow& row : rows) {
        // A negative frame is clamped: -3 becomes 0.
        const int32_t frame = row.frame < 0 ? 0 : row.frame;
        // The order of these additions fixes the order of the steps that share a frame.
        if (!isEmpty(row.move)) steps.push_back(moveStep(frame, row.move));
        if (!isEmpty(row.lockon)) steps.push_back(lockonStep(frame, row.lockon, dialect));
        addRotationStep(steps, frame, StepKind::Rot, row.rot, row.rots, dialect);
        addRotationStep(steps, frame, StepKind::DRot, row.drot, row.drots, dialect);
        // rotYTop takes no string; true alone adds the step.
        if (row.rotYTop) steps.push_back(stepOf(frame, StepKind::RotYTop));
        addGeneratorSteps(steps, row, frame, dialect);
    }
    return steps;
}

}  // namespace kel
