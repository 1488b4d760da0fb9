// The 16-byte helper-bone constraint records of a bank ("OPE0") and their growable array.
//
//   ConstraintArray_Resize(&bank->constraints, count);   // new blocks start as ConstraintRecord_Init
//   ConstraintArray_Release(&bank->constraints);
//
// Thread contract: the owner serialises access.
#pragma once

#include "core/grow_array.h"

#include <cstdint>

struct ConstraintRecord
{
    std::int32_t type;  // 1..129 meaningful
    std::int16_t bone0; // the driven bone
    std::int16_t bone1; // the inputs; 0 when unused
    std::int16_t bone2;
    std::int16_t bone3;
    std::int16_t bone4;
    std::uint16_t reserved;
};
static_assert(sizeof(ConstraintRecord) == 16, "constraint records are 16 bytes");

inline constexpr std::int32_t kConstraintTypeCount = 129;

// Type 0, every bone field -1, reserved 0.
void ConstraintRecord_Init(ConstraintRecord* record);

// Growth by the per-bone tables' rule; a new block's elements from the old count on start as
// ConstraintRecord_Init.
bool ConstraintArray_Resize(Array<ConstraintRecord>* array, std::uint32_t n);
void ConstraintArray_Release(Array<ConstraintRecord>* array);
