/*
 * Lists a pointer to each part instance's draw record, in the instance's part order.
 */
#include "model3d/L3DObjectInstance.h"
#include "model3d/L3DPartInstance.h"

std::vector<L3DPartDraw*> l3dPartDraws(L3DObjectInstance& instance) {
    std::vector<L3DPartDraw*> draws;
    for (auto it = instance.parts._GetFirstNode(); it != instance.parts._GetEndNode();
         it = it.Next())
        draws.push_back(&it.GetRef()->draw);
    return draws;
}
