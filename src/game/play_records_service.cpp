#include "game/play_records_service.h"

#include "core/service_table.h"

namespace play_records_service_cpp
{

ServiceBase* NewPlayRecords()
{
    return new PlayRecords;
}

HRESULT EnablePlayRecords(ServiceBase* service)
{
    static_cast<PlayRecords*>(service)->enabled = 1;
    return S_OK;
}

} // namespace play_records_service_cpp

std::int32_t BootStep_PlayRecords()
{
    return Services_RunBootStep(kServiceSlotPlayRecords, &play_records_service_cpp::NewPlayRecords,
                                &play_records_service_cpp::EnablePlayRecords);
}
