#include "stage/stage_object.h"

StageObjectSave* StageObject_SaveFields(Entity* entity)
{
    if (entity == nullptr || !entity->IsKindOf(kStageObjectTypeId))
        return nullptr;
    return &static_cast<StageObject*>(entity)->save;
}
