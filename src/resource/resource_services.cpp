#include "resource/resource_services.h"

namespace
{

ResourceServiceHooks g_hooks;

} // namespace

void ResourceServices_Set(const ResourceServiceHooks& hooks)
{
    g_hooks = hooks;
}

const ResourceServiceHooks& ResourceServices_Get()
{
    return g_hooks;
}

bool ResourceBudget_ScreenHidden(const ResourceBudgetState& state)
{
    if (!state.sequenceExists)
        return false;
    if (state.fadeTaskExists && (state.fadeDirection >= 0.0f || state.fadeLevel == 1.0f))
        return true;
    return state.holdWord != 0;
}
