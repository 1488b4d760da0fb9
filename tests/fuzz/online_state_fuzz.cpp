// The online service's state texts (account file and inbox events) are read from files anyone can
// write: any text must be taken or refused line by line without a crash. Refused lines are reported
// on standard error, which makes long libFuzzer runs noisy but keeps its crash reports visible.
#include "host/online/online_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    hostonline::Account account = hostonline::DefaultAccount();
    hostonline::ParseAccountText(text, "fuzz", &account);
    if (account.friends.size() > hostonline::kMaxFriends || account.persona.empty() ||
        account.persona.size() > hostonline::kMaxPersonaBytes || account.country.size() != 2)
        std::abort();
    hostonline::State state;
    hostonline::ParseInboxText(state, text, "fuzz");
    for (const hostonline::QueuedCallback& c : state.queue)
        if (c.data.empty())
            std::abort();
    return 0;
}
