#include "platform/draw/view_records.h"

#include "platform/draw/draw_bucket_table.h"

#include <cfloat>

namespace
{

ViewRecord g_views[kViewCount];

} // namespace

void ViewRecords_Init()
{
    for (int i = 0; i < kViewCount; ++i)
    {
        ViewRecord& v = g_views[i];
        v = ViewRecord{};
        Mat44_SetIdentity(&v.view);
        Mat44_SetIdentity(&v.projection);
        Mat44_SetIdentity(&v.viewProjection);
        Mat44_SetIdentity(&v.inverseView);
        v.nearZ = kViewDefaultNear;
        v.farZ = kViewDefaultFar;
        v.fovY = kViewDefaultFovY;
        v.projectionScale = 1.0f;
        v.cachedDepth = -FLT_MAX;
        v.index = i;
    }
}

void ViewRecords_FrameReset()
{
    for (ViewRecord& v : g_views)
    {
        v.cachedDepth = -FLT_MAX;
    }
}

ViewRecord* View_Record(int index)
{
    return index >= 0 && index < kViewCount ? &g_views[index] : nullptr;
}

int DrawBucket_ViewIndex(int bucket)
{
    return bucket >= 0 && bucket < kDrawBucketCount ? DrawBucketTable[bucket].view : -1;
}

ViewRecord* DrawBucket_ViewRecord(int bucket)
{
    return View_Record(DrawBucket_ViewIndex(bucket));
}

void* DrawBucket_ViewSubRecord(int bucket, int which)
{
    ViewRecord* v = DrawBucket_ViewRecord(bucket);
    return v != nullptr && (which == 0 || which == 1) ? v->subRecords[which] : nullptr;
}
