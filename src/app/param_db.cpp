#include "app/param_db.h"

#include "app/chara_id_tables.h"
#include "app/service_slots.h"
#include "core/diagnostics.h"
#include "core/task_registry.h"
#include "platform/path_key.h"
#include "render/chara/model_prepare.h"
#include "render/robot_parts_status.h"
#include "resource/db/attack_coli_tables.h"
#include "resource/db/character_tables.h"
#include "resource/db/human_parts_tables.h"
#include "resource/db/robot_parts_tables.h"
#include "resource/resource_loader.h"

namespace param_db_cpp
{

// The slots the link step reads.
constexpr int kSlotCharacters = 0;
constexpr int kSlotSubstitutes = 1;
constexpr int kSlotRobots = 2;
constexpr int kSlotHumans = 3;
constexpr int kSlotReacmata = 4;
constexpr int kSlotRobotPartsStatus = 12;
constexpr int kSlotMeshPositionNodes = 16;
constexpr int kSlotHumanAttackColliders = 21;

static_assert(kParamDbSlotCount <= 64, "the failed-table set is one 64-bit word");

// The links, in their order; every table is loaded when this runs.
void Link(ParamDb* db)
{
    auto* characters = static_cast<CharacterParamDb*>(db->tables[kSlotCharacters]);
    auto* humans = static_cast<HumanParamDb*>(db->tables[kSlotHumans]);
    HumanParamDb_LinkCharacters(characters, humans);
    RobotParamDb_LinkCharacters(characters, static_cast<RobotParamDb*>(db->tables[kSlotRobots]));
    AttackHumanColi_LinkHumans(humans, static_cast<AttackHumanColiDb*>(db->tables[kSlotHumanAttackColliders]));
    CharaIdTables_Build(characters, static_cast<ReacmataMasterDb*>(db->tables[kSlotReacmata]),
                        static_cast<CharacterSubstituteDb*>(db->tables[kSlotSubstitutes]));
    RobotPartsStatus_Build(static_cast<RobotPartsStatusDb*>(db->tables[kSlotRobotPartsStatus]));
    // Weapon and prop models find their position nodes by these names from now on.
    if (const auto* positions = static_cast<const MeshReactorNodeDb*>(db->tables[kSlotMeshPositionNodes]))
        ModelPrepare_SetPositionKindNames(positions->names, positions->count);
}

} // namespace param_db_cpp

ParamDb::~ParamDb()
{
    ParamDb_Destroy(this);
}

std::int32_t ParamDb::GetLoadState()
{
    return static_cast<std::int32_t>(__atomic_load_n(&waiting, __ATOMIC_ACQUIRE));
}

ServiceBase* ParamDb_New()
{
    return new ParamDb;
}

HRESULT ParamDb_RegisterTables(ParamDb* db)
{
    // Every table path starts with the current directory: read it once for the 46.
    ScopedCurrentDir currentDir;
    for (int slot = 0; slot < kParamDbSlotCount; ++slot)
    {
        db->tables[slot] = kParamDbSlots[slot].Register();
        // An empty slot is a table that can never load; the link task reports it with the failed ones.
        if (db->tables[slot] == nullptr)
            Diag_Print("ParamDb: no memory to request %s\n", kParamDbSlots[slot].path);
    }
    TaskNode* task = TaskRegistry_Add(kPhaseRender, &ParamDb_LinkTables, db, 0);
    if (task == nullptr)
        return E_OUTOFMEMORY;
    TaskNode_PushFront(&db->tasks, task);
    return S_OK;
}

bool ParamDb_PollReady(ParamDb* db)
{
    bool ready = true;
    for (int slot = 0; slot < kParamDbSlotCount; ++slot)
    {
        const FileRequest* table = db->tables[slot];
        if (table != nullptr && table->Succeeded())
            continue;
        ready = false;
        if (table != nullptr && !table->IsDone())
            continue; // still loading
        const std::uint64_t bit = std::uint64_t{1} << slot;
        if ((db->failedSlots & bit) != 0)
            continue;
        db->failedSlots |= bit;
        __atomic_add_fetch(&db->failedCount, 1, __ATOMIC_RELEASE);
        Diag_Print("ParamDb: table %s %s; the database cannot become ready\n", kParamDbSlots[slot].path,
                   table == nullptr ? "was never requested" : "failed to load");
    }
    return ready;
}

void ParamDb_LinkTables(void* data, std::uint32_t, std::uint64_t)
{
    auto* db = static_cast<ParamDb*>(data);
    if (__atomic_load_n(&db->waiting, __ATOMIC_ACQUIRE) == 0 || !ParamDb_PollReady(db))
        return;
    param_db_cpp::Link(db);
    db->linkRuns += 1;
    __atomic_store_n(&db->waiting, 0u, __ATOMIC_RELEASE);
    TaskList_FreeAll(&db->tasks);
}

void ParamDb_Destroy(ParamDb* db)
{
    ModelPrepare_SetPositionKindNames(nullptr, 0);
    for (FileRequest*& table : db->tables)
        Request_ReleaseAndClear(&table);
    RobotPartsStatus_FreeAll();
    TaskList_FreeAll(&db->tasks);
}

ParamDb* ParamDb_Get()
{
    return static_cast<ParamDb*>(ServiceSlots_Get(kServiceSlotParamDb));
}

FileRequest* ParamDb_TableAt(const ParamDb* db, int slot)
{
    if (db == nullptr || slot < 0 || slot >= kParamDbSlotCount)
        return nullptr;
    FileRequest* table = db->tables[slot];
    return table != nullptr && table->Succeeded() ? table : nullptr;
}

std::int32_t ParamDb_FailedCount(const ParamDb* db)
{
    return db != nullptr ? __atomic_load_n(&db->failedCount, __ATOMIC_ACQUIRE) : 0;
}
