#include "entity/module/motion_base.h"

bool Motion_IsPartKindBroken(const Motion_Automata* motion, std::int32_t kind)
{
    return kind >= 0 && kind < 32 && (motion->brokenPartKinds & (0x80000000u >> kind)) != 0;
}

void Motion_MarkPartKindBroken(Motion_Automata* motion, std::int32_t kind)
{
    if (kind < 0 || kind >= 32)
    {
        return;
    }
    motion->brokenPartKinds |= 0x80000000u >> kind;
    motion->OnPartBroken(kind, kind);
}
