// Key segments: built from a motion's keys, stepped and evaluated per node.
#include "foundation/DSjisText.h"
#include "model3d/L3DKeySegments.h"
#include "render3d/diagnostics/diagnostics.h"

using namespace mirel;

namespace {

// Components are copied in stored order with w last, as the start key's identity {0, 0, 0, 1}
// shows.
LQuat RotationOf(const L3D_ANIMDATA_KEY& key) {
    return {key.rotation[0], key.rotation[1], key.rotation[2], key.rotation[3]};
}

// A key (or wrap copy) at another frame.
L3D_ANIMDATA_KEY MovedTo(const L3D_ANIMDATA_KEY& key, uint32_t frame) {
    L3D_ANIMDATA_KEY moved = key;
    moved.frame = frame;
    return moved;
}

// Builds a cubic segment from key c to key d, with p and e as neighbours. For each axis, the
// position and scale coefficients come from l3dCalcCubicKey and are stored highest power first, as
// CurveAt reads them; positions have the pivot added. Squad controls at c and d go in slots 0 and
// 1, d in slot 2 and c in slot 3. The path is the arc from c to d, and controls is the arc between
// the two controls.
void Curved(L3D_ANIMINST_SEGMENT& segment, const LVec& pivot, const L3D_ANIMDATA_KEY& p,
            const L3D_ANIMDATA_KEY& c, const L3D_ANIMDATA_KEY& d, const L3D_ANIMDATA_KEY& e) {
    // For the first segment p is c itself, so dp is 0 and the start tangent falls back to the
    // plain difference.
    const float dp = static_cast<float>(c.frame - p.frame);
    const float dc = static_cast<float>(d.frame - c.frame);
    const float dn = static_cast<float>(e.frame - d.frame);
    const float pivots[3] = {pivot.x, pivot.y, pivot.z};
    for (int j = 0; j < 3; ++j) {
        const float v = pivots[j];
        const L3DCubicKey position =
            l3dCalcCubicKey(dp, dc, dn, p.translation[j] + v, c.translation[j] + v,
                            d.translation[j] + v, e.translation[j] + v);
        const L3DCubicKey scale =
            l3dCalcCubicKey(dp, dc, dn, p.scale[j], c.scale[j], d.scale[j], e.scale[j]);
        const float positions[4] = {position.k3, position.k2, position.k1, position.k0};
        const float scales[4] = {scale.k3, scale.k2, scale.k1, scale.k0};
        for (int k = 0; k < 4; ++k) {
            segment.position[k][j] = positions[k];
            segment.scale[k][j] = scales[k];
        }
    }
    LQuat::SquadControl(segment.rotation[0], RotationOf(c), RotationOf(p), RotationOf(d));
    LQuat::SquadControl(segment.rotation[1], RotationOf(d), RotationOf(c), RotationOf(e));
    segment.rotation[2] = RotationOf(d);
    segment.rotation[3] = RotationOf(c);
    segment.path = LQuatArc::Direct(segment.rotation[3], segment.rotation[2]);
    segment.controls = LQuatArc::Direct(segment.rotation[0], segment.rotation[1]);
}

// Stores start and delta for CurveAt's linear form. With translation x 2 at c, 5 at d and pivot x
// 1, start is 3 and delta is 3, so t 0.5 gives 4.5. Rotation follows the short arc from c to d.
void Linear(L3D_ANIMINST_SEGMENT& segment, const LVec& pivot, const L3D_ANIMDATA_KEY& c,
            const L3D_ANIMDATA_KEY& d) {
    const float pivots[3] = {pivot.x, pivot.y, pivot.z};
    for (int j = 0; j < 3; ++j) {
        const float start = c.translation[j] + pivots[j];
        segment.position[0][j] = start;
        segment.position[1][j] = (d.translation[j] + pivots[j]) - start;
        segment.scale[0][j] = c.scale[j];
        segment.scale[1][j] = d.scale[j] - c.scale[j];
    }
    segment.rotation[0] = RotationOf(c);
    segment.rotation[1] = RotationOf(d);
    segment.path = LQuatArc::Short(segment.rotation[0], segment.rotation[1]);
}

// ((K3 t^3 + K2 t^2) + K1 t) + K0 per channel, or start + delta t.
LVec CurveAt(const float (&k)[4][3], bool curved, float t, float t2, float t3) {
    float v[3];
    for (int j = 0; j < 3; ++j)
        v[j] = curved ? k[0][j] * t3 + k[1][j] * t2 + k[2][j] * t + k[3][j] : k[0][j] + k[1][j] * t;
    return {v[0], v[1], v[2]};
}

// P x Sc x R x T without the products' zero terms: each entry equals the full product's
// (rows 0 to 2 are the scaled rotation rows; row 3 is minus the scaled pivot rotated, then
// moved).
void ComposeLocal(const LVec& pivot, const LVec& scale, const LQuat& rotation,
                  const LVec& translation, LMat& out) {
    LMat r;
    LQuat::ToMatrix(rotation, r);
    const float scales[3] = {scale.x, scale.y, scale.z};
    const float pivotScaled[3] = {-pivot.x * scale.x, -pivot.y * scale.y, -pivot.z * scale.z};
    const float translations[3] = {translation.x, translation.y, translation.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.m[i][j] = scales[i] * r.m[i][j];
        out.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        out.m[3][j] = pivotScaled[0] * r.m[0][j] + pivotScaled[1] * r.m[1][j] +
                      pivotScaled[2] * r.m[2][j] + translations[j];
    out.m[3][3] = 1.0f;
}

}  // namespace

// Returns a Hermite cubic over t from 0 to 1 between vc and vd, as {k3, k2, k1, k0}. The tangents
// m1 at c and m2 at d average the neighbouring slopes, weighted by the frame gaps. Example: vp 0,
// vc 0, vd 1, ve 2 with all gaps 1 give m1 0.5 and m2 1, so the coefficients are -0.5, 1, 0.5, 0,
// which evaluate to 1 at t 1.
L3DCubicKey l3dCalcCubicKey(float dp, float dc, float dn, float vp, float vc, float vd, float ve) {
    const float m1 = dp == 0.0f ? vd - vc : (dp * (vd - vc) + dc * (vc - vp)) / (dp + dc);
    const float m2 = dn == 0.0f ? 0.0f : (dn * (vd - vc) + dc * (ve - vd)) / (dc + dn);
    return {2.0f * vc - 2.0f * vd + m2 + m1, 3.0f * vd - 3.0f * vc - 2.0f * m1 - m2, m1, vc};
}

// Makes one segment from each item to the next, except that the two wraps serve only as the end
// point and neighbour of the last segment. With keys at 0, 10, 20, 30, L 10 and E 30, the period
// is 20 and the wraps land at 40 and 50. The segments run 0-10, 10-20, 20-30 and 30-40, with
// loopSegment 2, so after frame 40 the motion repeats from frame 20. An empty key list returns
// false and leaves no segments.
bool L3DKeySegments::Build(DList<L3D_ANIMDATA_KEY>& keys, const LVec& pivotPoint, uint32_t endFrame,
                           uint32_t loopFrame, L3DKeyScratch& scratch) {
    // The pivot matrix is the identity with minus the pivot as its translation row.
    pivot = pivotPoint;
    pivotMatrix = LMat::Identity();
    pivotMatrix.m[3][0] = -pivot.x;
    pivotMatrix.m[3][1] = -pivot.y;
    pivotMatrix.m[3][2] = -pivot.z;
    segmentCount = 0;
    segments.Reset();
    loopSegment = 0;
    const uint32_t keyCount = keys.Count();
    if (keyCount == 0) return false;

    // Items: the start key when the first key is later than frame 0, the keys, W1 and W2.
    scratch.Reserve(int64_t{keyCount} + 3);
    L3D_ANIMDATA_KEY** items = scratch.Items();
    // Frame 0 and no flags (so its segment is linear), with no translation, identity rotation and
    // unit scale.
    L3D_ANIMDATA_KEY start = {
        0, 0, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    uint32_t count = 0;
    if (keys._GetFirstRef()->frame != 0) items[count++] = &start;
    uint32_t afterLoop = 0;  // the item of the first key later than L; 0: none (never a key's)
    for (auto it = keys._GetFirstNode(); it != keys._GetEndNode(); it = it.Next()) {
        L3D_ANIMDATA_KEY* key = it.GetRef().Get();
        if (afterLoop == 0 && key->frame > loopFrame) afterLoop = count;
        items[count++] = key;
    }
    // The wraps continue the motion from the first key after L, shifted by the loop's period
    // E - L; with no key after L the last key holds at E + 60 and E + 120.
    const uint32_t last = count - 1;
    const uint32_t period = endFrame - loopFrame;
    L3D_ANIMDATA_KEY wraps[2];
    if (afterLoop == 0) {
        wraps[0] = MovedTo(*items[last], endFrame + 60);
        wraps[1] = MovedTo(*items[last], endFrame + 120);
    } else {
        const L3D_ANIMDATA_KEY& looped = *items[afterLoop];
        wraps[0] = MovedTo(looped, looped.frame + period);
        // With only one key after L, the second wrap is that key two periods on.
        wraps[1] = afterLoop == last
                       ? MovedTo(looped, looped.frame + 2 * period)
                       : MovedTo(*items[afterLoop + 1], items[afterLoop + 1]->frame + period);
    }
    items[count++] = &wraps[0];
    items[count++] = &wraps[1];

    const uint32_t n = count - 2;
    segments.Allocate(n);
    for (uint32_t i = 0; i < n; ++i) {
        // p repeats c for the first segment; for the last segment, e is the second wrap.
        const L3D_ANIMDATA_KEY& p = *items[i == 0 ? 0 : i - 1];
        const L3D_ANIMDATA_KEY& c = *items[i];
        const L3D_ANIMDATA_KEY& d = *items[i + 1];
        const L3D_ANIMDATA_KEY& e = *items[i + 2];
        L3D_ANIMINST_SEGMENT& segment = segments[i];
        segment = {};
        // Two keys on one frame: the segment lasts until the end frame (at least one frame).
        segment.duration = d.frame - c.frame;
        if (segment.duration == 0) segment.duration = endFrame - c.frame;
        if (segment.duration == 0) segment.duration = 1;
        // The start key's flags decide between curved and linear, and StepMany copies them into
        // the pose's keyFlags.
        segment.flags = c.flags;
        if (c.flags & L3D_ANIMDATA_KEY::FlagCurved)
            Curved(segment, pivot, p, c, d, e);
        else
            Linear(segment, pivot, c, d);
    }
    segmentCount = n;
    // The loop re-enters at the first segment whose start item is later than L. With no such key,
    // it stays on the last segment, from the last key to its copy at E + 60.
    loopSegment = n - 1;
    for (uint32_t i = 0; i < n; ++i)
        if (items[i]->frame > loopFrame) {
            loopSegment = i;
            break;
        }
    return true;
}

void L3DKeyPose::Evaluate(const L3DKeySegments* keys, uint32_t k, float t) {
    L3DKeyPose* self = this;
    EvaluateMany(&self, &keys, &k, &t, 1);
}

// Evaluates each pose at fraction t of segment k of its keys. A null key set, or a segment index
// at or past segmentCount, is fatal.
void L3DKeyPose::EvaluateMany(L3DKeyPose* const* poses, const L3DKeySegments* const* keys,
                              const uint32_t* k, const float* t, uint32_t count) {
    // The work arrays hold Batch entries, so poses past that count are not evaluated.
    if (count > Batch) count = Batch;
    const L3D_ANIMINST_SEGMENT* segments[Batch] = {};
    for (uint32_t i = 0; i < count; ++i) {
        if (!keys[i])
            l3dError("%s", DSjis<"[L3DPartInstance::_calcInterpolatedKey] モーションがない">());
        if (k[i] >= keys[i]->segmentCount)
            l3dError(DSjis<"[L3DPartInstance::_calcInterpolatedKey] モーションキーが異常(%u/%u)">(),
                     k[i], keys[i]->segmentCount);
        segments[i] = &keys[i]->segments[k[i]];
    }
    // Rotations first: the curved ones' squads together, so that their chains overlap.
    LQuat* squadOut[Batch] = {};
    const LQuatArc* paths[Batch] = {};
    const LQuatArc* controls[Batch] = {};
    float squadT[Batch] = {};
    uint32_t squads = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const L3D_ANIMINST_SEGMENT& segment = *segments[i];
        if (segment.flags & L3D_ANIMDATA_KEY::FlagCurved) {
            squadOut[squads] = &poses[i]->rotation;
            paths[squads] = &segment.path;
            controls[squads] = &segment.controls;
            squadT[squads] = t[i];
            ++squads;
        } else {
            // Linear segments interpolate along their stored path at once; curved ones wait for
            // SquadMany.
            segment.path.At(poses[i]->rotation, t[i]);
        }
    }
    LQuat::SquadMany(squadOut, paths, controls, squadT, squads);
    for (uint32_t i = 0; i < count; ++i) {
        L3DKeyPose& pose = *poses[i];
        const L3D_ANIMINST_SEGMENT& segment = *segments[i];
        const bool curved = (segment.flags & L3D_ANIMDATA_KEY::FlagCurved) != 0;
        const float t2 = t[i] * t[i], t3 = t2 * t[i];
        // Positions are evaluated in the pivot-shifted space the segments were built in.
        // ComposeLocal uses them as they are, and position takes the pivot off again.
        const LVec moved = CurveAt(segment.position, curved, t[i], t2, t3);
        pose.scale = CurveAt(segment.scale, curved, t[i], t2, t3);
        const LVec& pivot = keys[i]->pivot;
        ComposeLocal(pivot, pose.scale, pose.rotation, moved, pose.local);
        pose.position = {moved.x - pivot.x, moved.y - pivot.y, moved.z - pivot.z};
    }
}

void L3DKeyPose::Step(const L3DKeySegments* keys, uint32_t frames) {
    L3DKeyPose* self = this;
    StepMany(&self, &keys, 1, frames);
}

// Only poses whose keys have two or more segments move and are evaluated. The others keep the pose
// Rest gave them and only get keyFlags updated.
void L3DKeyPose::StepMany(L3DKeyPose* const* poses, const L3DKeySegments* const* keys,
                          uint32_t count, uint32_t frames) {
    if (count > Batch) count = Batch;
    // Each pose moves on; those with two or more segments are evaluated together afterwards.
    L3DKeyPose* moving[Batch] = {};
    const L3DKeySegments* movingKeys[Batch] = {};
    uint32_t segment[Batch] = {};
    float t[Batch] = {};
    uint32_t evaluated = 0;
    for (uint32_t i = 0; i < count; ++i) {
        L3DKeyPose& pose = *poses[i];
        const uint32_t segmentCount = keys[i] ? keys[i]->segmentCount : 0;
        if (segmentCount >= 2) {
            uint32_t s = frames;
            // Whole segments are consumed while the step outruns them, wrapping from the last
            // segment to loopSegment. With 3 frames left, a step of 5 and a next duration of 10,
            // the pose enters that segment with 2 frames to go and ends with 8 left.
            while (pose.framesLeft < s) {
                s -= pose.framesLeft;
                if (++pose.segment >= segmentCount) pose.segment = keys[i]->loopSegment;
                pose.framesLeft = keys[i]->segments[pose.segment].duration;
            }
            pose.framesLeft -= s;
            const float duration = static_cast<float>(keys[i]->segments[pose.segment].duration);
            moving[evaluated] = &pose;
            movingKeys[evaluated] = keys[i];
            segment[evaluated] = pose.segment;
            // A pose just entering a 10-frame segment, with 9 frames left, gets t 0; with 0 left
            // it gets t 0.9. The value t 1 is reached only as the next segment's t 0.
            t[evaluated] = 1.0f - static_cast<float>(pose.framesLeft + 1) / duration;
            ++evaluated;
        }
        // A segment index out of range, as when there are no keys, gives flags 0.
        pose.keyFlags = pose.segment < segmentCount ? keys[i]->segments[pose.segment].flags : 0;
    }
    EvaluateMany(moving, movingKeys, segment, t, evaluated);
}

void L3DKeyPose::Rewind(const L3DKeySegments* keys) {
    segment = 0;
    // Sets framesLeft to the full first duration without evaluating, so a first one-frame step
    // leaves 9 of 10 and shows t 0.
    framesLeft = keys && keys->segmentCount > 0 ? keys->segments[0].duration : 0;
    keyFlags = 0;
}

// A single segment is evaluated at its start, and no keys give the identity pose with unit scale.
// With two or more segments, the pose is left for StepMany.
void L3DKeyPose::Rest(const L3DKeySegments* keys) {
    const uint32_t count = keys ? keys->segmentCount : 0;
    if (count == 1) {
        Evaluate(keys, 0, 0.0f);
    } else if (count == 0) {
        position = {0.0f, 0.0f, 0.0f};
        rotation = {0.0f, 0.0f, 0.0f, 1.0f};
        scale = {1.0f, 1.0f, 1.0f};
        local = LMat::Identity();
    }
}
