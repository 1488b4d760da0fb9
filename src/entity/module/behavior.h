// The Behavior module family (LegacyAI and its per-kind drivers, key 5): the weak reference every
// driver keeps to the object it acts on, and the word it reports.
//
//   LegacyAI* ai = Entity_GetLegacyAI(robot);
//   ai->PointAt(target);                         // a dead target reads null afterwards
//   if (Entity* t = static_cast<Entity*>(WeakRef_Get(&ai->pointee))) { ... }
//
// Thread contract: the owner's update and its AI chips; the weak reference locks itself.
#pragma once

#include "core/weak_ref.h"
#include "entity/entity_module.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>

class Behavior : public AutomataModule
{
    HALVANE_MODULE_CLASS(Behavior, AutomataModule)

    ~Behavior() override { WeakRef_Set(&pointee, nullptr); }
    // The two slots every driver shares: point the reference at the object, answer the stored word.
    virtual void PointAt(WeakRefTarget* target) { WeakRef_Set(&pointee, target); }
    virtual std::int32_t StoredWord() const { return storedWord; }

    WeakRefNode pointee;
    std::int32_t storedWord = 0;
};
