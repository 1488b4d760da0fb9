// The header every physics object starts with (body proxies, groups, joint and rig objects) and the
// table of operations its class supplies.
//
//   PhysicsObject* object = ...;              // made by a creator under the world lock
//   object->objectClass->release(object);     // hands it to the released list; destroyed in phase 38
//
// Object kinds: the high byte picks the category (0x100 rigid body, 0x400 static primitive, 0x1000
// point mass, 0x200 temporary static, 0x2000 group); a single-body proxy has a bit of 0x1500.
// Thread contract: the links and the list state belong to the physics object list and change only
// under its lock.
#pragma once

#include "core/result.h"
#include "core/vec4.h"

#include <cstdint>

struct PhysicsObject;
struct PhysicsElement;

inline constexpr std::int32_t kObjectKindSingleBody = 0x1500;
inline constexpr std::int32_t kObjectKindGroup = 0x2000;

// Operations of a physics object class, in slot order. Groups leave the body operations null.
struct PhysicsObjectClass
{
    void (*release)(PhysicsObject* object);  // to the released list (PhysicsObjectList_Release)
    void (*destroy)(PhysicsObject* object);  // destructor and free
    void (*endFrame)(PhysicsObject* object); // phase 38, once per frame
    bool (*forgetPlatform)(PhysicsObject* object, const void* const* platforms, std::int32_t count);
    void (*destruct)(PhysicsObject* object); // destructor without free
    void (*noop)(PhysicsObject* object);
    HRESULT (*setState)(PhysicsObject* object, Vec4 position, Quat orientation, Vec4 linear, Vec4 angular);
    HRESULT (*copyBody)(PhysicsObject* object, const PhysicsElement* source);
    void (*getBounds)(const PhysicsObject* object, Vec4* centre, Vec4* halfExtents);
};

enum class PhysicsListState : std::uint32_t
{
    None = 0,
    Live = 1,
    Released = 2,
};

struct PhysicsObject
{
    const PhysicsObjectClass* objectClass;
    std::int32_t kind;
    PhysicsObject* previous;
    PhysicsObject* next;
    // Which list holds the object, so a release of an object that is not live is caught instead of
    // corrupting both lists.
    PhysicsListState listState;
};

inline bool PhysicsObject_IsSingleBody(const PhysicsObject* object)
{
    return (object->kind & kObjectKindSingleBody) != 0;
}
