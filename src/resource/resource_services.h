// The services of higher layers that the resource loader and the parse operations of its request
// kinds hand their data to, reached through hooks their owners install at start-up.
//
//   ResourceServiceHooks hooks = ResourceServices_Get();
//   hooks.stringTableStore = &StringTable_StoreBlock;       // the UI's string table service
//   hooks.budgetState = &App_LoaderBudgetState;             // scene id, movie, fade, game state
//   ResourceServices_Set(hooks);
//
// An entry left null is a service that does not exist in this program: the kind that needs it then
// completes as its rules say for a missing service (a string table is kept by nobody, an animation
// is null), or fails with a diagnostic where it cannot do its work (a layout without the 2D system).
// Thread contract: set the hooks on the main thread before the loader runs; the hooks are called on
// the loader's thread (parse operations run without the loader's lock).
#pragma once

#include "core/result.h"

#include <cstdint>

class FileRequest;
struct StrbBlock;

// What the loader's time budget depends on, read once per update.
struct ResourceBudgetState
{
    std::int32_t sceneId = 1;      // current scene id; -1 while a switch is in progress
    bool bootMoviePlaying = false; // the boot scenes play a movie
    // The sequence system's fade: the screen is hidden while the fade task exists and the fade runs
    // towards black (direction >= 0) or has reached it (level exactly 1), or while the hold word is set.
    bool sequenceExists = false;
    bool fadeTaskExists = false;
    float fadeLevel = 0.0f;
    float fadeDirection = 0.0f;
    std::uint32_t holdWord = 0;
    bool gameStateExists = false;
    std::uint32_t inPlayWord = 0; // the game state's in-play word
};

struct ResourceServiceHooks
{
    // Application, sequence system and game state: the inputs of the loader's budget.
    void (*budgetState)(ResourceBudgetState* out) = nullptr;
    // UI: the string table service keeps the fixed-up block of the current language.
    void (*stringTableStore)(StrbBlock* block) = nullptr;
    // UI: texture sets of the 2D layout manager (set in use and below the set count) and their loads.
    bool (*uiTextureSetUsable)(std::int32_t setIndex) = nullptr;
    void (*uiTextureSetLoadTexture)(std::int32_t setIndex, std::int32_t listIndex, const char* path) = nullptr;
    // UI: a 2D layout ("SURB") built from a loaded image for its user.
    HRESULT (*layoutParse)(void* image, std::uint32_t size, const char* name, void* user) = nullptr;
    // UI: the font object of a metrics request becomes ready.
    void (*fontSetReady)(void* font) = nullptr;
    // Render: texture slots made from DDS images (the request's own image, which may be patched in
    // place) and their release.
    std::int32_t (*textureSlotCreateFromDds)(const char* name, void* image, std::uint32_t size,
                                             std::int32_t group) = nullptr;
    void (*textureSlotRelease)(std::int32_t slot) = nullptr;
    // Render: shader number `index` of the particle set, from the mounted particle shader archive.
    HRESULT (*particleLoadPixelShader)(std::int32_t index) = nullptr;
    HRESULT (*particleLoadVertexShader)(std::int32_t index) = nullptr;
    // Stage manager: a zone archive finished mounting.
    void (*stageZoneArchiveLoaded)(FileRequest* request) = nullptr;
    // Animation: an animation object from a "GSGT" image (null when unusable) and its release.
    void* (*animationCreate)(const void* image, std::uint32_t size) = nullptr;
    void (*animationRelease)(void* animation) = nullptr;
    // Script: a loaded chunk for its owner.
    HRESULT (*scriptChunkLoad)(void* owner, const void* image, std::uint32_t size) = nullptr;
    // Effects: the common particle data.
    HRESULT (*effectLoadCommonData)(const void* image, std::uint32_t size) = nullptr;
    // Motion events: a map for its key into a result slot; 0 when accepted. And its release.
    HRESULT(*motionEventsLoadMap)
    (std::uint32_t mapKey, void* image, std::uint32_t size, std::int32_t* resultSlot) = nullptr;
    void (*motionEventsReleaseMap)(std::int32_t* resultSlot) = nullptr;
    // Sound kit: the cue sheet object made for a request, the image handed to it, and its release.
    void* (*cueSheetCreate)(FileRequest* request) = nullptr;
    HRESULT (*cueSheetLoad)(void* cueSheet, void* image, std::uint32_t size) = nullptr;
    void (*cueSheetRelease)(void* cueSheet) = nullptr;

    // Parameter-table lookups that read other subsystems' state.
    // Character id tables: a character id through the kind substitution (0xFFFF = none), and the
    // 40-byte robot kind substitution table.
    std::uint32_t (*characterRemapId)(std::uint32_t characterId) = nullptr;
    const std::uint8_t* (*kindSubstitutionTable)() = nullptr;
    // Camera manager: the type of the current camera, -1 when there is none.
    std::int32_t (*currentCameraType)() = nullptr;
    // Game state: the selector word.
    std::uint32_t (*gameSelectorWord)() = nullptr;
    // HUD: posts a message {opcode, argument, payload}.
    void (*hudMessagePost)(std::uint32_t opcode, std::uint32_t argument, std::uint32_t payload) = nullptr;
    // Language set-up: the start-up language flag and the button layout word.
    std::uint32_t (*languageFlag)() = nullptr;
    std::uint32_t (*buttonLayoutWord)() = nullptr;
};

void ResourceServices_Set(const ResourceServiceHooks& hooks);
const ResourceServiceHooks& ResourceServices_Get();

// The sequence system's hidden-screen rule on a budget state.
bool ResourceBudget_ScreenHidden(const ResourceBudgetState& state);
