#include "entity/module/walker_trigger.h"

#include <tuple>
#include <utility>

namespace walker_trigger_cpp
{

template <std::size_t... K>
const WalkerTriggerHandler* const* Table(std::index_sequence<K...>)
{
    static const std::tuple<WalkerTrigger<static_cast<int>(K)>...> handlers;
    static const WalkerTriggerHandler* const table[] = {&std::get<K>(handlers)...};
    return table;
}

} // namespace walker_trigger_cpp

const WalkerTriggerHandler* WalkerTrigger_Get(std::int32_t k)
{
    static const WalkerTriggerHandler* const* table =
        walker_trigger_cpp::Table(std::make_index_sequence<kWalkerTriggerCount>{});
    return k >= 0 && k < kWalkerTriggerCount ? table[k] : nullptr;
}
