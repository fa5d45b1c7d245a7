#include "engine/simulation/bullet_motion.h"

#include <cmath>

#include "engine/simulation/angles.h"
#include "engine/simulation/rotation.h"
#include "foundation/DMathTrig.h"
#include "render3d/text/definition_scan.h"
#include "render3d/text/text_scan.h"

namespace kel {

namespace {

constexpr MotionWord kActionLockonWords[] = {
    {u"continue", kLockonContinue}, {u"xz", kLockonXz}, {u"rotx", kLockonRotX}};
constexpr MotionWord kActionAxisWords[] = {{u"x", 0}, {u"y", 1}, {u"z", 2}, {u"xz", 3}};
constexpr MotionWord kPatternWords[] = {{u"r1", 0}, {u"r2", 1}, {u"r3", 2}, {u"r4", 3}, {u"r5", 4}};

// Option words are read into buffers of these sizes; longer words are cut and match nothing.
constexpr size_t kLockonWordSize = 32;
constexpr size_t kGeneratorWordSize = 10;

constexpr float kTinyAxis = 0.000001f;

bool isEmpty(const char16_t* text) { return !text || !text[0]; }

bool sameWord(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The value of the word in the table, or nothing when it is not there.
bool findWord(std::span<const MotionWord> words, const char16_t* word, uint32_t& value) {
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
    uint32_t bits = 0;
    char16_t word[kLockonWordSize];
    for (;;) {
        l3dReadOptionWord(cursor, word, wordSize);
        if (!word[0]) return bits;
        uint32_t value = 0;
        if (findWord(words, word, value)) bits |= value;
    }
}

float readFloat(const char16_t*& cursor) { return static_cast<float>(l3dReadDouble(cursor)); }
int32_t readFixed(const char16_t*& cursor) { return toFixed(readFloat(cursor)); }
float readRadians(const char16_t*& cursor) { return degreesToRadians(readFloat(cursor)); }

MotionStep stepOf(int32_t frame, StepKind kind) {
    MotionStep step;
    step.frame = frame;
    step.kind = kind;
    return step;
}

MotionStep moveStep(int32_t frame, const char16_t* cursor) {
    MotionStep step = stepOf(frame, StepKind::Move);
    step.speed = readFixed(cursor);
    step.targetSpeed = l3dStartsNumber(cursor) ? readFixed(cursor) : step.speed;
    step.accel = l3dStartsNumber(cursor) ? readFixed(cursor) : 0;
    return step;
}

MotionStep lockonStep(int32_t frame, const char16_t* cursor, const MotionDialect& dialect) {
    MotionStep step = stepOf(frame, StepKind::Lockon);
    step.turn = readRadians(cursor);
    step.limit = l3dStartsNumber(cursor) ? readRadians(cursor) : step.turn;
    step.delta = l3dStartsNumber(cursor) ? readRadians(cursor) : 0.0f;
    step.lockonFlags = readOptionBits(cursor, dialect.lockonWords, kLockonWordSize);
    return step;
}

// "x y z angle [x2 y2 z2 [angle2]]": the second triple gives the axis range as its difference
// from the first; the second angle the angle range, as a difference or as itself.
RandomRotation rotationOfString(const char16_t* cursor, const MotionDialect& dialect) {
    RandomRotation r;
    r.axisBase.x = readFloat(cursor);
    r.axisBase.y = readFloat(cursor);
    r.axisBase.z = readFloat(cursor);
    r.angleBase = readRadians(cursor);
    if (!l3dStartsNumber(cursor)) return r;
    // Named locals keep the reading order.
    const float x2 = readFloat(cursor);
    const float y2 = readFloat(cursor);
    const float z2 = readFloat(cursor);
    r.axisRange = {x2 - r.axisBase.x, y2 - r.axisBase.y, z2 - r.axisBase.z};
    if (!l3dStartsNumber(cursor)) return r;
    const float angle2 = readRadians(cursor);
    r.angleRange = dialect.secondAngleIsRange ? angle2 : angle2 - r.angleBase;
    return r;
}

// The product of the strings' rotations as a fixed axis and angle (no ranges).
RandomRotation rotationOfStrings(std::span<const char16_t* const> texts) {
    LQuat q = rotationFromStrings(texts);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 0.0f) q = {q.x / length, q.y / length, q.z / length, q.w / length};
    RandomRotation r;
    const float w = q.w > 1.0f ? 1.0f : q.w < -1.0f ? -1.0f : q.w;
    r.angleBase = 2.0f * mirel::DMathAcos(w);
    if (std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z) >= kTinyAxis)
        LVec::Normalize({q.x, q.y, q.z}, r.axisBase);
    return r;
}

// A rotation step from the string, else from the strings; nothing when both are empty.
void addRotationStep(std::vector<MotionStep>& steps, int32_t frame, StepKind kind,
                     const char16_t* text, std::span<const char16_t* const> texts,
                     const MotionDialect& dialect) {
    if (text) {
        if (isEmpty(text)) return;
        MotionStep step = stepOf(frame, kind);
        step.rotation = rotationOfString(text, dialect);
        steps.push_back(std::move(step));
    } else if (!texts.empty()) {
        MotionStep step = stepOf(frame, kind);
        step.rotation = rotationOfStrings(texts);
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

uint32_t readWordValue(const char16_t*& cursor, std::span<const MotionWord> words) {
    char16_t word[kGeneratorWordSize];
    l3dReadOptionWord(cursor, word, kGeneratorWordSize);
    uint32_t value = 0;
    findWord(words, word, value);
    return value;
}

void addGeneratorSteps(std::vector<MotionStep>& steps, const EventRow& row, int32_t frame,
                       const MotionDialect& dialect) {
    if (row.binds.empty()) return;
    auto add = [&](MotionStep step) {
        step.binds = row.binds;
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
        step.pattern = static_cast<int32_t>(readWordValue(cursor, kPatternWords));
        add(std::move(step));
    }
    if (!isEmpty(row.genColl)) {
        const char16_t* cursor = row.genColl;
        MotionStep step = stepOf(frame, StepKind::GenColl);
        step.axis = static_cast<int32_t>(readWordValue(cursor, dialect.collisionWords));
        static constexpr MotionWord kExit[] = {{u"exit", kGenCollExit}};
        step.collFlags = readOptionBits(cursor, kExit, kGeneratorWordSize);
        add(std::move(step));
    }
}

}  // namespace

const MotionDialect& actionDialect() {
    static const MotionDialect dialect{kActionLockonWords, kActionAxisWords, false};
    return dialect;
}

std::vector<MotionStep> compileMotionSteps(std::span<const EventRow> rows,
                                           const MotionDialect& dialect) {
    std::vector<MotionStep> steps;
    for (const EventRow& row : rows) {
        const int32_t frame = row.frame < 0 ? 0 : row.frame;
        if (!isEmpty(row.move)) steps.push_back(moveStep(frame, row.move));
        if (!isEmpty(row.lockon)) steps.push_back(lockonStep(frame, row.lockon, dialect));
        addRotationStep(steps, frame, StepKind::Rot, row.rot, row.rots, dialect);
        addRotationStep(steps, frame, StepKind::DRot, row.drot, row.drots, dialect);
        if (row.rotYTop) steps.push_back(stepOf(frame, StepKind::RotYTop));
        addGeneratorSteps(steps, row, frame, dialect);
    }
    return steps;
}

}  // namespace kel
