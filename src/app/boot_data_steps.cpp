#include "app/boot_data_steps.h"

#include "app/app_shell.h"
#include "app/chara_id_tables.h"
#include "app/param_db.h"
#include "app/service_slots.h"
#include "platform/dialog_service.h"
#include "resource/resource_services.h"

namespace boot_data_steps_cpp
{

std::uint32_t RemapCharacterId(std::uint32_t characterId)
{
    return CharaDb_RemapId(characterId);
}

HRESULT FinishParamDb(ServiceBase* service)
{
    const HRESULT result = ParamDb_RegisterTables(static_cast<ParamDb*>(service));
    if (FAILED(result))
        return result;
    // The effect, sound and attack tables read characters through the substitution the link builds.
    ResourceServiceHooks hooks = ResourceServices_Get();
    hooks.characterRemapId = &RemapCharacterId;
    hooks.kindSubstitutionTable = &CharaIdTables_TypeRemap;
    ResourceServices_Set(hooks);
    return result;
}

ServiceBase* NewDialogService()
{
    auto* service = new DialogService;
    if (service != nullptr)
        service->parentWindow = AppShell_Get().mainWindow;
    return service;
}

} // namespace boot_data_steps_cpp

std::int32_t BootStep_ParamDb()
{
    return Services_RunBootStep(kServiceSlotParamDb, &ParamDb_New, &boot_data_steps_cpp::FinishParamDb);
}

std::int32_t BootStep_DialogService()
{
    return Services_RunBootStep(kServiceSlotDialogService, &boot_data_steps_cpp::NewDialogService, nullptr);
}

DialogService* DialogService_Get()
{
    return static_cast<DialogService*>(ServiceSlots_Get(kServiceSlotDialogService));
}
