// The software occlusion buffer of the main view: occluder quads become triangles in a vertex list,
// every phase-31 thread rasterises a share of them into its own 256 x 112 grid of 1/w values, the
// grids are merged, and later culling asks whether a box or a sphere is hidden behind the result.
//
//   OcclusionBuffer_Init(threads, grids, &buffer);      // frame renderer start-up (jobs registered)
//   OcclusionBuffer_ResetCounts(&buffer);               // every frame start
//   OcclusionBuffer_Build(&buffer, view, quads, n);     // phase 31, the main view's job
//   ... the raster jobs, then the merge jobs of phase 31 ...
//   if (!OcclusionBuffer_TestBox(&buffer, c, a1, a2, a3)) ... hidden
//   OcclusionBuffer_Release(&buffer);                   // shutdown
//
// Depth grid: 256 columns x 112 rows of floats, row by row; each element the largest 1/w of any
// occluder covering that pixel (0: none). The vertex list (up to 7168 {x, y, z, w} view-space
// vertices) and the final grid share one 114688-byte block.
// Thread contract: the vertex count and the raster cursor change only atomically; each raster job
// writes only its grid, each merge job only its stripe; queries read the final grid after phase 31.
#pragma once

#include "core/mat44.h"
#include "core/result.h"
#include "core/vec4.h"

#include <atomic>
#include <cstdint>

class Entity;
struct TaskNode;
struct ViewRecord;

inline constexpr int kOcclusionColumns = 256;
inline constexpr int kOcclusionRows = 112;
inline constexpr std::uint32_t kOcclusionGridBytes = kOcclusionColumns * kOcclusionRows * 4;
inline constexpr std::int32_t kOcclusionMaxVertices = static_cast<std::int32_t>(kOcclusionGridBytes / 16);
inline constexpr int kOcclusionMaxThreads = 8;
static_assert(kOcclusionGridBytes == 114688, "one grid block holds the 7168-vertex list");

struct alignas(16) OcclusionBuffer
{
    float* grid; // the vertex list, then the final grid (128-byte aligned)
    std::atomic<std::int32_t> vertexCount;
    std::atomic<std::int32_t> rasterCursor;
    TaskNode* tasks;
    std::uint16_t initialised;
    std::uint16_t threadCount;
    std::int32_t enabled;
    Vec4 nearVector; // {0, 0, -near, 0}
    Vec4 clamp;      // {256, 112, 0, 0}
    Vec4 pixelScale; // {matrix[0][0], -matrix[1][1], 0, 0}
    Vec4 laneOffset; // {0, -1, -2, -3}
    float* threadGrids[kOcclusionMaxThreads];
    Mat44 matrix; // the occlusion matrix (row vectors)
};

// An occluder quad of the view job: enabled when `enable` is non-zero; corners in view space.
struct OccluderQuad
{
    std::int32_t enable;
    Vec4 corners[4];
};

void OcclusionBuffer_Clear(OcclusionBuffer* buffer);
// N grids of 114688 bytes each at `gridMemory`; registers the phase-31 jobs. 0, or E_OUTOFMEMORY.
HRESULT OcclusionBuffer_Init(int threadCount, void* gridMemory, OcclusionBuffer* buffer);
// Frees the tasks and the block (only when initialised).
void OcclusionBuffer_Release(OcclusionBuffer* buffer);
void OcclusionBuffer_ResetCounts(OcclusionBuffer* buffer);

// The occlusion matrix of a projection: z column replaced by {0, 0, 0, 1}, then x_pixel = 128 x +
// 128 w and y_pixel = -56 y + 56 w.
Mat44 OcclusionBuffer_Matrix(const Mat44& projection);
// Enables the buffer for the view and appends the enabled quads as triangles (p0, p1, p2) and
// (p2, p3, p0); a quad that does not fit the list is dropped.
void OcclusionBuffer_Build(OcclusionBuffer* buffer, float nearZ, const Mat44& projection, const OccluderQuad* quads,
                           int count);
// Both windings of a quad (doors occlude from both sides).
void OcclusionBuffer_AddDoubleSided(OcclusionBuffer* buffer, const Vec4* corners);
// The occluder quads of the given doors for the view, moved into view space by `view` and added from
// both sides; at most kOcclusionMaxDoors doors are read.
void OcclusionBuffer_AddDoorQuads(OcclusionBuffer* buffer, const Mat44& view, int viewIndex, Entity* const* doors,
                                  int count);
// Every registered automatic door of the entity registry (none without one), as above.
void OcclusionBuffer_AddDoors(OcclusionBuffer* buffer, const Mat44& view, int viewIndex);
inline constexpr int kOcclusionMaxDoors = 2048;

// The jobs: data = the buffer, value = the grid or stripe index.
void OcclusionBuffer_RasterJob(void* data, std::uint32_t grid, std::uint64_t jobContext);
void OcclusionBuffer_MergeJob(void* data, std::uint32_t stripe, std::uint64_t jobContext);

// Triangle in buffer pixels {x, y, 1/w}: drawn only when counter-clockwise on screen (area < 0).
void OcclusionBuffer_RasterTriangle(float* grid, const Vec4& a, const Vec4& b, const Vec4& c);
// Near clipping and projection of one view-space triangle, then rasterisation.
void OcclusionBuffer_ClipTriangle(const OcclusionBuffer* buffer, float* grid, const Vec4& a, const Vec4& b,
                                  const Vec4& c);

// 1 visible, 0 hidden. M.z is the largest 1/w of the object.
int OcclusionBuffer_TestRect(const OcclusionBuffer* buffer, Vec4 minCorner, Vec4 maxCorner, const float* grid);
int OcclusionBuffer_TestBox(const OcclusionBuffer* buffer, Vec4 centre, Vec4 a1, Vec4 a2, Vec4 a3);
int OcclusionBuffer_TestSphere(const OcclusionBuffer* buffer, Vec4 centre, Vec4 radius);

// The main view's buffer and its grid memory: made and released by the frame renderer's hooks.
OcclusionBuffer* OcclusionBuffer_Global();
HRESULT OcclusionBuffers_Create(int threadCount);
void OcclusionBuffers_FrameReset();
// The box test of culling: 1 when hidden (never while the buffer is not enabled).
int OcclusionRaster_TestBox(Vec4 centre, Vec4 a1, Vec4 a2, Vec4 a3);
