#include "render/cmd_instanced.h"

#include "render/cmd_list.h"
#include "render/cmd_packets.h"
#include "render/model/instance_set.h"

namespace cmd_instanced_cpp
{

void ExecuteDrawInstanced(const RenderPacket* p)
{
    const auto* d = reinterpret_cast<const CmdPacket_DrawInstanced*>(p);
    InstanceSet_DrawGeometry(d->set, d->count);
}

} // namespace cmd_instanced_cpp

const RenderPacketKind kCmdKind_DrawInstanced{&cmd_instanced_cpp::ExecuteDrawInstanced};

void CmdList_DrawInstanced(CmdList* list, InstanceSet* set, std::uint32_t count)
{
    if (list == nullptr || set == nullptr || count == 0)
        return;
    list->shaderRequested = static_cast<std::uint32_t>(set->effectId);
    list->declExplicit = nullptr;
    CmdList_Flush(list);
    auto* p = static_cast<CmdPacket_DrawInstanced*>(
        CmdList_CarvePacket(list, sizeof(CmdPacket_DrawInstanced), &kCmdKind_DrawInstanced));
    if (p == nullptr)
        return;
    p->set = set;
    p->count = count;
}
