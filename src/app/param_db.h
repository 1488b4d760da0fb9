// The parameter database: the service of slot 11 that owns the 46 tables of "db/", registers them
// with the resource loader, links them once all have loaded and builds the character id tables and
// the robot parts status objects from them.
//
//   BootStep_ParamDb();                                  // boot step 12 (app/boot_data_steps.h)
//   ... frames run; phase 38 calls ParamDb_LinkTables until every table has loaded
//   ParamDb* db = ParamDb_Get();                          // null before the step or after shutdown
//   if (db != nullptr && db->GetLoadState() == 0)         // linked: the tables are ready to read
//       auto* shop = ParamDb_Table<ShopParamDb>(db, 35);
//
// The tables are asked for by their full path under the installation folder, so "db.par" must be
// mounted by its full path as well, which puts its mount point at <folder>/db:
//   char path[260];  Path_BuildFromCurrentDir(path, "db.par");
//   FileRequest* db = ParArchive_RequestMountDevice(path, kHeapTemp, 0);   // whole image, heap 10
//
// A table that fails to load (missing file, bad content) keeps the database waiting, since the game
// cannot run without it: the link task then logs once which tables failed and goes on answering not
// ready; ParamDb_FailedCount tells the boot scene so it can say why the boot cannot finish.
// Thread contract: made, read for readiness and destroyed on the main thread; ParamDb_LinkTables runs
// in phase 38 (any thread) and is the only writer of the waiting flag while the database is waiting.
#pragma once

#include "core/result.h"
#include "core/service_base.h"
#include "resource/db/param_db_slots.h"

#include <cstdint>

class FileRequest;

inline constexpr int kServiceSlotParamDb = 11;

class ParamDb final : public ServiceBase
{
public:
    // ParamDb_Destroy.
    ~ParamDb() override;
    // 0 once linked, 1 while waiting for tables.
    std::int32_t GetLoadState() override;

    std::uint32_t waiting = 1;
    FileRequest* tables[kParamDbSlotCount] = {};
    std::int32_t failedCount = 0;  // tables seen failed by the link task, each logged once
    std::uint64_t failedSlots = 0; // bit s: slot s seen failed
    std::uint32_t linkRuns = 0;    // times the links ran (once in a database's life)
};

// A new database: waiting, no tables, no task. Null when the current heap is exhausted.
ServiceBase* ParamDb_New();
// Registers the 46 tables in slot order, each request in its slot, then the phase-38 link task.
// E_OUTOFMEMORY when a table or the task could not be had (what was registered stays with the
// database and goes with it).
HRESULT ParamDb_RegisterTables(ParamDb* db);
// True when all 46 tables have loaded. Each table seen failed (or never requested) is logged once by
// its path and keeps the answer false.
bool ParamDb_PollReady(ParamDb* db);
// The phase-38 task (data = the database): while a table is still loading, returns; else, once, links
// the tables in their order (humans and robots into the characters, humans into the human attack
// colliders, the character id tables, the robot parts status objects), clears the waiting flag and
// frees the task.
void ParamDb_LinkTables(void* db, std::uint32_t value, std::uint64_t jobContext);
// Releases every table through the loader, frees the robot parts status objects and the task list.
void ParamDb_Destroy(ParamDb* db);

// The database of slot 11, or null.
ParamDb* ParamDb_Get();
// Slot s's table as its class, or null (no database, slot out of range, not loaded yet).
FileRequest* ParamDb_TableAt(const ParamDb* db, int slot);
template <typename T>
T* ParamDb_Table(const ParamDb* db, int slot)
{
    return static_cast<T*>(ParamDb_TableAt(db, slot));
}
// Tables that failed to load (0 while all are loading or loaded).
std::int32_t ParamDb_FailedCount(const ParamDb* db);
