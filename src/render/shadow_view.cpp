#include "render/shadow_view.h"

#include "core/quat.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>

namespace shadow_view_cpp
{

VolumeArena g_arena;
// The corner points of the warp fit: eight per volume, for a full arena of one-entry boxes.
Vec4 g_corners[kVolumeArenaCapacity * 8];

constexpr float kParallelCos = 0.99609375f;
constexpr float kTiny = 1.0f / 65536.0f;

float FlagsAsFloat(std::uint32_t flags)
{
    return std::bit_cast<float>(flags);
}

// Reserves `size` entries at the front or the back; null when they would meet the other end.
VolumeEntry* Reserve(bool atFront, std::uint32_t size)
{
    VolumeArena& arena = g_arena;
    if (arena.entries == nullptr)
        return nullptr;
    std::atomic<std::uint32_t>& mine = atFront ? arena.front : arena.back;
    const std::atomic<std::uint32_t>& other = atFront ? arena.back : arena.front;
    const std::uint32_t start = mine.fetch_add(size, std::memory_order_acq_rel);
    if (start + size + other.load(std::memory_order_acquire) > kVolumeArenaCapacity)
    {
        // Leave the index past the capacity: every later push of the frame is dropped as well.
        return nullptr;
    }
    return atFront ? &arena.entries[start] : &arena.entries[kVolumeArenaCapacity - start - size];
}

VolumeEntry* WriteBox(VolumeEntry* at, Vec4 centre, Vec4 halfExtents, std::uint32_t flags)
{
    if (at == nullptr)
        return nullptr;
    at->centre = centre;
    at->extents = {halfExtents.x, halfExtents.y, halfExtents.z, FlagsAsFloat(flags)};
    return at;
}

VolumeEntry* WriteOriented(VolumeEntry* at, Vec4 centre, Vec4 halfExtents, Quat rotation, std::uint32_t flags)
{
    if (WriteBox(at, centre, halfExtents, flags) == nullptr)
        return nullptr;
    at[1].centre = rotation;
    at[1].extents = {0.0f, 0.0f, 0.0f, 0.0f};
    return at;
}

bool IsOriented(const VolumeEntry& entry)
{
    return (VolumeEntry_Flags(entry) & kVolumeOriented) != 0;
}

Vec4 Abs3(Vec4 v)
{
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), 0.0f};
}

// The half extents of a box under the rotation rows of m: each axis the sum of |R| times the extents.
Vec4 ExtentsUnder(const Mat44& m, Vec4 e)
{
    const Vec4 r0 = Abs3(m.r[0]);
    const Vec4 r1 = Abs3(m.r[1]);
    const Vec4 r2 = Abs3(m.r[2]);
    return {e.x * r0.x + e.y * r1.x + e.z * r2.x, e.x * r0.y + e.y * r1.y + e.z * r2.y,
            e.x * r0.z + e.y * r1.z + e.z * r2.z, 0.0f};
}

Vec4 RotateRows(const Mat44& m, Vec4 v)
{
    return {v.x * m.r[0].x + v.y * m.r[1].x + v.z * m.r[2].x, v.x * m.r[0].y + v.y * m.r[1].y + v.z * m.r[2].y,
            v.x * m.r[0].z + v.y * m.r[1].z + v.z * m.r[2].z, 0.0f};
}

Vec4 TransformPoint(const Mat44& m, Vec4 p)
{
    Vec4 out = RotateRows(m, p);
    out.x += m.r[3].x;
    out.y += m.r[3].y;
    out.z += m.r[3].z;
    out.w = 1.0f;
    return out;
}

Vec4 TransformFull(const Mat44& m, Vec4 p)
{
    return {p.x * m.r[0].x + p.y * m.r[1].x + p.z * m.r[2].x + m.r[3].x,
            p.x * m.r[0].y + p.y * m.r[1].y + p.z * m.r[2].y + m.r[3].y,
            p.x * m.r[0].z + p.y * m.r[1].z + p.z * m.r[2].z + m.r[3].z,
            p.x * m.r[0].w + p.y * m.r[1].w + p.z * m.r[2].w + m.r[3].w};
}

// The rotation matrix (rows) of a quaternion.
Mat44 RowsOf(Quat q)
{
    Mat44 m;
    Mat44_SetIdentity(&m);
    m.r[0] = Quat_RotateVector({1.0f, 0.0f, 0.0f, 0.0f}, q);
    m.r[1] = Quat_RotateVector({0.0f, 1.0f, 0.0f, 0.0f}, q);
    m.r[2] = Quat_RotateVector({0.0f, 0.0f, 1.0f, 0.0f}, q);
    return m;
}

// The half extents of a volume along the axes of its frame.
Vec4 AxisExtents(const VolumeEntry* v)
{
    if (!IsOriented(*v))
        return Abs3(v->extents);
    const Mat44 r = RowsOf(v[1].centre);
    return ExtentsUnder(r, v->extents);
}

// Corner i of a volume (bit 0: +x, bit 1: +y, bit 2: +z of the half extents), in its frame.
Vec4 Corner(const VolumeEntry* v, int i)
{
    Vec4 offset{(i & 1) != 0 ? v->extents.x : -v->extents.x, (i & 2) != 0 ? v->extents.y : -v->extents.y,
                (i & 4) != 0 ? v->extents.z : -v->extents.z, 0.0f};
    if (IsOriented(*v))
        offset = Quat_RotateVector(offset, v[1].centre);
    return {v->centre.x + offset.x, v->centre.y + offset.y, v->centre.z + offset.z, 1.0f};
}

struct Bounds
{
    Vec4 min{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    Vec4 max{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
    void Add(Vec4 p)
    {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z), 0.0f};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z), 0.0f};
    }
    Vec4 Centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f, 1.0f}; }
    Vec4 Half() const { return {(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f, 0.0f}; }
};

// The axis-aligned bounds of a list's volumes in their own frame.
Bounds ListBounds(const VolumeList& list)
{
    Bounds b;
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        const VolumeEntry* v = list.items[i];
        const Vec4 e = AxisExtents(v);
        b.Add({v->centre.x - e.x, v->centre.y - e.y, v->centre.z - e.z, 0.0f});
        b.Add({v->centre.x + e.x, v->centre.y + e.y, v->centre.z + e.z, 0.0f});
    }
    return b;
}

// The bounds of every corner of a list's volumes through the full matrix, divided by w.
Bounds ProjectedCornerBounds(const VolumeList& list, const Mat44& m)
{
    Bounds b;
    for (std::uint32_t i = 0; i < list.count; ++i)
        for (int c = 0; c < 8; ++c)
        {
            const Vec4 p = TransformFull(m, Corner(list.items[i], c));
            const float w = p.w != 0.0f ? p.w : kTiny;
            b.Add({p.x / w, p.y / w, p.z / w, 0.0f});
        }
    return b;
}

// The bounds of a list's volumes moved into a frame by the |R| rule.
Bounds ListBoundsIn(const VolumeList& list, const Mat44& frame)
{
    Bounds b;
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        const VolumeEntry* v = list.items[i];
        const Vec4 c = TransformPoint(frame, v->centre);
        const Vec4 e = ExtentsUnder(frame, AxisExtents(v));
        b.Add({c.x - e.x, c.y - e.y, c.z - e.z, 0.0f});
        b.Add({c.x + e.x, c.y + e.y, c.z + e.z, 0.0f});
    }
    return b;
}

// Slab test of a ray against a box: the point at the largest entry distance when it is not negative,
// else at the smallest exit distance.
Vec4 RayBoxPoint(Vec4 origin, Vec4 direction, const Bounds& box)
{
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    float entry = -FLT_MAX;
    float exit = FLT_MAX;
    for (int a = 0; a < 3; ++a)
    {
        if (std::fabs(d[a]) <= kTiny)
            continue;
        const float t0 = (lo[a] - o[a]) / d[a];
        const float t1 = (hi[a] - o[a]) / d[a];
        entry = std::max(entry, std::min(t0, t1));
        exit = std::min(exit, std::max(t0, t1));
    }
    const float t = entry >= 0.0f ? entry : (exit != FLT_MAX ? exit : 0.0f);
    return {origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z, 1.0f};
}

bool ListAppend(VolumeList* list, const VolumeEntry* entry)
{
    if (list->count == list->capacity)
    {
        const std::uint32_t capacity = list->capacity != 0 ? list->capacity * 2 : 64;
        auto** grown = static_cast<const VolumeEntry**>(std::realloc(list->items, capacity * sizeof(VolumeEntry*)));
        if (grown == nullptr)
            return false;
        list->items = grown;
        list->capacity = capacity;
    }
    list->items[list->count++] = entry;
    return true;
}

Vec4 LightInCamera(const ShadowView* view)
{
    return RotateRows(view->cameraView, view->lightDirection);
}

Mat44 Rows(Vec4 r0, Vec4 r1, Vec4 r2, Vec4 r3)
{
    Mat44 m;
    m.r[0] = r0;
    m.r[1] = r1;
    m.r[2] = r2;
    m.r[3] = r3;
    return m;
}

Mat44 Product(const Mat44& a, const Mat44& b)
{
    Mat44 out;
    Mat44_Multiply(&out, &a, &b);
    return out;
}

bool Normal(float value)
{
    return std::fpclassify(value) == FP_NORMAL;
}

int FitWarp(ShadowView* view, float cosine)
{
    if (view->casters.count == 0 || view->receivers.count == 0)
        return 0;
    // a. The light frame B: u1 across the view, Lv along the light, u2 their cross product.
    const Vec4 lv = LightInCamera(view);
    const Vec4 u1 = Vec4_Normalize3({-lv.y, lv.x, 0.0f, 0.0f});
    const Vec4 u2 = Vec4_Cross3(lv, u1);
    const Mat44 b =
        Rows({u1.x, lv.x, u2.x, 0.0f}, {u1.y, lv.y, u2.y, 0.0f}, {u1.z, lv.z, u2.z, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    // b.-c. The casters' corners in B.
    Bounds mapped;
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < view->casters.count && n + 8 <= kVolumeArenaCapacity * 8; ++i)
        for (int c = 0; c < 8; ++c)
        {
            const Vec4 p = TransformPoint(b, Corner(view->casters.items[i], c));
            g_corners[n++] = p;
            mapped.Add(p);
        }
    const Vec4 centre = mapped.Centre();
    // d.-e. The eye distance from the depth range, and the eye above the casters.
    const float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
    const float fn = view->fittedNear.x;
    const float ff = view->fittedFar.x;
    const float nl = view->nearLimits.x;
    const float fl = view->farLimits.x;
    const float nearDistance = ((fn + std::sqrt(fn * ff)) + (nl + std::sqrt(nl * fl))) / (2.0f * sine);
    const float np = nearDistance * 1.1f + 0.1f;
    const Vec4 eye{centre.x, centre.y, mapped.max.z + np, 1.0f};
    // f. The opening of the warp.
    float zmin = FLT_MAX;
    float mx = 0.0f;
    float my = 0.0f;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float dx = g_corners[i].x - eye.x;
        const float dy = g_corners[i].y - eye.y;
        const float dz = g_corners[i].z - eye.z;
        zmin = std::min(zmin, dz);
        if (dz != 0.0f)
        {
            mx = std::max(mx, std::fabs(dx / dz));
            my = std::max(my, std::fabs(dy / dz));
        }
    }
    if (mx == 0.0f || my == 0.0f)
        return 0;
    // g.-i. M = B T W Q.
    const float farZ = np - zmin;
    const Mat44 t = Rows({1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                         {-eye.x, -eye.y, -eye.z, 1.0f});
    const Mat44 w = Rows({1.0f / mx, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f / my, 0.0f, 0.0f},
                         {0.0f, 0.0f, 1.0f / (np - farZ), -1.0f}, {0.0f, 0.0f, np / (np - farZ), 0.0f});
    const Mat44 q =
        Rows({1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f, 0.0f}, {0.0f, 2.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.5f, 1.0f});
    Mat44 m = Product(Product(Product(b, t), w), q);
    // j. Stretch the receivers over x and y in [-1, 1].
    const Bounds r = ProjectedCornerBounds(view->receivers, m);
    const Vec4 lo{std::max(r.min.x, -1.0f), std::max(r.min.y, -1.0f), 0.0f, 0.0f};
    const Vec4 hi{std::min(r.max.x, 1.0f), std::min(r.max.y, 1.0f), 0.0f, 0.0f};
    const float sx = hi.x - lo.x;
    const float sy = hi.y - lo.y;
    if (Normal(sx) && Normal(sy))
    {
        const float cx = (hi.x + lo.x) * 0.5f;
        const float cy = (hi.y + lo.y) * 0.5f;
        const Mat44 s = Rows({2.0f / sx, 0.0f, 0.0f, 0.0f}, {0.0f, 2.0f / sy, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                             {-2.0f * cx / sx, -2.0f * cy / sy, 0.0f, 1.0f});
        m = Product(m, s);
    }
    // k.
    view->lightViewProjection = Product(view->cameraView, m);
    view->lightProjection = view->lightViewProjection;
    Mat44_SetIdentity(&view->lightView);
    return 1;
}

} // namespace shadow_view_cpp

// ---- the arena ----

HRESULT VolumeArena_Init()
{
    VolumeArena& arena = shadow_view_cpp::g_arena;
    if (arena.entries == nullptr)
    {
        arena.entries = static_cast<VolumeEntry*>(
            ::operator new (kVolumeArenaCapacity * sizeof(VolumeEntry), std::align_val_t{128}, std::nothrow));
        if (arena.entries == nullptr)
            return E_OUTOFMEMORY;
    }
    VolumeArena_Reset();
    return S_OK;
}

void VolumeArena_Free()
{
    VolumeArena& arena = shadow_view_cpp::g_arena;
    ::operator delete (arena.entries, std::align_val_t{128});
    arena.entries = nullptr;
    VolumeArena_Reset();
}

void VolumeArena_Reset()
{
    shadow_view_cpp::g_arena.front.store(0, std::memory_order_release);
    shadow_view_cpp::g_arena.back.store(0, std::memory_order_release);
}

VolumeArena& VolumeArena_Get()
{
    return shadow_view_cpp::g_arena;
}

std::uint32_t VolumeEntry_Flags(const VolumeEntry& entry)
{
    return std::bit_cast<std::uint32_t>(entry.extents.w);
}

VolumeEntry* VolumeArena_PushBox(Vec4 centre, Vec4 halfExtents)
{
    return shadow_view_cpp::WriteBox(shadow_view_cpp::Reserve(true, 1), centre, halfExtents, 0x7FFFFFFFu);
}

VolumeEntry* VolumeArena_PushOrientedBox(Vec4 centre, Vec4 halfExtents, Quat rotation)
{
    return shadow_view_cpp::WriteOriented(shadow_view_cpp::Reserve(true, 2), centre, halfExtents, rotation,
                                          0xFFFFFFFFu);
}

VolumeEntry* VolumeArena_PushBack(const VolumeEntry& entry)
{
    VolumeEntry* at = shadow_view_cpp::Reserve(false, 1);
    if (at != nullptr)
        *at = entry;
    return at;
}

VolumeEntry* VolumeArena_PushBackOrientedBox(Vec4 centre, Vec4 halfExtents, Quat rotation)
{
    return shadow_view_cpp::WriteOriented(shadow_view_cpp::Reserve(false, 2), centre, halfExtents, rotation,
                                          kVolumeOriented);
}

// ---- the view ----

ShadowView* ShadowView_Create()
{
    void* block = ::operator new (sizeof(ShadowView), std::align_val_t{128}, std::nothrow);
    if (block == nullptr)
        return nullptr;
    auto* view = new (block) ShadowView;
    ShadowView_Init(view);
    return view;
}

void ShadowView_Destroy(ShadowView* view)
{
    if (view == nullptr)
        return;
    ShadowView_FreeLists(view);
    view->~ShadowView();
    ::operator delete (view, std::align_val_t{128});
}

void ShadowView_Init(ShadowView* view)
{
    for (Mat44* m : {&view->lightView, &view->lightProjection, &view->lightViewProjection, &view->cameraView,
                     &view->cameraProjection})
        Mat44_SetIdentity(m);
    view->casters = {};
    view->receivers = {};
    ShadowView_SetDepthLimits(view, 1.0f, 1000.0f);
    view->fittedNear = view->nearLimits;
    view->fittedFar = view->farLimits;
    view->lightDirection = {0.0f, -1.0f, 0.0f, 0.0f};
}

void ShadowView_FreeLists(ShadowView* view)
{
    std::free(view->casters.items);
    std::free(view->receivers.items);
    view->casters = {};
    view->receivers = {};
}

void ShadowView_SetDepthLimits(ShadowView* view, float nearZ, float farZ)
{
    view->nearLimits = {nearZ, nearZ, nearZ, nearZ};
    view->farLimits = {farZ, farZ, farZ, farZ};
}

void ShadowView_SetLightDirection(ShadowView* view, Vec4 direction)
{
    view->lightDirection = Vec4_Normalize3({direction.x, direction.y, direction.z, 0.0f});
    view->lightDirection.w = 0.0f;
}

Quat ShadowView_RotationQuat(const Mat44* m)
{
    // The column-convention matrix c[i][j] = m.r[j][i]; the trace method with the largest-diagonal
    // branches.
    const float c00 = m->r[0].x, c11 = m->r[1].y, c22 = m->r[2].z;
    const float c01 = m->r[1].x, c02 = m->r[2].x, c10 = m->r[0].y;
    const float c12 = m->r[2].y, c20 = m->r[0].z, c21 = m->r[1].z;
    const float trace = c00 + c11 + c22;
    Quat q;
    if (trace > 0.0f)
    {
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        q = {(c21 - c12) * s, (c02 - c20) * s, (c10 - c01) * s, 0.25f / s};
    }
    else if (c00 > c11 && c00 > c22)
    {
        const float s = 2.0f * std::sqrt(1.0f + c00 - c11 - c22);
        q = {0.25f * s, (c01 + c10) / s, (c02 + c20) / s, (c21 - c12) / s};
    }
    else if (c11 > c22)
    {
        const float s = 2.0f * std::sqrt(1.0f + c11 - c00 - c22);
        q = {(c01 + c10) / s, 0.25f * s, (c12 + c21) / s, (c02 - c20) / s};
    }
    else
    {
        const float s = 2.0f * std::sqrt(1.0f + c22 - c00 - c11);
        q = {(c02 + c20) / s, (c12 + c21) / s, 0.25f * s, (c10 - c01) / s};
    }
    return q;
}

bool ShadowView_Collect(ShadowView* view)
{
    using namespace shadow_view_cpp;
    VolumeArena& arena = g_arena;
    const Quat cameraRotation = ShadowView_RotationQuat(&view->cameraView);
    arena.back.store(0, std::memory_order_release);
    view->casters.count = 0;
    view->receivers.count = 0;
    float largest = -FLT_MAX;
    float smallest = FLT_MAX;
    const std::uint32_t front = std::min(arena.front.load(std::memory_order_acquire), kVolumeArenaCapacity);
    for (std::uint32_t i = 0; arena.entries != nullptr && i < front; ++i)
    {
        const VolumeEntry& entry = arena.entries[i];
        const bool oriented = IsOriented(entry);
        if (oriented && i + 1 >= front)
            break; // a torn oriented box at the end: its rotation is not there
        if ((VolumeEntry_Flags(entry) & kVolumeFitBit) != 0)
        {
            const Vec4 centre = TransformPoint(view->cameraView, entry.centre);
            VolumeEntry* copy = nullptr;
            if (oriented)
            {
                const Quat combined = Quat_Mul(cameraRotation, arena.entries[i + 1].centre);
                copy = VolumeArena_PushBackOrientedBox(centre, entry.extents, combined);
            }
            else
            {
                VolumeEntry moved{centre, ExtentsUnder(view->cameraView, entry.extents)};
                moved.extents.w = FlagsAsFloat(0);
                copy = VolumeArena_PushBack(moved);
            }
            if (copy != nullptr && ListAppend(&view->casters, copy) && ListAppend(&view->receivers, copy))
            {
                const float extent = AxisExtents(copy).z;
                largest = std::max(largest, copy->centre.z + extent);
                smallest = std::min(smallest, copy->centre.z - extent);
            }
            else if (copy != nullptr && view->casters.count > view->receivers.count)
            {
                --view->casters.count; // the two lists hold the same volumes
            }
        }
        if (oriented)
            ++i;
    }
    if (view->casters.count != 0)
    {
        const float nearZ = -largest;
        const float farZ = -smallest;
        view->fittedNear = {std::max(view->nearLimits.x, nearZ), std::max(view->nearLimits.y, nearZ),
                            std::max(view->nearLimits.z, nearZ), std::max(view->nearLimits.w, nearZ)};
        view->fittedFar = {std::min(view->farLimits.x, farZ), std::min(view->farLimits.y, farZ),
                           std::min(view->farLimits.z, farZ), std::min(view->farLimits.w, farZ)};
    }
    else
    {
        view->fittedNear = view->nearLimits;
        view->fittedFar = view->farLimits;
    }
    const Vec4& n = view->fittedNear;
    const Vec4& f = view->fittedFar;
    return n.x < f.x && n.y < f.y && n.z < f.z && n.w < f.w;
}

int ShadowView_Fit(ShadowView* view)
{
    const Vec4 lv = shadow_view_cpp::LightInCamera(view);
    const float cosine = lv.z;
    if (!ShadowView_Collect(view))
        return 0;
    if (std::fabs(cosine) >= shadow_view_cpp::kParallelCos)
        return ShadowView_FitUniform(view);
    return shadow_view_cpp::FitWarp(view, cosine);
}

int ShadowView_FitUniform(ShadowView* view)
{
    using namespace shadow_view_cpp;
    if (view->casters.count == 0 || view->receivers.count == 0)
        return 0;
    const Vec4 lv = LightInCamera(view);
    const Bounds receivers = ListBounds(view->receivers);
    const Vec4 centre = receivers.Centre();
    const Vec4 exitPoint = RayBoxPoint(centre, {-lv.x, -lv.y, -lv.z, 0.0f}, receivers);
    const Vec4 offset{exitPoint.x - centre.x, exitPoint.y - centre.y, exitPoint.z - centre.z, 0.0f};
    Vec4 eye;
    if (std::fabs(offset.x) <= kTiny && std::fabs(offset.y) <= kTiny && std::fabs(offset.z) <= kTiny)
        eye = {centre.x - lv.x, centre.y - lv.y, centre.z - lv.z, 1.0f};
    else
        eye = {centre.x + 2.0f * offset.x, centre.y + 2.0f * offset.y, centre.z + 2.0f * offset.z, 1.0f};
    const Vec4 up = std::fabs(lv.y) > kParallelCos ? Vec4{0.0f, 0.0f, -1.0f, 0.0f} : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    Mat44 light;
    Mat44_LookAt(&light, eye, centre, up);
    const Bounds r = ListBoundsIn(view->receivers, light);
    const Bounds c = ListBoundsIn(view->casters, light);
    Mat44_OrthoOffCenter(&view->lightProjection, r.min.x, r.max.x, r.min.y, r.max.y, -c.max.z, -r.min.z);
    view->lightView = Product(view->cameraView, light);
    view->lightViewProjection = Product(view->lightView, view->lightProjection);
    return 1;
}
