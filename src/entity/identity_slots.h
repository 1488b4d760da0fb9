// The identity slots every entity and module class answers without run-time type information:
// TypeId, TypeName, TypeDepth and IsKindOf, the last true for the class's own id and every id of its
// bases.
//
//   class Crate : public Entity { HALVANE_IDENTITY_SLOTS(Crate, Entity, 9, Entity::kTypeDepth + 1) };
//
// Entity classes use HALVANE_ENTITY_CLASS (entity.h), modules HALVANE_MODULE_CLASS and
// HALVANE_SUBMODULE_CLASS (entity_module.h); those fill in the id and the depth.
#pragma once

#include <cstdint>

#define HALVANE_IDENTITY_SLOTS(Class, Base, Id, Depth)                                                                 \
public:                                                                                                                \
    static constexpr std::int32_t kTypeId = Id;                                                                        \
    static constexpr std::int32_t kTypeDepth = Depth;                                                                  \
    static_assert(Depth == Base::kTypeDepth + 1, "a class lies one level below its base");                             \
    std::int32_t TypeId() const override                                                                               \
    {                                                                                                                  \
        return kTypeId;                                                                                                \
    }                                                                                                                  \
    const char* TypeName() const override                                                                              \
    {                                                                                                                  \
        return #Class;                                                                                                 \
    }                                                                                                                  \
    std::int32_t TypeDepth() const override                                                                            \
    {                                                                                                                  \
        return kTypeDepth;                                                                                             \
    }                                                                                                                  \
    bool IsKindOf(std::int32_t id) const override                                                                      \
    {                                                                                                                  \
        return id == kTypeId || Base::IsKindOf(id);                                                                    \
    }
