// Compiles a motion table made from arbitrary text and flies it for 100 frames, children
// included, as the action engine does, or, when a line starts with "v", as the field engine
// does. Each line sets one value of the current event row by its first character: "-" starts
// a new row, "f" frame, "m" move, "l" lockon, "r" rot, "R" one string of rots, "d" drot, "D"
// one of drots, "y" rotYTop, "g" genRand, "s" genSet, "p" genPat, "c" genColl, "t" genTimeout,
// "b" a bind (its motion: "b0" none, else the motion itself; for the field the rest of the line
// is its position string). The field's last bind takes "F" flags, "Q" its rotation string, "W"
// one of its rotation strings, "O" its target-offset string. Bytes are taken as UTF-16 units
// one by one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/simulation/bullet_motion.h"
#include "engine/simulation/motion_interpreter.h"
#include "render3d/text/definition_scan.h"

namespace {

constexpr int32_t kFrames = 100;
constexpr size_t kMaxBullets = 8;
constexpr int32_t kBox = 100 * 1024;

struct Bullet {
    kel::MotionState state;
    kel::FixedVec3 position;
};

struct Queue : kel::ChildQueue {
    std::vector<kel::ChildSpawn> children;
    void queueChild(const kel::ChildSpawn& child) override {
        if (children.size() < kMaxBullets) children.push_back(child);
    }
};

// The texts of the rows stay in one list that never moves its strings' storage.
struct Table {
    std::vector<std::unique_ptr<std::u16string>> texts;
    std::vector<kel::EventRow> rows{1};
    bool field = false;

    const char16_t* keep(std::u16string text) {
        texts.push_back(std::make_unique<std::u16string>(std::move(text)));
        return texts.back()->c_str();
    }
};

// The row's last field bind, made when there is none.
kel::FieldBindText& lastFieldBind(kel::EventRow& row) {
    if (row.fieldBinds.empty()) row.fieldBinds.emplace_back();
    return row.fieldBinds.back();
}

void setValue(Table& table, char16_t key, const std::u16string& value) {
    kel::EventRow& row = table.rows.back();
    const char16_t* text = table.keep(value);
    switch (key) {
    case u'v':
        table.field = true;
        break;
    case u't':
        row.genTimeout = text;
        break;
    case u'F': {
        kel::FieldBindText& bind = lastFieldBind(row);
        const char16_t* cursor = text;
        bind.flags = static_cast<uint32_t>(l3dReadInteger(cursor));
        bind.trackRotLimit = (bind.flags & kel::kBindTrackRotLimit) ? 100 : kel::kFullTurn;
        bind.timeout = (bind.flags & kel::kBindTimeout) ? 30 : -1;
        break;
    }
    case u'Q':
        lastFieldBind(row).rotation = text;
        break;
    case u'W':
        lastFieldBind(row).rotations.push_back(text);
        break;
    case u'O':
        lastFieldBind(row).targetOffset = text;
        break;
    case u'-':
        table.rows.emplace_back();
        break;
    case u'f': {
        const char16_t* cursor = text;
        row.frame = l3dReadInteger(cursor);
        break;
    }
    case u'm':
        row.move = text;
        break;
    case u'l':
        row.lockon = text;
        break;
    case u'r':
        row.rot = text;
        break;
    case u'R':
        row.rots.push_back(text);
        break;
    case u'd':
        row.drot = text;
        break;
    case u'D':
        row.drots.push_back(text);
        break;
    case u'y':
        row.rotYTop = true;
        break;
    case u'g':
        row.genRand = text;
        break;
    case u's':
        row.genSet = text;
        break;
    case u'p':
        row.genPat = text;
        break;
    case u'c':
        row.genColl = text;
        break;
    case u'b': {
        kel::MotionBind bind;
        bind.motion = value.empty() || value[0] == u'0' ? 0 : 1;
        bind.offset = {512, 0, 1024};
        row.binds.push_back(bind);
        kel::FieldBindText fieldBind;
        fieldBind.motion = bind.motion;
        fieldBind.position = value.empty() ? nullptr : text + 1;
        row.fieldBinds.push_back(fieldBind);
        break;
    }
    default:
        break;
    }
}

Table tableOf(const uint8_t* data, size_t size) {
    Table table;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') continue;
        if (i > start) {
            std::u16string value(data + start + 1, data + i);
            setValue(table, static_cast<char16_t>(data[start]), value);
        }
        start = i + 1;
        if (table.rows.size() > 64) break;
    }
    // Each engine's rows hold only its own binds.
    for (kel::EventRow& row : table.rows) {
        if (table.field)
            row.binds.clear();
        else
            row.fieldBinds.clear();
    }
    return table;
}

// Forward along the base by the speed, stopped at the box; the move-result bits of the axes
// that were clipped.
uint32_t move(Bullet& b) {
    LMat m;
    LQuat::ToMatrix(b.state.base, m);
    const float speed = static_cast<float>(b.state.forwardSpeed);
    int32_t* axes[3] = {&b.position.x, &b.position.y, &b.position.z};
    uint32_t result = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int64_t wanted = *axes[axis] + int64_t{kel::roundToInt32(speed * m.m[2][axis])};
        const int64_t clipped = wanted > kBox ? kBox : wanted < -kBox ? -kBox : wanted;
        if (clipped != wanted) result |= 1u << (3 * axis);
        *axes[axis] = static_cast<int32_t>(clipped);
    }
    kel::stepSpeedToward(b.state.forwardSpeed, b.state.targetSpeed, b.state.speedAccel);
    return result;
}

struct FieldBullet {
    kel::MotionState state;
    LVec position{0.0f, 0.0f, 0.0f};
    kel::FieldAim aim;
    bool ownerTracked = false;
};

struct FieldQueue : kel::FieldChildQueue {
    std::vector<kel::FieldChild> children;
    void queueFieldChild(const kel::FieldChild& child) override {
        if (children.size() < kMaxBullets) children.push_back(child);
    }
};

// Forward along the base by the speed, stopped at the box; the surfaces met: the floor and the
// ceiling of the box as land and ceiling, its sides as walls.
uint32_t moveField(FieldBullet& b) {
    LMat m;
    LQuat::ToMatrix(b.state.base, m);
    const float speed = static_cast<float>(b.state.forwardSpeed) / 1024.0f;
    float* axes[3] = {&b.position.x, &b.position.y, &b.position.z};
    constexpr float box = kBox / 1024.0f;
    uint32_t met = 0;
    for (int axis = 0; axis < 3; ++axis) {
        float next = *axes[axis] + speed * m.m[2][axis];
        if (!(next >= -box)) {
            next = -box;
            met |= axis == 1 ? kel::kMetLand : kel::kMetWall;
        } else if (next > box) {
            next = box;
            met |= axis == 1 ? kel::kMetCeiling : kel::kMetWall;
        }
        *axes[axis] = next;
    }
    kel::stepSpeedToward(b.state.forwardSpeed, b.state.targetSpeed, b.state.speedAccel);
    return met;
}

void flyField(const std::vector<kel::MotionStep>& steps, PEL_RAND* random) {
    constexpr int32_t kTimeout = 60;
    std::vector<FieldBullet> bullets(1);
    bullets[0].aim.position = {0.0f, 0.0f, 50.0f};
    FieldQueue queue;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        for (size_t i = 0; i < bullets.size();) {
            FieldBullet& b = bullets[i];
            const bool timedOut = b.state.counter + 1 >= kTimeout;
            kel::runFieldProgram(b.state, steps, random, b.position, &b.aim);
            uint32_t met = moveField(b);
            if (frame % 7 == 0) met |= kel::kMetReceiver;
            kel::FieldParent parent;
            parent.local = {b.position, b.state.base};
            parent.world = parent.local;
            parent.hasOwner = b.ownerTracked;
            const bool ends =
                kel::runFieldGeneration(b.state, parent, met, timedOut, random, queue) || timedOut;
            ++b.state.counter;
            if (ends) {
                bullets[i] = bullets.back();
                bullets.pop_back();
            } else {
                ++i;
            }
        }
        for (const kel::FieldChild& child : queue.children) {
            if (bullets.size() >= kMaxBullets) break;
            FieldBullet b;
            b.position = child.position;
            b.state.base = child.rotation;
            b.aim.position = {0.0f, 0.0f, 50.0f};
            b.aim.offset = child.targetOffset;
            b.aim.offsetFixed = (child.requestFlags & kel::kChildFixedOffset) != 0;
            b.ownerTracked = (child.requestFlags & kel::kChildAttached) != 0;
            bullets.push_back(b);
        }
        queue.children.clear();
    }
}

void flyAction(const std::vector<kel::MotionStep>& steps, PEL_RAND* random) {
    const kel::MotionTarget target{{0, 0, 50 * 1024}, {0.0f, 1.0f, 0.0f}};
    std::vector<Bullet> bullets(1);
    Queue queue;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        for (size_t i = 0; i < bullets.size();) {
            Bullet& b = bullets[i];
            kel::runMotionSteps(b.state, steps, random, b.position, &target);
            const uint32_t result = move(b);
            const bool ends =
                kel::runGeneration(b.state, b.position, b.state.base, result, random, queue);
            ++b.state.counter;
            if (ends) {
                bullets[i] = bullets.back();
                bullets.pop_back();
            } else {
                ++i;
            }
        }
        for (const kel::ChildSpawn& child : queue.children) {
            if (bullets.size() >= kMaxBullets) break;
            Bullet b;
            b.position = child.position;
            b.state.base = child.rotation;
            bullets.push_back(b);
        }
        queue.children.clear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Table table = tableOf(data, size);
    const std::vector<kel::MotionStep> steps = kel::compileMotionSteps(
        table.rows, table.field ? kel::fieldDialect() : kel::actionDialect());
    PEL_RAND* random = pelRandCreate(1);
    if (table.field)
        flyField(steps, random);
    else
        flyAction(steps, random);
    std::free(random);
    return 0;
}
