#include "app/boot_steps.h"

#include "ai/ai_services.h"
#include "animation/animation_services.h"
#include "animation/motion_manager_boot.h"
#include "app/boot_data_steps.h"
#include "app/boot_services.h"
#include "app/chara_id_tables.h"
#include "app/game_difficulty.h"
#include "app/save_flow.h"
#include "app/service_slots.h"
#include "camera/camera_services.h"
#include "effect/effect_services.h"
#include "entity/collision_set_manager.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "entity/module/status_equip.h"
#include "entity/object_pool_service.h"
#include "game/game_links.h"
#include "game/game_state.h"
#include "game/play_records_service.h"
#include "net/net_session_service.h"
#include "physics/engine/physics_world.h"
#include "platform/input/vibration_service.h"
#include "platform/log_window.h"
#include "player/item_services.h"
#include "player/weapon_base.h"
#include "render/stage_render_jobs.h"
#include "render/stage_render_services.h"
#include "resource/stage_manager_service.h"
#include "scene/scene_services.h"
#include "script/chapter_table.h"
#include "script/curve_cache.h"
#include "script/script_host.h"
#include "script/sequence_manager.h"
#include "sound/movie_player.h"
#include "sound/sound_services.h"
#include "stage/reactor_services.h"
#include "ui/ui_services.h"

namespace boot_steps_cpp
{

// The game state reaches the services below it through its links: the ones that exist are
// handed over before it is made.
// The sound manager asks whether the sequence manager exists and holds a movie (voices go quiet
// under a movie); the sequence manager comes later in the boot, so the links ask at each update.
bool SequenceExists()
{
    return SequenceManager_Get() != nullptr;
}

bool SequenceHoldsMovie()
{
    const SequenceManager* sequence = SequenceManager_Get();
    return sequence != nullptr && sequence->moviePlayer != nullptr;
}

// The local player's position, for the near boost of voices around it.
bool PlayerPosition(Vec4* position)
{
    const GameState* state = GameState_Get();
    const Entity* player = state != nullptr ? GameState_GetLocalPlayerEntity(state) : nullptr;
    if (player == nullptr)
        return false;
    Entity_GetPosition(player, position);
    return true;
}

// The local player's movement over the last frame, for the listener's Doppler shift.
bool PlayerVelocity(Vec4* velocity)
{
    const GameState* state = GameState_Get();
    const Entity* player = state != nullptr ? GameState_GetLocalPlayerEntity(state) : nullptr;
    if (player == nullptr)
        return false;
    *velocity = Vec4{player->position.x - player->previousPosition.x, player->position.y - player->previousPosition.y,
                     player->position.z - player->previousPosition.z, 0};
    return true;
}

// The sequence manager's movie functions drive the movie player of the sound area.
void* MovieCreate(const char* file, std::int32_t width, std::int32_t height)
{
    MoviePlayer* player = MoviePlayer_Create(file, static_cast<float>(width), static_cast<float>(height));
    if (MoviePlayer_IsValid(player))
        return player;
    MoviePlayer_Destroy(player);
    return nullptr;
}

std::int32_t MovieState(void* player)
{
    return static_cast<MoviePlayer*>(player)->state;
}

void MovieStart(void* player)
{
    MoviePlayer_StartWhenReady(static_cast<MoviePlayer*>(player));
}

void MovieStop(void* player)
{
    MoviePlayer_Stop(static_cast<MoviePlayer*>(player));
}

// The sequence scene's update steps the movie on the main thread, as the boot splash does: the
// frame is queued for this frame's 2D pass right after it is decoded.
void MovieUpdate(void* player)
{
    MoviePlayer_Update(static_cast<MoviePlayer*>(player));
    MoviePlayer_Draw(static_cast<MoviePlayer*>(player), nullptr);
}

void MoviePause(void* player, bool pause)
{
    MoviePlayer_Pause(static_cast<MoviePlayer*>(player), pause);
}

void MovieDelete(void* player)
{
    MoviePlayer_Destroy(static_cast<MoviePlayer*>(player));
}

std::int32_t SoundManagerWithLinks()
{
    SoundWorldLinks links = SoundManager_WorldLinks();
    links.sequenceExists = &SequenceExists;
    links.sequenceHoldsMovie = &SequenceHoldsMovie;
    links.playerPosition = &PlayerPosition;
    links.playerVelocity = &PlayerVelocity;
    links.weaponCueId = &Weapon_GetCueIdOfEntity;
    links.weaponOwner = &Weapon_GetOwnerOfEntity;
    SoundManager_SetWorldLinks(links);
    SequenceServiceHooks hooks = SequenceServices_Get();
    hooks.movieCreate = &MovieCreate;
    hooks.movieState = &MovieState;
    hooks.movieStart = &MovieStart;
    hooks.movieStop = &MovieStop;
    hooks.movieUpdate = &MovieUpdate;
    hooks.moviePause = &MoviePause;
    hooks.movieDelete = &MovieDelete;
    SequenceServices_Set(hooks);
    return BootStep_SoundManager();
}

// A checkpoint's story section: the chapter row of its act (from the sequence name) that holds the
// sequence number.
std::int32_t SectionOfSequence(const char* sequenceName, std::int32_t sequenceNumber, std::int32_t* row)
{
    return Chapter_FindByStartPoint(sequenceNumber, Act_FromSequenceName(sequenceName), row);
}

std::uint8_t CharaTypeIndexOf(std::uint32_t characterId)
{
    return ParamDb_CharaTypeIndex(CharaId_ToClassId(characterId));
}

std::int32_t GameStateWithLinks()
{
    GameStateLinks links;
    links.charaClass = &CharaDb_GetClass;
    links.charaTypeIndex = &CharaTypeIndexOf;
    links.difficulty = &GameDifficulty_Get;
    links.findSection = &SectionOfSequence;
    links.requestSave = &App_SaveBegin;
    links.lifeMaximum = &Status_GetLifeMaximum;
    links.statusIsState1 = &Status_IsState1;
    GameStateLinks_Set(links);
    // Characters' Status modules read their parameters by class as they start.
    Status_SetClassSource(&CharaDb_GetClass);
    return BootStep_GameState();
}

// A registry without its record pools could not serve the reference objects and name records.
HRESULT CheckRegistryPools(ServiceBase* service)
{
    return static_cast<EntityRegistry*>(service)->poolsBuilt ? S_OK : E_OUTOFMEMORY;
}

constexpr BootStepRow kRows[kBootStepCount] = {
    {1, 0, "render-phase callbacks", &BootStep_RenderPhaseCallbacks, &BootServices_DescribeCallbacks},
    {2, 1, "double-buffered object pools", &BootStep_ObjectPools, nullptr},
    {3, 2, "model resource manager", &BootStep_ModelResourceManager, &BootServices_DescribeModels},
    {4, 3, "resource loader", &BootStep_ResourceLoader, &BootServices_DescribeLoader},
    {5, 4, "sound manager", &boot_steps_cpp::SoundManagerWithLinks, nullptr},
    {6, 5, "particle manager", &BootStep_ParticleManager, nullptr},
    {7, 6, "play records and achievements", &BootStep_PlayRecords, nullptr},
    {8, 7, "string table", &BootStep_StringTable, nullptr},
    {9, 8, "font manager", &BootStep_FontManager, nullptr},
    {10, 9, "Lua host", &BootStep_LuaHost, nullptr},
    {11, 10, "sequence manager", &BootStep_SequenceManager, nullptr},
    {12, 11, "parameter database", &BootStep_ParamDb, nullptr},
    {13, 12, "timed-task manager", &BootStep_TimedTaskManager, nullptr},
    {14, 13, "entity registry", &EntityRegistry_Create, nullptr},
    {15, 14, "network session", &BootStep_NetSession, nullptr},
    {16, 15, "voice command front end", &BootStep_VoiceCommandFrontEnd, nullptr},
    {17, 16, "voice command data", &BootStep_VoiceCommandData, nullptr},
    {18, 17, "2D layout manager", &BootStep_SBLayoutManager, nullptr},
    {19, 18, "camera manager", &BootStep_CameraManager, nullptr},
    {20, 19, "stage manager", &BootStep_StageManager, nullptr},
    {21, 20, "motion manager", &BootStep_MotionManager, nullptr},
    {22, 21, "motion events", &BootStep_MotionEvents, nullptr},
    {23, 22, "motion-set manager", &BootStep_MotionSetManager, nullptr},
    {24, 23, "stage render jobs", &BootStep_StageRenderJobs, nullptr},
    {25, 25, "stage environment and lighting", &BootStep_StageEnvironment, nullptr},
    {26, 26, "AI event pool", &BootStep_AiEventPool, nullptr},
    {27, 27, "physics world", &BootStep_PhysicsWorld, nullptr},
    {28, 28, "effect manager", &BootStep_EffectManager, nullptr},
    {29, 29, "inventory data", &BootStep_InventoryData, nullptr},
    {30, 30, "reactor model manager", &BootStep_ReactorModelManager, nullptr},
    {31, 31, "network lobby", &BootStep_NetLobby, nullptr},
    {32, 32, "cover points", &BootStep_CoverPoints, nullptr},
    {33, 33, "collision object registry", &CollisionSetManager_Create, nullptr},
    {34, 34, "navigation", &BootStep_Navigation, nullptr},
    {35, 35, "light manager", &BootStep_LightManager, nullptr},
    {36, 36, "game state", &boot_steps_cpp::GameStateWithLinks, nullptr},
    {37, 37, "stage-name switch", &BootStep_StageNameSwitch, nullptr},
    {38, 38, "reactor joints", &BootStep_ReactorJoints, nullptr},
    {39, 39, "camera type switch", &BootStep_CameraTypeSwitch, nullptr},
    {40, 40, "event scene manager", &BootStep_EventSceneManager, nullptr},
    {41, 41, "reactors", &BootStep_Reactors, nullptr},
    {42, 42, "conversation manager", &BootStep_ConversationManager, nullptr},
    {43, 43, "vibration manager", &BootStep_VibrationManager, nullptr},
    {44, 44, "modal dialog service", &BootStep_DialogService, nullptr},
    {45, 45, "talk manager", &BootStep_TalkManager, nullptr},
    {46, 47, "item inventory", &BootStep_ItemInventory, nullptr},
    {47, 48, "attack helpers", &BootStep_AttackHelpers, nullptr},
    {48, 49, "line shapes", &BootStep_LineShapes, nullptr},
    {49, 50, "facial expressions", &BootStep_FacialExpressions, nullptr},
};

bool Ready(int slot)
{
    ServiceBase* service = ServiceSlots_Get(slot);
    return service != nullptr && service->GetLoadState() == 0;
}

} // namespace boot_steps_cpp

const BootStepRow* BootSteps_Row(int step)
{
    return step >= 1 && step <= kBootStepCount ? &boot_steps_cpp::kRows[step - 1] : nullptr;
}

void BootSteps_Run(int first, int last)
{
    for (int step = first; step <= last; ++step)
    {
        const BootStepRow* row = BootSteps_Row(step);
        if (row == nullptr)
            continue;
        const std::int32_t result = row->run();
        if (result < 0)
            LogWindow_Printf("boot step %d: %s failed (0x%08X), slot %d stays empty\n", step, row->service,
                             static_cast<unsigned>(result), row->slot);
        else if (result == 1)
            LogWindow_Printf("boot step %d: %s present (slot %d, one more reference)\n", step, row->service, row->slot);
        else if (row->describe != nullptr)
            row->describe();
        else
            LogWindow_Printf("boot step %d: %s (slot %d)\n", step, row->service, row->slot);
    }
}

void BootSteps_CallOnCreated(int first, int last)
{
    for (int slot = 0; slot < kServiceSlotCount; ++slot)
    {
        for (int step = first; step <= last; ++step)
        {
            if (BootSteps_Row(step) != nullptr && BootSteps_Row(step)->slot == slot)
                Services_CallSlot3(slot);
        }
    }
}

std::int32_t BootSteps_CountReady()
{
    std::int32_t ready = 0;
    for (const BootStepRow& row : boot_steps_cpp::kRows)
    {
        if (boot_steps_cpp::Ready(row.slot))
            ++ready;
    }
    return ready;
}

std::int32_t BootSteps_FirstNotReady()
{
    for (const BootStepRow& row : boot_steps_cpp::kRows)
    {
        if (!boot_steps_cpp::Ready(row.slot))
            return row.step;
    }
    return 0;
}

std::int32_t EntityRegistry_Create()
{
    return Services_RunBootStep(kServiceSlotEntityRegistry, &EntityRegistry_New, &boot_steps_cpp::CheckRegistryPools);
}

std::int32_t BootStep_PhysicsWorld()
{
    return Services_RunBootStep(kServiceSlotPhysicsWorldIndex, &PhysicsWorld_BootCreate, &PhysicsWorld_BootFinish);
}
