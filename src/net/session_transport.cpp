#include "net/session_transport.h"

#include <algorithm>

void SessionTransport::AddListener(TransportListener listener, void* target)
{
    if (listener != nullptr)
        listeners_.push_back(Listener{listener, target});
}

void SessionTransport::RemoveListener(TransportListener listener, void* target)
{
    std::erase_if(listeners_, [&](const Listener& l) { return l.function == listener && l.target == target; });
}

void SessionTransport::Post(std::int32_t code, std::int32_t argument)
{
    // A listener may register or remove listeners while it runs: walk a copy.
    std::vector<Listener> current = listeners_;
    for (const Listener& l : current)
        l.function(l.target, code, argument);
}
