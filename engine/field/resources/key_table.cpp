/*
 * Gives each FieldKey its option-table key. kFieldKeyNames holds the text of each key, and
 * KeyTable turns every name into a string value of the given VM once, so natives look keys up by
 * enum value instead of building strings on each call. The constructor pairs names and enumerators
 * by index alone, so the two lists must stay in the same order.
 */
#include "engine/field/resources/key_table.h"

#include "engine/script/script_vm.h"

namespace vor {

// Indexed by FieldKey: entry i is the text of the enumerator whose value is i, so adding or moving
// a name without doing the same in the enum makes every later key read the wrong option. The bound
// kFieldKeyCount makes the compiler reject a longer list, but a shorter one would leave the
// trailing entries null.
const char16_t* const kFieldKeyNames[kFieldKeyCount] = {u"notifies",
                                                        u"centerX",
                                                        u"centerY",
                                                        u"centerRange",
                                                        u"centerBias",
                                                        u"power",
                                                        u"frameStart",
                                                        u"frameEnd",
                                                        u"frameDead",
                                                        u"event",
                                                        u"status",
                                                        u"intr",
                                                        u"pos",
                                                        u"rot",
                                                        u"rotAxis",
                                                        u"rotAngle",
                                                        u"rots",
                                                        u"rotXZ",
                                                        u"posrot",
                                                        u"count",
                                                        u"type",
                                                        u"timeout",
                                                        u"owner",
                                                        u"ownerTrack",
                                                        u"trackRotLimit",
                                                        u"collAttackMask",
                                                        u"target",
                                                        u"targetOffset",
                                                        u"targetOffsetFix",
                                                        u"lockonBias",
                                                        u"system",
                                                        u"life",
                                                        u"scale",
                                                        u"slideAngle",
                                                        u"slipAngle",
                                                        u"slipFall",
                                                        u"dir",
                                                        u"reflect",
                                                        u"no",
                                                        u"options",
                                                        u"args",
                                                        u"marker"};

// Fills values_ in index order, so values_[k] is the string of kFieldKeyNames[k]; for example
// FieldKey::Pos has value 12 and yields the string pos. The values are made with the VM passed
// here and are only read afterwards, through operator[].
KeyTable::KeyTable(ScriptVM& vm) {
    for (uint32_t i = 0; i < kFieldKeyCount; ++i)
        values_[i] = ScriptObject::fromString(vm.vm(), kFieldKeyNames[i]);
}

}  // namespace vor
