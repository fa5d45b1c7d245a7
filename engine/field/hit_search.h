#pragma once
// The search half of the hit pass: which shots the object index holds near a receiver, and
// whether and how closely their spheres touch the receiver's. The hit pass (hit_pass.cpp) turns
// what these find into notifications.
#include <vector>

#include "engine/field/collision/object_index.h"
#include "engine/field/object.h"
#include "engine/field/shot.h"

namespace vor {

// Whether the shot sphere touches the receiver sphere; value is the squared distance of their
// current centres or, swept, the contact time.
bool spheresTouch(const HitSphere& shot, const HitSphere& receiver, bool swept, float& value);

// Over every pair of the two volumes' spheres: the smallest value among touching pairs (as
// spheresTouch gives it); false when no pair touches.
bool closestContact(const HitVolume& receiver, const HitVolume& shot, bool swept, float& best);

// The shots the index collects with the receiver's box and mask that the hit pass does not
// ignore and whose bounding sphere reaches the receiver's, into found (emptied first). Nothing
// for a receiver with mask 0 or without a positive bounding radius.
void shotsNear(ObjectIndex& index, const HitReceiver& receiver, std::vector<Shot*>& found);

}  // namespace vor
