#include "game/game_flags.h"

#include "core/diagnostics.h"
#include "core/lock.h"
#include "core/task_registry.h"
#include "resource/resource_loader.h"

namespace game_flags
{

struct State
{
    RecursiveLock lock;
    GflbRequest* request = nullptr;
    const GflbBlock* block = nullptr;
    TaskNode* tasks = nullptr;
    TaskNode* installer = nullptr;
    std::uint32_t words[kGameFlagWords] = {};
};

State g_flags;

constexpr int kInstallPhase = kPhaseRender; // 38: beside the loader's filing of finished requests

bool Address(GameFlagId id, std::uint32_t* word, std::uint32_t* bit)
{
    if (id == kNoGameFlag)
        return false;
    *word = (id >> 24) * 8 + (id & 0xFF) / 32;
    *bit = 1u << (31 - (id & 31));
    return *word < kGameFlagWords;
}

void InstallTask(void*, std::uint32_t, std::uint64_t)
{
    if (GameFlags_PollInstall() && g_flags.installer != nullptr)
    {
        TaskList_Remove(&g_flags.tasks, g_flags.installer);
        g_flags.installer = nullptr;
    }
}

} // namespace game_flags

bool GameFlags_Start(const char* path)
{
    using game_flags::g_flags;
    if (g_flags.request != nullptr)
        return true;
    g_flags.request = Gflb_RequestLoad(path);
    if (g_flags.request == nullptr)
    {
        Diag_Print("GameFlags: no memory to request %s; flags work by id only\n", path);
        return false;
    }
    g_flags.installer = TaskRegistry_Add(game_flags::kInstallPhase, &game_flags::InstallTask, nullptr, 0);
    TaskNode_PushFront(&g_flags.tasks, g_flags.installer);
    return true;
}

bool GameFlags_PollInstall()
{
    using game_flags::g_flags;
    RecursiveLockGuard guard(&g_flags.lock);
    GflbRequest* request = g_flags.request;
    if (request == nullptr)
        return true;
    const std::uint32_t flags = request->Flags();
    if ((flags & kRequestDoneMask) == 0)
        return false;
    if (request->Succeeded() && request->block != nullptr)
    {
        g_flags.block = request->block;
        Diag_Print("GameFlags: %u flags from %s\n", g_flags.block->flagCount, request->path);
    }
    else if (g_flags.block == nullptr)
        Diag_Print("GameFlags: %s did not load; flag names are unknown\n", request->path);
    return true;
}

void GameFlags_Shutdown()
{
    using game_flags::g_flags;
    TaskList_FreeAll(&g_flags.tasks);
    g_flags.installer = nullptr;
    RecursiveLockGuard guard(&g_flags.lock);
    g_flags.block = nullptr;
    if (g_flags.request != nullptr)
        ResourceLoader_Release(g_flags.request);
    g_flags.request = nullptr;
    for (std::uint32_t& word : g_flags.words)
        word = 0;
}

const GflbBlock* GameFlags_Block()
{
    RecursiveLockGuard guard(&game_flags::g_flags.lock);
    return game_flags::g_flags.block;
}

GameFlagId GameFlags_FindIdByName(const char* name)
{
    return Gflb_FindName(GameFlags_Block(), name);
}

bool GameFlags_Test(GameFlagId id)
{
    std::uint32_t word;
    std::uint32_t bit;
    if (!game_flags::Address(id, &word, &bit))
        return false;
    RecursiveLockGuard guard(&game_flags::g_flags.lock);
    return (game_flags::g_flags.words[word] & bit) != 0;
}

void GameFlags_Set(GameFlagId id)
{
    std::uint32_t word;
    std::uint32_t bit;
    if (!game_flags::Address(id, &word, &bit))
        return;
    RecursiveLockGuard guard(&game_flags::g_flags.lock);
    game_flags::g_flags.words[word] |= bit;
}

void GameFlags_Clear(GameFlagId id)
{
    std::uint32_t word;
    std::uint32_t bit;
    if (!game_flags::Address(id, &word, &bit))
        return;
    RecursiveLockGuard guard(&game_flags::g_flags.lock);
    game_flags::g_flags.words[word] &= ~bit;
}

std::uint32_t GameFlags_SetRange(GameFlagId first, GameFlagId last, bool set)
{
    using game_flags::g_flags;
    RecursiveLockGuard guard(&g_flags.lock);
    return Gflb_ApplyRange(g_flags.block, g_flags.words, kGameFlagWords, first, last, set);
}

std::uint32_t GameFlags_ClearCategory(std::uint32_t category)
{
    using game_flags::g_flags;
    RecursiveLockGuard guard(&g_flags.lock);
    return Gflb_ClearCategory(g_flags.block, g_flags.words, kGameFlagWords, category);
}
