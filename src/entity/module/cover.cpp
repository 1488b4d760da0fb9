#include "entity/module/cover.h"

void Cover::OnDetach()
{
    ReleaseSelf();
    AutomataModule::OnDetach();
}

void Cover::ReleaseSelf()
{
    candidates.Clear();
    recent.Clear();
    visited.Clear();
}
