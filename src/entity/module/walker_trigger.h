// The walker's trigger classes: eighteen request handlers built by the WalkerAppearance module, each
// answering one fixed number k (0..17) and busy while its owner's Messenger has bit 269 + k.
//
//   const WalkerTriggerHandler* h = WalkerTrigger_Get(4);
//   if (h->IsBusy(messenger)) { ... }          // Messenger bit 273
//
// Thread contract: the walker's own update.
#pragma once

#include "entity/messenger.h"

#include <cstdint>

inline constexpr int kWalkerTriggerCount = 18;
inline constexpr int kWalkerTriggerFirstBit = 269;
static_assert(kWalkerTriggerFirstBit + kWalkerTriggerCount - 1 == 286, "the trigger bits run 269..286");

class WalkerTriggerHandler
{
public:
    virtual ~WalkerTriggerHandler() = default;
    virtual std::int32_t Number() const = 0;
    bool IsBusy(Messenger* messenger) const
    {
        return messenger != nullptr && Messenger_TestBit(messenger, kWalkerTriggerFirstBit + Number());
    }
};

template <int K>
class WalkerTrigger final : public WalkerTriggerHandler
{
    static_assert(K >= 0 && K < kWalkerTriggerCount, "trigger classes 0..17");

public:
    std::int32_t Number() const override { return K; }
};

// The handler of class k (static instances), or null for k outside 0..17.
const WalkerTriggerHandler* WalkerTrigger_Get(std::int32_t k);
