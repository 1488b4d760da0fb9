// The five view records the frame draws through: 0 the main camera, 1 render textures, 2 and 3 the
// two shadow maps, 4 spare. Each draw bucket draws under one of them.
//
//   ViewRecord* main = View_Record(0);                  // the camera update fills it each frame
//   const ViewRecord* v = DrawBucket_ViewRecord(kBucketShadowMap0);   // view 2
//
// Start values: near 1, far 10000, vertical field of view 0.6545 rad, identity matrices. The frame
// reset sets every record's cached depth to -FLT_MAX.
// Thread contract: written by the camera jobs of phase 31 and read by the draw jobs and the submission.
#pragma once

#include "core/mat44.h"
#include "core/vec4.h"

#include <cstdint>

inline constexpr int kViewCount = 5;
inline constexpr float kViewDefaultNear = 1.0f;
inline constexpr float kViewDefaultFar = 10000.0f;
inline constexpr float kViewDefaultFovY = 0.6545f;

struct alignas(16) ViewRecord
{
    Mat44 view; // world to view: a point maps to x * row0 + y * row1 + z * row2 + row3
    Mat44 projection;
    Mat44 viewProjection;
    Mat44 inverseView;
    Vec4 planes[8]; // eight view planes by component in two groups of four: x, y, z, d
    float nearZ;
    float farZ;
    float fovY;
    float projectionScale; // for projected sizes
    float cachedDepth;     // -FLT_MAX after every frame reset
    std::int32_t index;
    void* subRecords[2]; // two optional records of the view's users (null when absent)
    std::uint8_t reserved[512 - 4 * 64 - 8 * 16 - 6 * 4 - 2 * sizeof(void*)];
};
static_assert(sizeof(ViewRecord) == 512, "view records are 512 bytes");

// Start values for all five records.
void ViewRecords_Init();
// Every record's cached depth to -FLT_MAX (the frame reset).
void ViewRecords_FrameReset();
// Null outside 0..4.
ViewRecord* View_Record(int index);

// The view index of a bucket (-1 outside 0..21), its record, and the two optional sub-records of that
// record (null when absent or for a bad bucket).
int DrawBucket_ViewIndex(int bucket);
ViewRecord* DrawBucket_ViewRecord(int bucket);
void* DrawBucket_ViewSubRecord(int bucket, int which);
