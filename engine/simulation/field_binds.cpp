/*
 * Compiles a bind's script strings into ranges once and draws a concrete placement from those
 * ranges at each spawn. compileFieldBind reads the position and target offset through
 * vectorRangeFromString and picks one of the two rotation readers. drawBindPlacement turns each
 * range into a vector or rotation from the caller's draws.
 */
#include "engine/simulation/field_binds.h"

#include "render3d/text/definition_scan.h"

namespace kel {

int32_t fieldBindEntryCount(int32_t flags) {
    // Flags 0x4 give 6 entries; flags 0xC give 7.
    return 5 + ((flags & kBindTrackRotLimit) ? 1 : 0) + ((flags & kBindTimeout) ? 1 : 0);
}

VectorRange vectorRangeFromString(const char16_t* cursor) {
    if (!cursor) cursor = u"";
    VectorRange v;
    v.base.x = l3dReadFloat(cursor);
    v.base.y = l3dReadFloat(cursor);
    v.base.z = l3dReadFloat(cursor);
    // With only three numbers the range stays zero and the vector is fixed. "1 2 3 4 6 8" gives
    // base (1, 2, 3) and range (3, 4, 5).
    if (!l3dStartsNumber(cursor)) return v;
    const float x2 = l3dReadFloat(cursor);
    const float y2 = l3dReadFloat(cursor);
    const float z2 = l3dReadFloat(cursor);
    v.range = {x2 - v.base.x, y2 - v.base.y, z2 - v.base.z};
    return v;
}

FieldBind compileFieldBind(const FieldBindText& text, bool secondAngleIsRange) {
    FieldBind bind;
    bind.motion = text.motion;
    bind.flags = text.flags;
    bind.position = vectorRangeFromString(text.position);
    bind.rotation = text.rotation ? randomRotationFromString(text.rotation, secondAngleIsRange)
                                  : fixedRotationFromStrings(text.rotations);
    bind.targetOffset = vectorRangeFromString(text.targetOffset);
    bind.trackRotLimit = text.trackRotLimit;
    bind.timeout = text.timeout;
    return bind;
}

BindPlacement drawBindPlacement(const FieldBind& bind, const UnitDraws& draw) {
    BindPlacement placement;
    placement.position =
        drawVector(bind.position.base, bind.position.range, draw, AxisDraws::Reversed);
    placement.rotation = drawRotation(bind.rotation, draw, AxisDraws::Reversed);
    placement.targetOffset =
        drawVector(bind.targetOffset.base, bind.targetOffset.range, draw, AxisDraws::Reversed);
    return placement;
}

}  // namespace kel
