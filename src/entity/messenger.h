// Messenger: the per-character state store of human characters (module id 19). The modules of one
// character share numbered state bits, integers, floats and vectors through it without knowing each
// other; each number has one fixed meaning agreed among its writers and readers.
//
//   Messenger* m = Entity_GetMessenger(player);          // null when the entity has none
//   if (m != nullptr && Messenger_TestBit(m, 58)) { ... }  // in cover
//   Messenger_SetBit(124, m, 1);                           // request a posture change
//   Messenger_SetInt(weapon, m, 28);
//   bool busy = Messenger_TestAnyBit4(m, 60, 61, 62, 63);  // several bits that must agree: one lock
//   m->PushRecord(kind, a, b);                             // requests read once per frame by the walker
//
// Ranges: bits 0..287 (bit n is bit n & 31 of word n >> 5), floats 0..124, integers 0..62, vectors
// 0..59, 48 records between clears. A number outside its range is refused with a diagnostic: a read
// answers 0 (false, 0.0, a zero vector), a write changes nothing; a 49th record is refused the same way.
//
// Thread contract: any thread, any phase. One SpinLock guards the four stores and another the
// records; no accessor nests them. The "Unlocked" multi-bit forms (and TestAnyBit3/5/6/7/9 without
// "Locked") are for callers that already hold `lock`.
#pragma once

#include "core/lock.h"
#include "core/vec4.h"
#include "entity/entity_module.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>

inline constexpr int kMessengerBitCount = 288;
inline constexpr int kMessengerBitWords = kMessengerBitCount / 32;
inline constexpr int kMessengerFloatCount = 125;
inline constexpr int kMessengerIntCount = 63;
inline constexpr int kMessengerVecCount = 60;
inline constexpr int kMessengerRecordCapacity = 48;
inline constexpr int kMessengerWordCapacity = 64;
static_assert(kMessengerBitWords * 32 == kMessengerBitCount, "the bits fill whole words");

// The float that holds the character's yaw in radians.
inline constexpr int kMessengerYawFloat = 86;

struct MessengerRecord
{
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
};
static_assert(sizeof(MessengerRecord) == 12, "a record is three words");

class Messenger : public AutomataModule
{
    HALVANE_MODULE_CLASS(Messenger, AutomataModule)

    Messenger(); // every store zero; word and record storage from the current heap
    ~Messenger() override;

    // Appends {a, b, c} under the record lock; refused (reported) when 48 are held.
    virtual void PushRecord(std::int32_t a, std::int32_t b, std::int32_t c);

    struct WordList
    {
        std::uint32_t* items = nullptr;
        std::int32_t capacity = 0;
        std::int32_t count = 0;
    } words;
    struct RecordList
    {
        MessengerRecord* items = nullptr;
        std::int32_t capacity = 0;
        std::int32_t count = 0;
    } records;
    SpinLock lock = 0;
    SpinLock recordLock = 0;
    std::uint32_t bits[kMessengerBitWords] = {};
    float floats[kMessengerFloatCount] = {};
    std::int32_t ints[kMessengerIntCount] = {};
    Vec4 vectors[kMessengerVecCount] = {};
};

// Reports a number outside its store (the caller answers 0 or writes nothing).
void Messenger_ReportRange(const char* accessor, std::int32_t n, std::int32_t limit);

inline bool Messenger_BitInRange(std::int32_t n)
{
    return static_cast<std::uint32_t>(n) < static_cast<std::uint32_t>(kMessengerBitCount);
}

// The bit with the lock held by the caller; a number out of range reads false (reported).
inline bool Messenger_TestBitUnlocked(const Messenger* messenger, std::int32_t n)
{
    if (!Messenger_BitInRange(n))
    {
        Messenger_ReportRange("Messenger_TestBit", n, kMessengerBitCount);
        return false;
    }
    return (messenger->bits[n >> 5] & (1u << (n & 31))) != 0;
}

inline void Messenger_Lock(Messenger* messenger)
{
    if (!SpinLock_TryAcquire(&messenger->lock))
    {
        SpinLock_Acquire(&messenger->lock);
    }
}

inline void Messenger_Unlock(Messenger* messenger)
{
    SpinLock_ReleaseStore(&messenger->lock);
}

inline bool Messenger_TestBit(Messenger* messenger, std::int32_t n)
{
    if (!Messenger_BitInRange(n))
    {
        Messenger_ReportRange("Messenger_TestBit", n, kMessengerBitCount);
        return false;
    }
    Messenger_Lock(messenger);
    const bool set = (messenger->bits[n >> 5] & (1u << (n & 31))) != 0;
    Messenger_Unlock(messenger);
    return set;
}

void Messenger_SetBit(std::int32_t n, Messenger* messenger, std::int32_t on);

bool Messenger_TestAnyBit3(std::int32_t a, std::int32_t b, const Messenger* messenger, std::int32_t c);
bool Messenger_TestAnyBit3Locked(std::int32_t a, std::int32_t b, Messenger* messenger, std::int32_t c);
bool Messenger_TestAnyBit4(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
bool Messenger_TestAnyBit4Unlocked(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c,
                                   std::int32_t d);
bool Messenger_TestAnyBit5(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e);
bool Messenger_TestAnyBit5Locked(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e);
bool Messenger_TestAnyBit6(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f);
bool Messenger_TestAnyBit6Locked(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e, std::int32_t f);
bool Messenger_TestAnyBit7(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f, std::int32_t g);
bool Messenger_TestAnyBit7Locked(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e, std::int32_t f, std::int32_t g);
bool Messenger_TestAnyBit8(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h);
bool Messenger_TestAnyBit8Unlocked(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c,
                                   std::int32_t d, std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h);
bool Messenger_TestAnyBit9(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h, std::int32_t i);
bool Messenger_TestAnyBit9Locked(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h, std::int32_t i);

// Values.
void Messenger_SetFloat(Messenger* messenger, std::int32_t n, float value);
float Messenger_GetFloat(Messenger* messenger, std::int32_t n);
std::int32_t Messenger_GetInt(Messenger* messenger, std::int32_t n);
std::int32_t Messenger_GetInt0(Messenger* messenger);
std::int32_t Messenger_GetInt3(Messenger* messenger);
void Messenger_SetInt(std::int32_t value, Messenger* messenger, std::int32_t n);
void Messenger_GetVec4(Vec4* out, Messenger* messenger, std::int32_t n);
void Messenger_SetVec4(Messenger* messenger, std::int32_t n, const Vec4& value);
// Float 86 = atan2(x, z) of (0, 0, 1) rotated by the quaternion.
void Messenger_SetYawFromRotation(Messenger* messenger, const Quat& rotation);
// The rotation about y by float 86: {0, sin(a/2), 0, cos(a/2)}.
void Messenger_GetYawQuat(Quat* out, Messenger* messenger);

// Records.
void Messenger_ClearRecords(Messenger* messenger);
std::int32_t Messenger_RecordCount(Messenger* messenger);
// Record n, or null (reported) for a number outside the records held.
const MessengerRecord* Messenger_GetRecord(Messenger* messenger, std::int32_t n);

// Fixed-number readers (each one locked read unless noted).
bool Messenger_TestBit41(Messenger* messenger);
bool Messenger_TestBit119(Messenger* messenger);
bool Messenger_TestLadder(Messenger* messenger); // any of 60..63
// clang-format off
#define HALVANE_MESSENGER_FIXED_BITS(X)                                                                          \
    X(42) X(47) X(48) X(69) X(86) X(99) X(134) X(146) X(147) X(148) X(149) X(191) X(196) X(198) X(219) X(248)    \
    X(269) X(270) X(271) X(272) X(274) X(275) X(276) X(278) X(279) X(280) X(283)
// clang-format on
#define HALVANE_MESSENGER_DECLARE_FIXED(n) bool Messenger_TestBit##n(Messenger* messenger);
HALVANE_MESSENGER_FIXED_BITS(HALVANE_MESSENGER_DECLARE_FIXED)
#undef HALVANE_MESSENGER_DECLARE_FIXED
bool Messenger_TestBits77And79(Messenger* messenger);      // bit 77 locked, then Messenger_TestBit 79
bool Messenger_TestBit46Not69(Messenger* messenger);       // two locked reads
bool Messenger_TestBit47Not248(Messenger* messenger);      // two locked reads
bool Messenger_TestBit31Or195(Messenger* messenger);       // one lock
bool Messenger_TestBits75To78(Messenger* messenger);       // any of 75, 77, 78, one lock
bool Messenger_TestBits34And35(Messenger* messenger);      // bit 34 locked, then Messenger_TestBit 35
bool Messenger_TestBit58Not68And143(Messenger* messenger); // 58 and not 68 (one lock), and 143
// 0 unless bit 58; 0 when bit 57 or 68; else any of 138..141.
bool Messenger_TestBit58Group(Messenger* messenger);

// The two locked bit-set helpers the fixed readers share.
bool LockedBitset_TestEither(Messenger* messenger, std::int32_t a, std::int32_t b);
bool LockedBitset_Bit58AndNot68(Messenger* messenger);
