// The motion manager's request table (its least form until the manager itself exists). Motion bank requests: who holds
// which motion of which bank (or a whole bank), counted, so that a bank's motions stay resident while a module uses
// them.
//
//   MotionManager* manager = MotionManager_Get();          // null until the motion manager exists
//   MotionBank_Acquire(manager, 34, fingerMotion);        // the (bank, id) request, one reference more
//   MotionBank_Release(fingerMotion, manager, 34);
//   MotionBank_AcquireBank(manager, bankIndex);           // a whole bank
//
// A null manager is ignored by every call. Thread contract: the manager's SpinLock guards the table.
#pragma once

#include "core/lock.h"

#include <cstdint>

inline constexpr int kMotionRequestCapacity = 512;
inline constexpr std::int32_t kWholeBank = -1;

struct MotionRequest
{
    std::int32_t bank;
    std::int32_t motionId; // kWholeBank for a whole-bank request
    std::int32_t references;
    std::uint8_t loaded;
};

struct MotionManager
{
    SpinLock lock = 0;
    MotionRequest requests[kMotionRequestCapacity] = {};
    std::int32_t count = 0;
};

// The program's motion manager, or null; the motion manager's boot step sets it.
MotionManager* MotionManager_Get();
void MotionManager_Set(MotionManager* manager);

// False (reported) when the table is full.
bool MotionBank_Acquire(MotionManager* manager, std::int32_t bank, std::int32_t motionId);
bool MotionBank_AcquireBank(MotionManager* manager, std::int32_t bank);
// One reference less; a request that reaches 0 leaves the table. An unknown request is reported.
void MotionBank_Release(std::int32_t motionId, MotionManager* manager, std::int32_t bank);
void MotionBank_ReleaseBank(std::int32_t bank, MotionManager* manager);
// True when the request exists and reached the loaded state (or its whole bank did).
bool MotionBank_IsLoaded(MotionManager* manager, std::int32_t bank, std::int32_t motionId);
// The references of a request (0 when absent).
std::int32_t MotionBank_References(MotionManager* manager, std::int32_t bank, std::int32_t motionId);
