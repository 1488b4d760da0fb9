// The multi-bit forms and the fixed-number readers of the Messenger's state bits.
#include "entity/messenger.h"

namespace messenger_readers_cpp
{

template <class... Bits>
bool AnyUnlocked(const Messenger* messenger, Bits... bits)
{
    return (Messenger_TestBitUnlocked(messenger, bits) || ...);
}

template <class... Bits>
bool AnyLocked(Messenger* messenger, Bits... bits)
{
    Messenger_Lock(messenger);
    const bool any = AnyUnlocked(messenger, bits...);
    Messenger_Unlock(messenger);
    return any;
}

} // namespace messenger_readers_cpp

using messenger_readers_cpp::AnyLocked;
using messenger_readers_cpp::AnyUnlocked;

bool Messenger_TestAnyBit3(std::int32_t a, std::int32_t b, const Messenger* messenger, std::int32_t c)
{
    return AnyUnlocked(messenger, a, b, c);
}

bool Messenger_TestAnyBit3Locked(std::int32_t a, std::int32_t b, Messenger* messenger, std::int32_t c)
{
    return AnyLocked(messenger, a, b, c);
}

bool Messenger_TestAnyBit4(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    return AnyLocked(messenger, a, b, c, d);
}

bool Messenger_TestAnyBit4Unlocked(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c,
                                   std::int32_t d)
{
    return AnyUnlocked(messenger, a, b, c, d);
}

bool Messenger_TestAnyBit5(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e)
{
    return AnyUnlocked(messenger, a, b, c, d, e);
}

bool Messenger_TestAnyBit5Locked(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e)
{
    return AnyLocked(messenger, a, b, c, d, e);
}

bool Messenger_TestAnyBit6(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f)
{
    return AnyUnlocked(messenger, a, b, c, d, e, f);
}

bool Messenger_TestAnyBit6Locked(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e, std::int32_t f)
{
    return AnyLocked(messenger, a, b, c, d, e, f);
}

bool Messenger_TestAnyBit7(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f, std::int32_t g)
{
    return AnyUnlocked(messenger, a, b, c, d, e, f, g);
}

bool Messenger_TestAnyBit7Locked(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e, std::int32_t f, std::int32_t g)
{
    return AnyLocked(messenger, a, b, c, d, e, f, g);
}

bool Messenger_TestAnyBit8(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h)
{
    return AnyLocked(messenger, a, b, c, d, e, f, g, h);
}

bool Messenger_TestAnyBit8Unlocked(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c,
                                   std::int32_t d, std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h)
{
    return AnyUnlocked(messenger, a, b, c, d, e, f, g, h);
}

bool Messenger_TestAnyBit9(const Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h, std::int32_t i)
{
    return AnyUnlocked(messenger, a, b, c, d, e, f, g, h, i);
}

bool Messenger_TestAnyBit9Locked(Messenger* messenger, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h, std::int32_t i)
{
    return AnyLocked(messenger, a, b, c, d, e, f, g, h, i);
}

bool Messenger_TestBit41(Messenger* messenger)
{
    return Messenger_TestBit(messenger, 41);
}

bool Messenger_TestBit119(Messenger* messenger)
{
    return Messenger_TestBit(messenger, 119);
}

bool Messenger_TestLadder(Messenger* messenger)
{
    return AnyLocked(messenger, 60, 61, 62, 63);
}

#define HALVANE_MESSENGER_DEFINE_FIXED(n)                                                                              \
    bool Messenger_TestBit##n(Messenger* messenger)                                                                    \
    {                                                                                                                  \
        static_assert((n) >= 0 && (n) < kMessengerBitCount, "a fixed reader names a bit of the store");                \
        return Messenger_TestBit(messenger, n);                                                                        \
    }
HALVANE_MESSENGER_FIXED_BITS(HALVANE_MESSENGER_DEFINE_FIXED)
#undef HALVANE_MESSENGER_DEFINE_FIXED

bool LockedBitset_TestEither(Messenger* messenger, std::int32_t a, std::int32_t b)
{
    return AnyLocked(messenger, a, b);
}

bool LockedBitset_Bit58AndNot68(Messenger* messenger)
{
    Messenger_Lock(messenger);
    const bool result = Messenger_TestBitUnlocked(messenger, 58) && !Messenger_TestBitUnlocked(messenger, 68);
    Messenger_Unlock(messenger);
    return result;
}

bool Messenger_TestBits77And79(Messenger* messenger)
{
    return Messenger_TestBit(messenger, 77) && Messenger_TestBit(messenger, 79);
}

bool Messenger_TestBit46Not69(Messenger* messenger)
{
    return Messenger_TestBit(messenger, 46) && !Messenger_TestBit(messenger, 69);
}

bool Messenger_TestBit47Not248(Messenger* messenger)
{
    return Messenger_TestBit(messenger, 47) && !Messenger_TestBit(messenger, 248);
}

bool Messenger_TestBit31Or195(Messenger* messenger)
{
    return LockedBitset_TestEither(messenger, 31, 195);
}

bool Messenger_TestBits75To78(Messenger* messenger)
{
    return AnyLocked(messenger, 75, 77, 78);
}

bool Messenger_TestBits34And35(Messenger* messenger)
{
    return Messenger_TestBit(messenger, 34) && Messenger_TestBit(messenger, 35);
}

bool Messenger_TestBit58Not68And143(Messenger* messenger)
{
    return LockedBitset_Bit58AndNot68(messenger) && Messenger_TestBit(messenger, 143);
}

bool Messenger_TestBit58Group(Messenger* messenger)
{
    Messenger_Lock(messenger);
    bool result = false;
    if (Messenger_TestBitUnlocked(messenger, 58) && !Messenger_TestBitUnlocked(messenger, 57) &&
        !Messenger_TestBitUnlocked(messenger, 68))
    {
        result = AnyUnlocked(messenger, 138, 139, 140, 141);
    }
    Messenger_Unlock(messenger);
    return result;
}
