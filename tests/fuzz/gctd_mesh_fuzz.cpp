// Fuzz target: collision meshes over GCTD images. The input is the image (an exact-size 16-byte aligned
// copy); an accepted image becomes a mesh shape, a posed mesh over it and a one-shape collision tree,
// and each is asked one query of every kind and mode, plain and with exclusion sets.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_mesh_shape.h"
#include "physics/collision/collision_tree.h"
#include "physics/collision/posed_mesh_shape.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{

void Quiet(const char*) {}

volatile std::uint32_t g_sink = 0;

// Results summed wide: gathers may answer E_FAIL.
template <class... T>
void Sink(T... values)
{
    const std::int64_t sum = (std::int64_t{0} + ... + static_cast<std::int64_t>(values));
    g_sink = g_sink + static_cast<std::uint32_t>(sum);
}

bool Ready()
{
    static const bool ready = SUCCEEDED(Mem_InitHeaps()) && SUCCEEDED(CollisionHandleTable_Init());
    return ready;
}

void AskEverything(CollisionShape* s, std::uint32_t lo, std::uint32_t hi)
{
    const Vec4 a{-4.0f, 1.5f, 0.25f, 0.0f}, b{4.0f, -1.0f, 0.5f, 0.0f};
    const Segment seg = Segment_Make(a, b);
    const MovingSphere sweep = MovingSphere_Make(a, b, 0.5f);
    const Capsule capsule = Segment_Make(a, b, 0.75f);
    const Sphere sphere{Vec4{0.25f, 0.5f, 0.0f, 1.0f}};
    const Aabb box{Vec4{0.0f, 0.0f, 0.0f, 1.7320508f}, Vec4{1.0f, 1.0f, 1.0f, 0.0f}};
    const Obb obb{Vec4{0.0f, 0.0f, 0.0f, 1.7320508f}, Vec4{1.0f, 1.0f, 1.0f, 0.0f},
                  Quat{0.0f, 0.38268343f, 0.0f, 0.92387953f}};
    const Quad quad{Vec4{0.0f, 1.0f, 0.0f, 0.0f},
                    {Vec4{-1.0f, 0.0f, 1.0f, 0.0f}, Vec4{1.0f, 0.0f, 1.0f, 0.0f}, Vec4{1.0f, 0.0f, -1.0f, 0.0f},
                     Vec4{-1.0f, 0.0f, -1.0f, 0.0f}}};
    const CollisionTypeMask m = 0xFFFFFFFFu;
    CollisionHit hit;
    Sink(s->SphereAnyExcluding(&sphere, lo, hi, m), s->SweepAnyExcluding(&sweep, lo, hi, m),
         s->SegmentAnyExcluding(&seg, lo, hi, m));
    Sink(s->SphereClosestExcluding(&hit, &sphere, lo, hi, m), s->SweepClosestExcluding(&hit, &sweep, lo, hi, m),
         s->SegmentClosestExcluding(&hit, &seg, lo, hi, m));
    Sink(s->SphereAny(&sphere, m), s->SweepAny(&sweep, m), s->SegmentAny(&seg, m));
    Sink(s->SphereClosest(&hit, &sphere, m), s->SweepClosest(&hit, &sweep, m), s->SegmentClosest(&hit, &seg, m));
    Sink(s->QuadOverlapExcluding(&quad, lo, hi, m), s->CapsuleOverlapExcluding(&capsule, lo, hi, m),
         s->SegmentOverlapExcluding(&seg, lo, hi, m), s->OrientedBoxOverlapExcluding(&obb, lo, hi, m),
         s->BoxOverlapExcluding(&box, lo, hi, m), s->SphereOverlapExcluding(&sphere, lo, hi, m));
    Sink(s->QuadOverlap(&quad, m), s->CapsuleOverlap(&capsule, m), s->SegmentOverlap(&seg, m),
         s->OrientedBoxOverlap(&obb, m), s->BoxOverlap(&box, m), s->SphereOverlap(&sphere, m));
    alignas(16) CollisionPrimitive slots[8];
    ContactList list = ContactList_Make(slots, 8);
    Sink(s->GatherSegmentExcluding(&list, &seg, lo, hi, m), s->GatherQuadExcluding(&list, &quad, lo, hi, m),
         s->GatherCapsuleExcluding(&list, &capsule, lo, hi, m), s->GatherOrientedBoxExcluding(&list, &obb, lo, hi, m),
         s->GatherBoxExcluding(&list, &box, lo, hi, m), s->GatherSphereExcluding(&list, &sphere, lo, hi, m));
    list = ContactList_Make(slots, 8);
    Sink(s->GatherSegment(&list, &seg, m), s->GatherQuad(&list, &quad, m), s->GatherCapsule(&list, &capsule, m),
         s->GatherOrientedBox(&list, &obb, m), s->GatherBox(&list, &box, m), s->GatherSphere(&list, &sphere, m));
    alignas(16) CollisionPrimitive prim;
    Sink(s->GetPrimitive(&prim, 0) != nullptr);
    Sink(s->GetPrimitive(&prim, s->primitiveCount) != nullptr);
    for (std::uint32_t i = 25; i < 29; ++i)
        Sink(s->GetPartRecord(i) != nullptr);
    Sink(s->GetPartRecordOfPrimitive(0xFFFFFFFFu) != nullptr);
}

void AskTree(CollisionShape* s)
{
    CollisionTree* tree = CollisionTree_Create();
    if (tree == nullptr)
        return;
    CollisionTree_BeginEdit(tree);
    CollisionTree_AddShape(tree, s->handle);
    CollisionTree_EndEdit(tree);
    const Segment seg = Segment_Make(Vec4{-4.0f, 1.5f, 0.25f, 0.0f}, Vec4{4.0f, -1.0f, 0.5f, 0.0f});
    const MovingSphere sweep = MovingSphere_Make(seg.start, seg.end, 0.3f);
    const Sphere sphere{Vec4{0.25f, 0.5f, 0.0f, 1.0f}};
    const Aabb box{Vec4{0.0f, 0.0f, 0.0f, 1.7320508f}, Vec4{1.0f, 1.0f, 1.0f, 0.0f}};
    CollisionHit hit;
    alignas(16) CollisionPrimitive slots[4];
    ContactList list = ContactList_Make(slots, 4);
    Sink(CollisionTree_RayCastClosest(tree, &seg, &hit, ~0u), CollisionTree_SweepClosest(tree, &sweep, &hit, ~0u),
         CollisionTree_SphereClosest(tree, &hit, &sphere, ~0u), CollisionTree_AnyHit(tree, &seg, ~0u));
    Sink(CollisionTree_GatherInBox(tree, &list, &box, ~0u), CollisionTree_GatherSphere(tree, &list, &sphere),
         CollisionTree_GatherSegment(tree, &list, &seg));
    CollisionTree_Clear(tree);
    ProcessHeap_FreeAligned(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x100000 || !Ready())
        return 0;
    DiagSink previous = Diag_SetSink(&Quiet);
    const auto bytes = static_cast<std::uint32_t>(size);
    auto* image = static_cast<std::uint8_t*>(::operator new[](bytes + 1, std::align_val_t{16}));
    if (bytes != 0)
        std::memcpy(image, data, bytes);
    if (CollisionMeshShape* mesh = CollisionMeshShape_Create(image, bytes))
    {
        Gctd_ConvertTypeMasks(mesh->image);
        AskEverything(mesh, 0, 0);
        AskEverything(mesh, ~0u, ~0u);
        AskEverything(mesh, ~2u, ~0u);
        AskEverything(mesh, 0x5u, 0x80000000u);
        AskTree(mesh);
        static Mat44 nodes[64];
        for (Mat44& n : nodes)
            Mat44_SetIdentity(&n);
        if (PosedMeshShape* posed = PosedMeshShape_Create(&mesh->handle, nodes, 64, nullptr))
        {
            AskEverything(posed, 0, 0);
            AskEverything(posed, ~1u, ~0u);
            RefObject_Release(posed);
        }
        RefObject_Release(mesh);
    }
    ::operator delete[](image, std::align_val_t{16});
    Diag_SetSink(previous);
    return 0;
}
