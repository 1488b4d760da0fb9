#include "entity/module/navigator.h"

void Navigator::OnDetach()
{
    if (route != nullptr && route->owner == this)
    {
        route->users -= 1;
    }
    route = nullptr;
    Module_DetachSubModule(16, 0, this);
    AutomataModule::OnDetach();
}
