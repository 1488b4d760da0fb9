#include "render/occlusion_buffer.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "entity/entity_registry.h"
#include "render/device/device_lifecycle.h"
#include "stage/automatic_door.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

namespace
{

OcclusionBuffer g_buffer{};
void* g_gridMemory = nullptr;

// View-space point to buffer pixels {x, y, 1/w, 1}.
Vec4 Project(const OcclusionBuffer* buffer, const Vec4& p)
{
    const Vec4 h = Vec4_Transform({p.x, p.y, p.z, 1.0f}, &buffer->matrix);
    const float inverse = 1.0f / h.w;
    return {h.x * inverse, h.y * inverse, h.z * inverse, 1.0f};
}

Vec4* Vertices(OcclusionBuffer* buffer)
{
    return reinterpret_cast<Vec4*>(buffer->grid);
}

// Reserves six vertices and writes the two triangles (a, b, c) and (c, d, a) when they fit.
void AddQuad(OcclusionBuffer* buffer, const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& d)
{
    const std::int32_t first = buffer->vertexCount.fetch_add(6);
    if (first > kOcclusionMaxVertices - 6)
        return;
    Vec4* v = Vertices(buffer) + first;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = c;
    v[4] = d;
    v[5] = a;
}

std::uint32_t StripeBytes(int threads)
{
    const std::uint32_t share =
        (kOcclusionGridBytes + static_cast<std::uint32_t>(threads) - 1) / static_cast<std::uint32_t>(threads);
    return (share + 4095) & ~4095u;
}

int ClampInt(float v, int high)
{
    const float c = std::min(std::max(v, 0.0f), static_cast<float>(high));
    return static_cast<int>(std::nearbyint(c));
}

// Running minimums of depths, started at the object's nearest 1/w: a depth below it becomes the
// minimum and a NaN depth never does (the depth is the first operand, and a minimum keeps its second
// when either is NaN), so the answer is the plain "some depth < nearest" of every depth folded in,
// and a NaN nearest stays NaN and hides. Eight independent chains let the loads stream instead of
// each minimum waiting on the one before.
struct DepthLows
{
    __m128 lane[8];

    explicit DepthLows(__m128 start)
    {
        for (__m128& l : lane)
            l = start;
    }

    // Which lane takes which depth does not matter, only the smallest of all: a run's tail is read as
    // its last four depths (again reading some already folded), and only runs shorter than four go
    // one depth at a time.
    void Fold(const float* p, int count)
    {
        int i = 0;
        for (; i + 32 <= count; i += 32)
            for (int k = 0; k < 8; ++k)
                lane[k] = _mm_min_ps(_mm_loadu_ps(p + i + 4 * k), lane[k]);
        for (; i + 4 <= count; i += 4)
            lane[0] = _mm_min_ps(_mm_loadu_ps(p + i), lane[0]);
        if (i == count)
            return;
        if (count >= 4)
        {
            lane[1] = _mm_min_ps(_mm_loadu_ps(p + count - 4), lane[1]);
            return;
        }
        for (; i < count; ++i)
            lane[1] = _mm_min_ps(_mm_load1_ps(p + i), lane[1]);
    }

    bool Below(__m128 nearest) const
    {
        const __m128 a = _mm_min_ps(_mm_min_ps(lane[0], lane[1]), _mm_min_ps(lane[2], lane[3]));
        const __m128 b = _mm_min_ps(_mm_min_ps(lane[4], lane[5]), _mm_min_ps(lane[6], lane[7]));
        return _mm_movemask_ps(_mm_cmplt_ps(_mm_min_ps(a, b), nearest)) != 0;
    }
};

void MergeJobEntry(void* data, std::uint32_t stripe, std::uint64_t context)
{
    OcclusionBuffer_MergeJob(data, stripe, context);
}

} // namespace

void OcclusionBuffer_Clear(OcclusionBuffer* buffer)
{
    buffer->grid = nullptr;
    buffer->vertexCount.store(0);
    buffer->rasterCursor.store(0);
    buffer->tasks = nullptr;
    buffer->initialised = 0;
    buffer->threadCount = 0;
    buffer->enabled = 0;
    buffer->nearVector = buffer->clamp = buffer->pixelScale = buffer->laneOffset = Vec4{0, 0, 0, 0};
    for (float*& g : buffer->threadGrids)
        g = nullptr;
    std::memset(&buffer->matrix, 0, sizeof buffer->matrix);
}

HRESULT OcclusionBuffer_Init(int threadCount, void* gridMemory, OcclusionBuffer* buffer)
{
    if (buffer == nullptr || gridMemory == nullptr || threadCount < 1 || threadCount > kOcclusionMaxThreads)
        return E_INVALIDARG;
    buffer->threadCount = static_cast<std::uint16_t>(threadCount);
    for (int i = 0; i < threadCount; ++i)
        buffer->threadGrids[i] = reinterpret_cast<float*>(static_cast<std::uint8_t*>(gridMemory) +
                                                          static_cast<std::size_t>(i) * kOcclusionGridBytes);
    buffer->grid = static_cast<float*>(Mem_AllocAligned(kOcclusionGridBytes, 128));
    if (buffer->grid == nullptr)
        return E_OUTOFMEMORY;
    std::memset(buffer->grid, 0, kOcclusionGridBytes);
    // Each new task goes to the head of phase 31, so the phase runs: a barrier, the raster jobs, a
    // barrier, the merge jobs.
    const int n = threadCount;
    if (n == 1)
    {
        TaskNode_PushFront(&buffer->tasks, TaskRegistry_AddKind3(kPhaseSystemCullingSetup, &MergeJobEntry, buffer));
        TaskNode_PushFront(&buffer->tasks,
                           TaskRegistry_AddKind3(kPhaseSystemCullingSetup, &OcclusionBuffer_RasterJob, buffer));
    }
    else
    {
        TaskRegistry_SetGlobalJob(&MergeJobEntry);
        TaskNode_PushFront(&buffer->tasks, TaskRegistry_AddGlobal(buffer, static_cast<std::uint32_t>(n - 1)));
        for (int s = n - 2; s >= 1; --s)
            TaskNode_PushFront(&buffer->tasks, TaskRegistry_Add(kPhaseSystemCullingSetup, &MergeJobEntry, buffer,
                                                                static_cast<std::uint32_t>(s)));
        TaskNode_PushFront(&buffer->tasks, TaskRegistry_AddKind1(kPhaseSystemCullingSetup, &MergeJobEntry, buffer));
        for (int g = n - 1; g >= 1; --g)
            TaskNode_PushFront(&buffer->tasks, TaskRegistry_Add(kPhaseSystemCullingSetup, &OcclusionBuffer_RasterJob,
                                                                buffer, static_cast<std::uint32_t>(g)));
        TaskNode_PushFront(&buffer->tasks,
                           TaskRegistry_AddKind1(kPhaseSystemCullingSetup, &OcclusionBuffer_RasterJob, buffer));
    }
    buffer->initialised = 1;
    buffer->clamp = {static_cast<float>(kOcclusionColumns), static_cast<float>(kOcclusionRows), 0.0f, 0.0f};
    buffer->laneOffset = {0.0f, -1.0f, -2.0f, -3.0f};
    return S_OK;
}

void OcclusionBuffer_Release(OcclusionBuffer* buffer)
{
    if (buffer == nullptr || buffer->initialised == 0)
        return;
    TaskList_FreeAll(&buffer->tasks);
    Mem_Free(buffer->grid);
    buffer->grid = nullptr;
    buffer->initialised = 0;
    buffer->enabled = 0;
}

void OcclusionBuffer_ResetCounts(OcclusionBuffer* buffer)
{
    buffer->vertexCount.exchange(0);
    buffer->rasterCursor.exchange(0);
}

Mat44 OcclusionBuffer_Matrix(const Mat44& projection)
{
    Mat44 p = projection;
    p.r[0].z = 0.0f;
    p.r[1].z = 0.0f;
    p.r[2].z = 0.0f;
    p.r[3].z = 1.0f;
    Mat44 m;
    for (int row = 0; row < 4; ++row)
    {
        const Vec4& r = p.r[row];
        m.r[row] = {128.0f * r.x + 128.0f * r.w, -56.0f * r.y + 56.0f * r.w, r.z, r.w};
    }
    return m;
}

void OcclusionBuffer_Build(OcclusionBuffer* buffer, float nearZ, const Mat44& projection, const OccluderQuad* quads,
                           int count)
{
    if (buffer == nullptr || buffer->initialised == 0)
        return;
    buffer->enabled = 1;
    buffer->nearVector = {0.0f, 0.0f, -nearZ, 0.0f};
    buffer->matrix = OcclusionBuffer_Matrix(projection);
    buffer->pixelScale = {buffer->matrix.r[0].x, -buffer->matrix.r[1].y, 0.0f, 0.0f};
    for (int i = 0; quads != nullptr && i < count; ++i)
    {
        const OccluderQuad& q = quads[i];
        if (q.enable != 0)
            AddQuad(buffer, q.corners[0], q.corners[1], q.corners[2], q.corners[3]);
    }
}

void OcclusionBuffer_AddDoubleSided(OcclusionBuffer* buffer, const Vec4* q)
{
    if (buffer == nullptr || buffer->grid == nullptr || q == nullptr)
        return;
    AddQuad(buffer, q[0], q[1], q[2], q[3]);
    AddQuad(buffer, q[3], q[2], q[1], q[0]);
}

void OcclusionBuffer_AddDoorQuads(OcclusionBuffer* buffer, const Mat44& view, int viewIndex, Entity* const* doors,
                                  int count)
{
    if (buffer == nullptr || doors == nullptr)
        return;
    count = std::min(count, kOcclusionMaxDoors);
    for (int i = 0; i < count; ++i)
    {
        Vec4 corners[4];
        if (AutomaticDoor_OccluderQuad(doors[i], viewIndex, corners) == 0)
            continue;
        for (Vec4& c : corners)
            c = Vec4_Transform({c.x, c.y, c.z, 1.0f}, &view);
        OcclusionBuffer_AddDoubleSided(buffer, corners);
    }
}

void OcclusionBuffer_AddDoors(OcclusionBuffer* buffer, const Mat44& view, int viewIndex)
{
    EntityRegistry* registry = EntityRegistry_Get();
    if (buffer == nullptr || registry == nullptr)
        return;
    // The temporary door list of the frame: the view job runs on one worker at a time.
    thread_local Entity* doors[kOcclusionMaxDoors];
    const int n = EntityRegistry_ListByType(doors, kOcclusionMaxDoors, registry, kEntityTypeAutomaticDoor);
    OcclusionBuffer_AddDoorQuads(buffer, view, viewIndex, doors, n);
}

void OcclusionBuffer_RasterTriangle(float* grid, const Vec4& a, const Vec4& b, const Vec4& c)
{
    const float area = (c.y - b.y) * (b.x - a.x) - (b.y - a.y) * (c.x - b.x);
    if (!(area < 0.0f))
        return;
    float dzdx = 0.0f;
    float dzdy = 0.0f;
    if (std::fabs(area) > 1.0f / 65536.0f)
    {
        const float nx = (b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y);
        const float ny = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
        dzdx = -nx / area;
        dzdy = -ny / area;
    }
    auto clampTo = [](float v, float high) { return std::min(std::max(v, 0.0f), high); };
    int x0 = static_cast<int>(clampTo(std::floor(std::min({a.x, b.x, c.x})), 256.0f));
    int y0 = static_cast<int>(clampTo(std::floor(std::min({a.y, b.y, c.y})), 112.0f));
    int x1 = static_cast<int>(clampTo(std::ceil(std::max({a.x, b.x, c.x})), 256.0f));
    const int y1 = static_cast<int>(clampTo(std::ceil(std::max({a.y, b.y, c.y})), 112.0f));
    x0 &= ~3;
    x1 = std::min((x1 + 3) & ~3, kOcclusionColumns);
    // Edge functions, non-negative inside a triangle of this winding.
    auto edge = [](const Vec4& p, const Vec4& q, float x, float y)
    { return (q.y - p.y) * (x - p.x) - (q.x - p.x) * (y - p.y); };
    for (int y = y0; y < y1; ++y)
    {
        float* row = grid + static_cast<std::size_t>(y) * kOcclusionColumns;
        const float fy = static_cast<float>(y);
        for (int block = x0; block < x1; block += 4)
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                const float fx = static_cast<float>(block + lane);
                if (edge(a, b, fx, fy) >= 0.0f && edge(b, c, fx, fy) >= 0.0f && edge(c, a, fx, fy) >= 0.0f)
                {
                    const float depth = a.z + dzdx * (fx - a.x) + dzdy * (fy - a.y);
                    float& stored = row[block + lane];
                    if (depth > stored)
                        stored = depth;
                }
            }
        }
    }
}

void OcclusionBuffer_ClipTriangle(const OcclusionBuffer* buffer, float* grid, const Vec4& a, const Vec4& b,
                                  const Vec4& c)
{
    const float plane = buffer->nearVector.z; // -near
    const Vec4 in[3] = {a, b, c};
    bool front[3];
    int inFront = 0;
    for (int i = 0; i < 3; ++i)
    {
        front[i] = in[i].z <= plane;
        inFront += front[i] ? 1 : 0;
    }
    if (inFront == 0)
        return;
    // The polygon that lies in front, in the triangle's order (3 or 4 corners).
    Vec4 poly[4];
    int n = 0;
    for (int i = 0; i < 3; ++i)
    {
        const Vec4& p = in[i];
        const Vec4& q = in[(i + 1) % 3];
        const bool pf = front[i];
        const bool qf = front[(i + 1) % 3];
        if (pf)
            poly[n++] = p;
        if (pf != qf && n < 4)
        {
            const float t = (plane - p.z) / (q.z - p.z);
            poly[n++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, plane, 1.0f};
        }
    }
    Vec4 projected[4];
    for (int i = 0; i < n; ++i)
        projected[i] = Project(buffer, poly[i]);
    for (int i = 1; i + 1 < n; ++i)
        OcclusionBuffer_RasterTriangle(grid, projected[0], projected[i], projected[i + 1]);
}

void OcclusionBuffer_RasterJob(void* data, std::uint32_t gridIndex, std::uint64_t)
{
    auto* buffer = static_cast<OcclusionBuffer*>(data);
    if (buffer == nullptr || gridIndex >= buffer->threadCount || buffer->grid == nullptr)
        return;
    float* grid = buffer->threadGrids[gridIndex];
    std::memset(grid, 0, kOcclusionGridBytes);
    const std::int32_t count = std::min(buffer->vertexCount.load(), kOcclusionMaxVertices);
    const Vec4* v = Vertices(buffer);
    for (std::int32_t i = buffer->rasterCursor.fetch_add(3); i + 2 < count; i = buffer->rasterCursor.fetch_add(3))
        OcclusionBuffer_ClipTriangle(buffer, grid, v[i], v[i + 1], v[i + 2]);
}

void OcclusionBuffer_MergeJob(void* data, std::uint32_t stripe, std::uint64_t)
{
    auto* buffer = static_cast<OcclusionBuffer*>(data);
    if (buffer == nullptr || buffer->grid == nullptr || buffer->threadCount == 0)
        return;
    const std::uint32_t size = StripeBytes(buffer->threadCount);
    const std::uint32_t begin = stripe * size;
    if (begin >= kOcclusionGridBytes)
        return;
    const std::uint32_t end = std::min(begin + size, kOcclusionGridBytes);
    for (std::uint32_t at = begin / 4; at < end / 4; ++at)
    {
        float best = buffer->threadGrids[0][at];
        for (int g = 1; g < buffer->threadCount; ++g)
            best = std::max(best, buffer->threadGrids[g][at]);
        buffer->grid[at] = best;
    }
}

int OcclusionBuffer_TestRect(const OcclusionBuffer*, Vec4 m, Vec4 big, const float* grid)
{
    if (grid == nullptr)
        return 1;
    const int x0 = ClampInt(std::floor(m.x), kOcclusionColumns);
    const int y0 = ClampInt(std::floor(m.y), kOcclusionRows);
    const int x1 = ClampInt(std::ceil(big.x), kOcclusionColumns);
    const int y1 = ClampInt(std::ceil(big.y), kOcclusionRows);
    if (x0 >= x1 || y0 >= y1)
        return 0;
    // Visible when any depth of the rectangle is below the object's nearest 1/w: the smallest depth
    // is taken every four rows, so a hidden object costs one minimum per four depths and a visible one
    // stops soon after the first row that shows it.
    const __m128 nearest = _mm_set1_ps(big.z);
    DepthLows lows(nearest);
    const float* row = grid + static_cast<std::size_t>(y0) * kOcclusionColumns + x0;
    for (int y = y0; y < y1;)
    {
        for (const int stop = std::min(y + 4, y1); y < stop; ++y, row += kOcclusionColumns)
            lows.Fold(row, x1 - x0);
        if (lows.Below(nearest))
            return 1;
    }
    return 0;
}

int OcclusionBuffer_TestBox(const OcclusionBuffer* buffer, Vec4 c, Vec4 a1, Vec4 a2, Vec4 a3)
{
    if (c.z + std::fabs(a1.z) + std::fabs(a2.z) + std::fabs(a3.z) > buffer->nearVector.z)
        return 1;
    Vec4 lo{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    Vec4 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
    for (int corner = 0; corner < 8; ++corner)
    {
        const float s1 = (corner & 1) ? 1.0f : -1.0f;
        const float s2 = (corner & 2) ? 1.0f : -1.0f;
        const float s3 = (corner & 4) ? 1.0f : -1.0f;
        const Vec4 p = {c.x + s1 * a1.x + s2 * a2.x + s3 * a3.x, c.y + s1 * a1.y + s2 * a2.y + s3 * a3.y,
                        c.z + s1 * a1.z + s2 * a2.z + s3 * a3.z, 1.0f};
        const Vec4 q = Project(buffer, p);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z), 0.0f};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z), 0.0f};
    }
    return OcclusionBuffer_TestRect(buffer, lo, hi, buffer->grid);
}

int OcclusionBuffer_TestSphere(const OcclusionBuffer* buffer, Vec4 c, Vec4 r)
{
    const float nearest = c.z + r.z;
    if (nearest > buffer->nearVector.z)
        return 1;
    const Vec4 h = Project(buffer, {c.x, c.y, c.z, 1.0f});
    const Vec4 edge = Project(buffer, {c.x + r.x, c.y + r.y, c.z, 1.0f});
    const float ex = std::fabs(edge.x - h.x);
    const float ey = std::fabs(edge.y - h.y);
    const float inverse = -1.0f / nearest;
    return OcclusionBuffer_TestRect(buffer, {h.x - ex, h.y - ey, 0.0f, 0.0f}, {h.x + ex, h.y + ey, inverse, 0.0f},
                                    buffer->grid);
}

OcclusionBuffer* OcclusionBuffer_Global()
{
    return &g_buffer;
}

HRESULT OcclusionBuffers_Create(int threadCount)
{
    OcclusionBuffers_Release();
    threadCount = std::min(std::max(threadCount, 1), kOcclusionMaxThreads);
    g_gridMemory = Mem_AllocAligned(static_cast<std::size_t>(threadCount) * kOcclusionGridBytes, 128);
    if (g_gridMemory == nullptr)
    {
        Diag_Print("occlusion: no memory for %d grids\n", threadCount);
        return E_OUTOFMEMORY;
    }
    OcclusionBuffer_Clear(&g_buffer);
    const HRESULT hr = OcclusionBuffer_Init(threadCount, g_gridMemory, &g_buffer);
    if (FAILED(hr))
        OcclusionBuffers_Release();
    return hr;
}

void OcclusionBuffers_Release()
{
    OcclusionBuffer_Release(&g_buffer);
    Mem_Free(g_gridMemory);
    g_gridMemory = nullptr;
}

void OcclusionBuffers_FrameReset()
{
    OcclusionBuffer_ResetCounts(&g_buffer);
}

int OcclusionRaster_TestBox(Vec4 centre, Vec4 a1, Vec4 a2, Vec4 a3)
{
    if (g_buffer.enabled == 0 || g_buffer.grid == nullptr)
        return 0;
    return OcclusionBuffer_TestBox(&g_buffer, centre, a1, a2, a3) == 0 ? 1 : 0;
}
