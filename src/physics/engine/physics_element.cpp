#include "physics/engine/physics_element.h"

void PhysicsElement_Construct(PhysicsElement* element, const BodyClass* bodyClass, std::uint32_t kind)
{
    element->bodyClass = bodyClass;
    element->subWorld = nullptr;
    element->kind = kind;
    element->flags = kBodyNoShape;
    element->owner = nullptr;
    element->queryMask = 0xFFFFFFFFu;
    element->collideMask = 0xFFFFFFFFu;
    element->collideGroups = 0xFFFFFFFFu;
    element->groupId = 0;
    element->maskWord = 0xFFFFFFFFu;
    element->sameGroupMask = 0xFFFFFFFFu;
    element->sameGroupGroups = 0xFFFFFFFFu;
    element->groupSkip = 0;
    element->groupBoxIndex = 0;
    element->platform = nullptr;
    element->platformStamp = kNoStamp;
    element->platformSeenStamp = kNoStamp;
}
