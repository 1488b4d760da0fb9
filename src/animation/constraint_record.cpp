#include "animation/constraint_record.h"

void ConstraintRecord_Init(ConstraintRecord* record)
{
    *record = ConstraintRecord{0, -1, -1, -1, -1, -1, 0};
}

bool ConstraintArray_Resize(Array<ConstraintRecord>* array, std::uint32_t n)
{
    ConstraintRecord initial;
    ConstraintRecord_Init(&initial);
    return Array_Resize(array, n, &initial);
}

void ConstraintArray_Release(Array<ConstraintRecord>* array)
{
    Array_Release(array);
}
