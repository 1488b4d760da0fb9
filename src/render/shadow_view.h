// The light camera of a stage's directional shadow, fitted every frame around the volumes that
// matter: the stage renderer hands over the viewer's camera, the light direction and the frame's
// bounding volumes, and gets a light view, a light projection and their product. When the light is
// not nearly parallel to the viewing direction the fit warps light space in perspective so that the
// shadow map spends its resolution near the viewer; otherwise it fits a plain orthographic box.
//
//   VolumeArena_Init();                                   // start-up
//   VolumeArena_Reset();                                  // every frame, before the pushes
//   VolumeArena_PushBox({x, y, z, 1}, {hx, hy, hz, 0});   // any worker, any phase
//   ShadowView* view = ShadowView_Create();
//   view->cameraView = ...; view->cameraProjection = ...;
//   ShadowView_SetLightDirection(view, sun);
//   if (ShadowView_Fit(view)) Use(view->lightViewProjection);   // else the last frame's stay
//
// The arena holds 2048 entries of 32 bytes (a box takes one, an oriented box two) shared by the
// volumes pushed at its front and the camera-space copies the fit writes at its back; a push that
// would not fit is dropped (null) rather than overwrite the other end.
// Thread contract: pushes from any thread (interlocked indices); reset and fit on the main thread.
#pragma once

#include "core/mat44.h"
#include "core/result.h"
#include "core/vec4.h"

#include <atomic>
#include <cstdint>

inline constexpr std::uint32_t kVolumeArenaCapacity = 2048;
inline constexpr std::uint32_t kVolumeFitBit = 1u;
inline constexpr std::uint32_t kVolumeOriented = 0x80000000u;

// One 32-byte entry: the centre, and the half extents with the flags word's bits in w. An oriented
// box's second entry holds its rotation quaternion {x, y, z, w} in `centre`.
struct alignas(16) VolumeEntry
{
    Vec4 centre;
    Vec4 extents;
};
static_assert(sizeof(VolumeEntry) == 32, "arena entries are 32 bytes");

struct VolumeArena
{
    VolumeEntry* entries = nullptr;
    std::atomic<std::uint32_t> front{0};
    std::atomic<std::uint32_t> back{0};
};

HRESULT VolumeArena_Init();
void VolumeArena_Free();
void VolumeArena_Reset();
VolumeArena& VolumeArena_Get();
// Front pushes take part in the fit (flags 0x7FFFFFFF, oriented 0xFFFFFFFF); null when full.
VolumeEntry* VolumeArena_PushBox(Vec4 centre, Vec4 halfExtents);
VolumeEntry* VolumeArena_PushOrientedBox(Vec4 centre, Vec4 halfExtents, Quat rotation);
// Back pushes (the fit's camera-space copies: flags 0 for boxes, 0x80000000 for oriented boxes).
VolumeEntry* VolumeArena_PushBack(const VolumeEntry& entry);
VolumeEntry* VolumeArena_PushBackOrientedBox(Vec4 centre, Vec4 halfExtents, Quat rotation);
std::uint32_t VolumeEntry_Flags(const VolumeEntry& entry);

// Pointers into the arena; the array keeps its capacity from frame to frame.
struct VolumeList
{
    const VolumeEntry** items = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
};

struct alignas(16) ShadowView
{
    Mat44 lightView;
    Mat44 lightProjection;
    Mat44 lightViewProjection;
    Mat44 cameraView;
    Mat44 cameraProjection;
    Vec4 nearLimits;
    Vec4 farLimits;
    Vec4 fittedNear;
    Vec4 fittedFar;
    Vec4 lightDirection;
    VolumeList casters;
    VolumeList receivers;
};

// 128-byte aligned, initialised; null without memory.
ShadowView* ShadowView_Create();
void ShadowView_Destroy(ShadowView* view);
// Empty lists, near limits 1 and far limits 1000, identity matrices.
void ShadowView_Init(ShadowView* view);
void ShadowView_FreeLists(ShadowView* view);
void ShadowView_SetDepthLimits(ShadowView* view, float nearZ, float farZ);
void ShadowView_SetLightDirection(ShadowView* view, Vec4 direction);

// The camera-space copies of the front volumes that take part, into both lists, and the fitted depth
// range; true when near < far in every component.
bool ShadowView_Collect(ShadowView* view);
// Non-zero when the outputs were written: the uniform fit when the light runs within |cos| >=
// 0.99609375 of the view axis, else the perspective warp (light view identity). 0 without volumes.
int ShadowView_Fit(ShadowView* view);
int ShadowView_FitUniform(ShadowView* view);

// The quaternion of a row-vector rotation matrix's upper 3x3 (Quat_RotateVector(v, q) == v * M).
Quat ShadowView_RotationQuat(const Mat44* m);
