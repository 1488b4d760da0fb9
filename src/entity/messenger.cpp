#include "entity/messenger.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/quat.h"

#include <cmath>

namespace messenger_cpp
{

bool FloatInRange(const char* accessor, std::int32_t n)
{
    if (static_cast<std::uint32_t>(n) < static_cast<std::uint32_t>(kMessengerFloatCount))
    {
        return true;
    }
    Messenger_ReportRange(accessor, n, kMessengerFloatCount);
    return false;
}

bool IntInRange(const char* accessor, std::int32_t n)
{
    if (static_cast<std::uint32_t>(n) < static_cast<std::uint32_t>(kMessengerIntCount))
    {
        return true;
    }
    Messenger_ReportRange(accessor, n, kMessengerIntCount);
    return false;
}

bool VecInRange(const char* accessor, std::int32_t n)
{
    if (static_cast<std::uint32_t>(n) < static_cast<std::uint32_t>(kMessengerVecCount))
    {
        return true;
    }
    Messenger_ReportRange(accessor, n, kMessengerVecCount);
    return false;
}

} // namespace messenger_cpp

Messenger::Messenger()
{
    words.items = static_cast<std::uint32_t*>(Mem_Alloc(kMessengerWordCapacity * sizeof(std::uint32_t)));
    words.capacity = words.items != nullptr ? kMessengerWordCapacity : 0;
    records.items = static_cast<MessengerRecord*>(Mem_Alloc(kMessengerRecordCapacity * sizeof(MessengerRecord)));
    records.capacity = records.items != nullptr ? kMessengerRecordCapacity : 0;
    if (words.items == nullptr || records.items == nullptr)
    {
        Diag_Print("Messenger: no memory for the word list or the records; records are refused\n");
    }
}

Messenger::~Messenger()
{
    Mem_Free(records.items);
    Mem_Free(words.items);
}

void Messenger::PushRecord(std::int32_t a, std::int32_t b, std::int32_t c)
{
    SpinLockGuard guard(&recordLock);
    if (records.count >= records.capacity)
    {
        Diag_Print("Messenger::PushRecord: %d records are held already; {%d, %d, %d} refused\n", records.count, a, b,
                   c);
        return;
    }
    records.items[records.count++] = MessengerRecord{a, b, c};
}

void Messenger_ReportRange(const char* accessor, std::int32_t n, std::int32_t limit)
{
    Diag_Print("%s: number %d is outside 0..%d; refused\n", accessor, n, limit - 1);
}

void Messenger_SetBit(std::int32_t n, Messenger* messenger, std::int32_t on)
{
    if (!Messenger_BitInRange(n))
    {
        Messenger_ReportRange("Messenger_SetBit", n, kMessengerBitCount);
        return;
    }
    const std::uint32_t mask = 1u << (n & 31);
    Messenger_Lock(messenger);
    if (on != 0)
        messenger->bits[n >> 5] |= mask;
    else
        messenger->bits[n >> 5] &= ~mask;
    Messenger_Unlock(messenger);
}

void Messenger_SetFloat(Messenger* messenger, std::int32_t n, float value)
{
    if (!messenger_cpp::FloatInRange("Messenger_SetFloat", n))
    {
        return;
    }
    SpinLockGuard guard(&messenger->lock);
    messenger->floats[n] = value;
}

float Messenger_GetFloat(Messenger* messenger, std::int32_t n)
{
    if (!messenger_cpp::FloatInRange("Messenger_GetFloat", n))
    {
        return 0.0f;
    }
    SpinLockGuard guard(&messenger->lock);
    return messenger->floats[n];
}

std::int32_t Messenger_GetInt(Messenger* messenger, std::int32_t n)
{
    if (!messenger_cpp::IntInRange("Messenger_GetInt", n))
    {
        return 0;
    }
    SpinLockGuard guard(&messenger->lock);
    return messenger->ints[n];
}

std::int32_t Messenger_GetInt0(Messenger* messenger)
{
    return Messenger_GetInt(messenger, 0);
}

std::int32_t Messenger_GetInt3(Messenger* messenger)
{
    return Messenger_GetInt(messenger, 3);
}

void Messenger_SetInt(std::int32_t value, Messenger* messenger, std::int32_t n)
{
    if (!messenger_cpp::IntInRange("Messenger_SetInt", n))
    {
        return;
    }
    SpinLockGuard guard(&messenger->lock);
    messenger->ints[n] = value;
}

void Messenger_GetVec4(Vec4* out, Messenger* messenger, std::int32_t n)
{
    if (!messenger_cpp::VecInRange("Messenger_GetVec4", n))
    {
        *out = Vec4{0, 0, 0, 0};
        return;
    }
    SpinLockGuard guard(&messenger->lock);
    *out = messenger->vectors[n];
}

void Messenger_SetVec4(Messenger* messenger, std::int32_t n, const Vec4& value)
{
    if (!messenger_cpp::VecInRange("Messenger_SetVec4", n))
    {
        return;
    }
    SpinLockGuard guard(&messenger->lock);
    messenger->vectors[n] = value;
}

void Messenger_SetYawFromRotation(Messenger* messenger, const Quat& rotation)
{
    const Vec4 forward = Quat_RotateVector(Vec4{0, 0, 1, 0}, rotation);
    Messenger_SetFloat(messenger, kMessengerYawFloat, std::atan2(forward.x, forward.z));
}

void Messenger_GetYawQuat(Quat* out, Messenger* messenger)
{
    const float half = Messenger_GetFloat(messenger, kMessengerYawFloat) * 0.5f;
    *out = Quat{0.0f, std::sin(half), 0.0f, std::cos(half)};
}

void Messenger_ClearRecords(Messenger* messenger)
{
    SpinLockGuard guard(&messenger->recordLock);
    messenger->records.count = 0;
}

std::int32_t Messenger_RecordCount(Messenger* messenger)
{
    SpinLockGuard guard(&messenger->recordLock);
    return messenger->records.count;
}

const MessengerRecord* Messenger_GetRecord(Messenger* messenger, std::int32_t n)
{
    SpinLockGuard guard(&messenger->recordLock);
    if (n < 0 || n >= messenger->records.count)
    {
        Diag_Print("Messenger_GetRecord: record %d is not held (%d records)\n", n, messenger->records.count);
        return nullptr;
    }
    return &messenger->records.items[n];
}
