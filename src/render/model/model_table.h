// The model table: 4096 slots of built render models, found again by the GSGM image's name key and
// shared by reference count. The mesh loader and the model requests register and find models; model
// resources acquire and release them.
//
//   std::int32_t slot = ModelTable_Register(-1, image, size, "gamedata_install/", 0, 0);  // -1: failed
//   RenderModel* model = ModelTable_GetAddRef(slot);     // one more reference
//   ModelTable_ReleaseIndex(slot);                       // the last release frees the model
//
// Registering an image whose key is already registered (same kind) adds a reference to that slot
// instead of building a second model. Key kinds 0 to 3 keep separate look-ups.
// Thread contract: every access under the graphics lock (taken here).
#pragma once

#include "core/name_key.h"

#include <cstdint>

struct RenderModel;

inline constexpr std::int32_t kModelTableSlots = 4096;
inline constexpr std::uint32_t kModelKeyKinds = 4;

// The slot of the model, or -1 when the image cannot be built, no slot is free or the slot given is
// out of range or taken (nothing is created then). `slot` -1 takes the highest free slot.
std::int32_t ModelTable_Register(std::int32_t slot, void* image, std::uint32_t size, const char* path,
                                 std::uint32_t flags, std::uint32_t kind);
// The registered model of the image's key with one more reference, or a newly registered one.
RenderModel* ModelTable_Acquire(void* image, std::uint32_t size, const char* path);
std::int32_t ModelTable_FindIndex(const NameKey& key, std::uint32_t kind);
std::int32_t ModelTable_FindIndexAddRef(const NameKey& key, std::uint32_t kind);
RenderModel* ModelTable_FindAddRef(const NameKey& key);
// The registered model of a key (kind 0) with one more reference, and whether its build has finished;
// null when none. A caller that wants only built models drops an unbuilt one's reference at once.
RenderModel* RenderObject_FindByKey(const NameKey& key, bool* built);
// Null for -1 or an empty slot.
RenderModel* ModelTable_GetAddRef(std::int32_t slot);
// The new count, 0 for an empty slot.
std::int32_t ModelTable_AddRefIndex(std::int32_t slot);
// The remaining count, 0 for -1 or an empty slot; the last reference frees the model and its slot.
std::int32_t ModelTable_ReleaseIndex(std::int32_t slot);
std::int32_t ModelTable_Count();

// The key a GSGM image is registered under (its header's key, with the 16-bit sum in host order);
// false when the image is shorter than a header or not "GSGM".
bool ModelTable_ImageKey(const void* image, std::uint32_t size, NameKey* key);
// Called by the model's teardown: empties the slot and its key entry.
void ModelTable_Forget(RenderModel* model);
