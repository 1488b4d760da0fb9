// Body proxies: the small object that owns one body record (embedded right behind it in the same
// heap-3 block) and stands for it in the object list and the broad phase; the creation dispatchers by
// kind and the per-frame broad-phase registration.
//
//   BodyCreateRecord desc = BodyCreateRecord_Box(0.5f, 0.5f, 0.5f, PhysicsMaterial{0.2f, 0.5f, 1.0f, 0.0f});
//   PhysicsBodyProxy* box = PhysicsObject_CreateFromDesc(&desc, false);   // enabled, listed, asleep
//   box->objectClass->setState(box, position, orientation, linear, angular);
//   PhysicsBody_UpdateBroadphase(box);        // each frame while it moves (takes the world lock)
//   box->objectClass->release(box);           // destroyed in phase 38
//
// Thread contract: creation runs under the world lock (PhysicsWorld_*Locked); the registration takes
// the world lock itself; everything else is the owner's, outside the island jobs of phase 18.
#pragma once

#include "core/result.h"
#include "physics/engine/physics_element.h"
#include "physics/engine/physics_object.h"
#include "physics/engine/physics_result.h"

#include <cstdint>

// Proxy flags.
inline constexpr std::uint16_t kProxyEnabled = 0x1;
inline constexpr std::uint16_t kProxySelfMoving = 0x2;
inline constexpr std::uint16_t kProxyRegistered = 0x4;
inline constexpr std::uint16_t kProxyHeld = 0x80;

struct alignas(16) PhysicsBodyProxy : PhysicsObject
{
    PhysicsElement* body;
    PhysicsObject* holder;
    std::uint32_t reserved;
    std::uint16_t proxyFlags;
    std::uint16_t spare;
    Vec4 position; // x, y, z copied from the body after each registration
    Quat rotation;
};

// The description the per-kind creators read. Sizes: sphere radius in a; box half extents in a, b, c;
// capsule radius in a and cylinder length in b. Static kinds are placed by `placement` (centre, or
// for a capsule the segment start with the segment end in `placementEnd`) and turned by `orientation`.
struct alignas(16) BodyCreateRecord
{
    std::uint32_t kind;
    float sizeA;
    float sizeB;
    float sizeC;
    std::uint32_t kindWords[4];
    PhysicsMaterial material;
    Vec4 placement;
    Vec4 placementEnd;
    Quat orientation;
    // Kinds that describe their shape by arrays: hull vertices and face indices; compound child records.
    const void* data[2];
};

BodyCreateRecord BodyCreateRecord_Make(std::uint32_t kind, float a, float b, float c, PhysicsMaterial material);

// The physics id counter: interlocked increment, 0 skipped.
std::uint32_t PhysicsId_Next();

// Creation by kind (rigid 0x100, 0x102, 0x104; the other rigid and the point-mass kinds are built with
// their own shapes). With keepGroup false the body's group id becomes a fresh physics id. The object is
// listed and enabled; null (nothing registered) for another kind, a failed set-up or no memory.
PhysicsBodyProxy* PhysicsObject_CreateFromDesc(const BodyCreateRecord* desc, bool keepGroup);
// A new proxy of the source's kind holding a copy of its body (the group id kept).
PhysicsBodyProxy* PhysicsObject_CreateCopy(const PhysicsBodyProxy* source);
// Static sphere, box and capsule (0x400-0x402); null for another kind.
PhysicsBodyProxy* PhysicsObject_CreateStatic(const BodyCreateRecord* desc);

// The box the proxy registers: rigid kinds their swept box, static box and capsule their world half
// extents, every other kind its position with the radius (position w) on all axes.
void PhysicsBody_GetBounds(const PhysicsBodyProxy* proxy, Vec4* halfExtents, Vec4* centre);
// Nothing unless the proxy is enabled and the frame's step is not zero; else one broad-phase entry
// under the world lock, the body pose copied into the proxy and the registered bit set. Returns the
// entry's result (S_FALSE when nothing was registered).
HRESULT PhysicsBody_UpdateBroadphase(PhysicsBodyProxy* proxy);
// Copies the body's position (the proxy's w kept) and, for rigid kinds, its orientation.
void BodyProxy_SyncTransform(PhysicsBodyProxy* proxy);
Vec4 BodyProxy_GetVelocity(const PhysicsBodyProxy* proxy);
Quat PhysicsBody_GetOrientation(const PhysicsBodyProxy* proxy);
void BodyProxy_SetHeldFlag(PhysicsBodyProxy* proxy, bool on);
// The body's support (rigid kinds), with its normal and point when there is one; null otherwise and
// the outputs untouched.
PhysicsElement* PhysicsBody_GetGroundContact(const PhysicsBodyProxy* proxy, Vec4* normal, Vec4* point);
// The same vectors (zero without a support; each output optional); the support's group id when it is
// a static primitive or a temporary static body, else 0.
std::uint32_t PhysicsBody_GetGroundContactId(const PhysicsBodyProxy* proxy, Vec4* normal, Vec4* point);
// With a platform: carried (0x200000), platform and both stamps stored (the platform's address when
// the stamp is -1); with null: all cleared.
void PhysicsBody_SetPlatform(PhysicsBodyProxy* proxy, const MotionRecord* platform, std::uint32_t stamp);
// First sets or clears the frozen link (0x400000) for moving kinds and 0x800000 (flag b) for point
// masses, then as PhysicsBody_SetPlatform.
void PhysicsBody_SetPlatformFlags(PhysicsBodyProxy* proxy, bool freeze, const MotionRecord* platform,
                                  std::uint32_t stamp, bool flagB);
// A dropped capsule (0x104) standing within 25 degrees of upright is tipped over: a quarter turn per
// second about a horizontal axis, with the matching velocity of its upper end. Other bodies: nothing.
void PhysicsBody_TipOverCapsule(PhysicsBodyProxy* proxy);
// Moves the body; static kinds keep their radius lane and move their shape's centre too.
void PhysicsBody_Translate(PhysicsBodyProxy* proxy, Vec4 offset);

// Shared proxy operations for the kind classes.
void BodyProxy_Release(PhysicsObject* object);
void BodyProxy_Destroy(PhysicsObject* object);
void BodyProxy_ClearSupport(PhysicsObject* object);
bool BodyProxy_ForgetPlatform(PhysicsObject* object, const void* const* platforms, std::int32_t count);
void BodyProxy_Destruct(PhysicsObject* object);
void BodyProxy_Noop(PhysicsObject* object);
// setState of the rigid kinds (primitives, hulls, compounds): placed at rest and awake and the shape
// block updated; CO_E_NOTINITIALIZED while the body has no shape.
HRESULT BodyProxy_SetRigidState(PhysicsObject* object, Vec4 position, Quat orientation, Vec4 linear, Vec4 angular);
// bounds of hulls and compounds: the box their shape block keeps at [1] (centre) and [2] (half extents).
void BodyProxy_ShapeBoxBounds(const PhysicsObject* object, Vec4* centre, Vec4* half);
// Constructs the proxy head in front of its body (identity rotation, flags 0).
void BodyProxy_Construct(PhysicsBodyProxy* proxy, const PhysicsObjectClass* objectClass, std::int32_t kind,
                         PhysicsElement* body);
// The end of every kind's creation, after its setup returned `setUp`: the body placed at the origin at
// rest through the class's setState and owned by the proxy; false, with the proxy destroyed, when the
// setup or the placing failed.
bool BodyProxy_PlaceCreated(PhysicsBodyProxy* proxy, HRESULT setUp);
