// A loaded model's look-ups of parts, part groups and bones by number, of its own records by
// address, and of parts by name.
#include "foundation/DSjisText.h"
#include "foundation/DStr.h"
#include "model3d/L3DObjectData.h"
#include "render3d/diagnostics/diagnostics.h"

using namespace mirel;

namespace {

// The element numbered `number` (from 1) of the list; empty for 0 or past the end.
template <class T>
rcptr<T> ByNumber(DList<T>& list, uint32_t number) {
    // Numbers count from 1, so 0 returns empty. For number 2 the first node takes it down to 1 and
    // the second to 0, which returns the second element; past the end the loop finishes with
    // number above 0 and returns empty.
    if (number == 0) return {};
    for (auto it = list._GetFirstNode(); it != list._GetEndNode(); it = it.Next())
        if (--number == 0) return it.GetRef();
    return {};
}

// Matches by pointer identity and turns a raw record pointer back into the list's own handle, or
// empty when the record is not in this list.
template <class T>
rcptr<T> ByAddress(DList<T>& list, const T* record) {
    for (auto it = list._GetFirstNode(); it != list._GetEndNode(); it = it.Next())
        if (it.GetRef().Get() == record) return it.GetRef();
    return {};
}

}  // namespace

rcptr<L3DPartData> L3DObjectData::GetPartDataFromNumber(uint32_t number) {
    rcptr<L3DPartData> part = ByNumber(parts, number);
    // A request for 0 returns empty without an error; only a nonzero number past the end of the
    // list is reported.
    if (number != 0 && !part)
        l3dError(
            "%s",
            DSjis<"[L3DObjectData::GetPartDataFromNumber] 指定された番号のパーツは存在しない">());
    return part;
}

rcptr<L3DPartGroupData> L3DObjectData::GetPartGroupDataFromNumber(uint32_t number) {
    rcptr<L3DPartGroupData> group = ByNumber(partGroups, number);
    if (number != 0 && !group)
        l3dError("%s", DSjis<"[L3DObjectData::GetPartGroupDataFromNumber] "
                             "指定された番号のパーツグループは存在しない">());
    return group;
}

rcptr<L3DBoneData> L3DObjectData::GetPartBoneDataFromNumber(const L3DPartData* part,
                                                            uint32_t number) {
    // A null part or a number of 0 returns empty quietly; any other number that the part's bone
    // look-up cannot match is reported.
    if (!part || number == 0) return {};
    rcptr<L3DBoneData> bone = part->_BoneFromNumber(number);
    if (!bone)
        l3dError(
            "%s",
            DSjis<
                "[L3DObjectData::GetPartBoneDataFromNumber] 指定された番号のボーンは存在しない">());
    return bone;
}

// Confirms that a part pointer belongs to this model's part list, and reports it when it does not.
rcptr<L3DPartData> L3DObjectData::GetValidPartData(const L3DPartData* part) {
    rcptr<L3DPartData> found = ByAddress(parts, part);
    if (!found)
        l3dError("%s",
                 DSjis<"[L3DObjectData::GetValidPartData] 有効なパーツが見つかりませんでした">());
    return found;
}

// Does the same for animation records.
rcptr<L3DAnimData> L3DObjectData::GetValidAnimData(const L3DAnimData* anim) {
    rcptr<L3DAnimData> found = ByAddress(anims, anim);
    if (!found)
        l3dError("%s",
                 DSjis<"[L3DObjectData::GetValidAnimData] 有効なアニメが見つかりませんでした">());
    return found;
}

// Returns the first part, in list order, whose name DStrEqualsNoCase compares as 0 against wanted;
// when none matches it returns empty, and unlike the number look-ups it reports no error.
rcptr<L3DPartData> L3DObjectData::FindPartData(const char* wanted) {
    for (auto it = parts._GetFirstNode(); it != parts._GetEndNode(); it = it.Next())
        if (DStrEqualsNoCase(it.GetRef()->name.Text(), wanted) == 0) return it.GetRef();
    return {};
}
