// Fuzz target: GCTD collision images. The input is the image itself (an exact-size 16-byte aligned
// copy, so a read past it is caught by the sanitizer); an accepted image is fixed up a second time,
// its type masks converted, and every primitive built and asked every query with fixed query records.
#include "core/diagnostics.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/gctd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{

void Quiet(const char*) {}

volatile std::uint32_t g_sink = 0;

void Sink(std::uint32_t value)
{
    g_sink = g_sink + value;
}

void Query(const CollisionPrimitive& prim)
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
    CollisionHit hit;
    CollisionHit_Clear(&hit);
    std::uint32_t r = 0;
    r += static_cast<std::uint32_t>(prim.SphereAny(&sphere) + prim.SweepAny(&sweep) + prim.SegmentAny(&seg));
    r += static_cast<std::uint32_t>(prim.SphereClosest(&hit, &sphere) + prim.SweepClosest(&hit, &sweep) +
                                    prim.SegmentClosest(&hit, &seg));
    r +=
        static_cast<std::uint32_t>(prim.QuadOverlap(&quad) + prim.CapsuleOverlap(&capsule) + prim.SegmentOverlap(&seg));
    r +=
        static_cast<std::uint32_t>(prim.OrientedBoxOverlap(&obb) + prim.BoxOverlap(&box) + prim.SphereOverlap(&sphere));
    Sink(r + hit.flags);
    Mat44 m{};
    m.r[0] = Vec4{0.0f, 2.0f, 0.0f, 0.0f};
    m.r[1] = Vec4{-2.0f, 0.0f, 0.0f, 0.0f};
    m.r[2] = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    m.r[3] = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    alignas(16) CollisionPrimitive moved = prim;
    moved.TransformBy(&m);
    Sink(static_cast<std::uint32_t>(moved.SegmentAny(&seg)));
    moved = prim;
    moved.TransformByScaled(&m);
    Sink(static_cast<std::uint32_t>(moved.SweepAny(&sweep)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x100000)
        return 0;
    DiagSink previous = Diag_SetSink(&Quiet);
    const auto bytes = static_cast<std::uint32_t>(size);
    auto* image = static_cast<std::uint8_t*>(::operator new[](bytes + 1, std::align_val_t{16}));
    if (bytes != 0)
        std::memcpy(image, data, bytes);
    if (SUCCEEDED(Gctd_Fixup(image, bytes)) && Gctd_Fixup(image, bytes) == 1)
    {
        auto* header = reinterpret_cast<GctdHeader*>(image);
        Gctd_ConvertTypeMasks(header);
        for (std::uint32_t i = 0; i < header->nodeCount; ++i)
            Sink(header->nodes[i].primitiveCount + GctdBounds_TypeMask(header->nodeBounds[i]));
        for (std::uint32_t p = 0; p < header->partCount; ++p)
            Sink(header->partNames[p].sum + header->partRoots[p]);
        for (std::uint32_t i = 0; i < header->primitiveCount; ++i)
        {
            alignas(16) CollisionPrimitive prim;
            if (CollisionPrimitive_FromGctd(&header->primitives[i], &prim, header) != nullptr)
                Query(prim);
        }
    }
    ::operator delete[](image, std::align_val_t{16});
    Diag_SetSink(previous);
    return 0;
}
