// The boot steps of the parameter database (step 12, slot 11) and the modal dialog service (step 44,
// slot 44), each running the service-slot protocol (app/service_slots.h).
//
//   BootStep_ParamDb();        // "boot", with steps 7 to 49, after the "db.par" mount was requested
//   BootStep_DialogService();
//
// BootStep_ParamDb also hands the character id lookups to the parameter tables that read them (the
// resource service hooks characterRemapId and kindSubstitutionTable).
// Thread contract: main thread only, as every boot step.
#pragma once

#include <cstdint>

class DialogService;

inline constexpr int kServiceSlotDialogService = 44;

// 1 existed (one more reference), 0 made, < 0 failed (the slot stays empty).
std::int32_t BootStep_ParamDb();
std::int32_t BootStep_DialogService();

// The dialog service of slot 44 (centred on the main window), or null.
DialogService* DialogService_Get();
