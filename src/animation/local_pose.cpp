#include "animation/local_pose.h"

bool PoseArray_Resize(Array<LocalPose>* array, std::uint32_t n)
{
    return Array_Resize(array, n);
}

int PoseArray_Fill(Array<LocalPose>* array, const LocalPose* pose)
{
    for (std::uint32_t i = 0; i < array->count; ++i)
        array->data[i] = *pose;
    return 0;
}

void PoseArray_Release(Array<LocalPose>* array)
{
    Array_Release(array);
}
