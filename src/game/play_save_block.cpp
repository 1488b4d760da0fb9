#include "game/play_save_block.h"

#include "core/crc32.h"
#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/name_key.h"
#include "core/quat.h"
#include "entity/automata.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "entity/module/status_equip.h"
#include "entity/register/module_getters.h"
#include "game/game_links.h"
#include "game/game_state.h"
#include "game/layout_lists.h"
#include "game/layout_state_store.h"
#include "game/play_records_service.h"
#include "game/save_block_words.h"
#include "game/save_data_thread.h"
#include "game/score_board.h"
#include "player/item_services.h"
#include "player/weapon_base.h"
#include "stage/entity_layout_request.h"
#include "stage/save_stream.h"
#include "stage/stage_manager.h"

#include <cmath>
#include <cstring>

namespace play_save_block_cpp
{

constexpr std::uint32_t kSequenceName = 24;
constexpr std::uint32_t kSequenceNumber = 88;
constexpr std::uint32_t kHudWords = 92;
constexpr std::uint32_t kGameInfo = 132;
constexpr std::uint32_t kInfoPresent = 2181;
constexpr std::uint32_t kItemBytes = 2184; // ownership bits, then the seven item records
constexpr std::uint32_t kCredits = 2364;
constexpr std::uint32_t kSectionTime = 2368;
constexpr std::uint32_t kTimeLimit = 2372;
constexpr std::uint32_t kTimeElapsed = 2376;
constexpr std::uint32_t kPlayerFloats = 2380; // ten floats: position, yaw, six Status floats
constexpr std::uint32_t kPlayerYaw = 2392;
constexpr std::uint32_t kStatusFloats = 2396;
constexpr std::uint32_t kStatusHeldItem = 2420;
constexpr std::uint32_t kStatusCharge = 2424;
constexpr std::uint32_t kEquipBytes = 2426;
constexpr std::uint32_t kTrustBlock = 2428;
constexpr std::uint32_t kWeaponSlots = 2940;
constexpr std::uint32_t kStatusSlotOneItem = 2948;
constexpr std::uint32_t kStatusCountA = 2954;
constexpr std::uint32_t kStatusCountB = 2986;
constexpr std::uint32_t kWeaponStats = 2988;
constexpr std::uint32_t kFlowWord = 3244;
constexpr std::uint32_t kPartyTrust = 3248;
constexpr std::uint32_t kPartyPairs = 3260;
constexpr std::uint32_t kSnapshots = 3340;
constexpr std::uint32_t kLayoutNameSize = 32;
constexpr std::uint32_t kChunkEnd = 0xFFFFFFFFu;

PlayBlockFlow g_flow{};

static_assert(kClassWeaponSlots == kWeaponEquipSlots, "a class state keeps every equipment slot's weapon");

// The player's class state (key 0) from the block, in the Status module's stream layout: the ten
// floats from the placement on (the record's four leading words, then its six), the five slots' type
// ids, the held item, the two count bytes and the charge.
void WritePlayerStatus(SaveStream* stream, void* owner)
{
    const auto* block = static_cast<const std::uint8_t*>(owner);
    for (std::uint32_t i = 0; i < 10; ++i)
        SaveStream_WriteWord(stream, SaveBlock_Word(block, kPlayerFloats + i * 4));
    for (std::uint32_t slot = 0; slot < kClassWeaponSlots; ++slot)
        SaveStream_WriteWord(stream, SaveBlock_Word(block, kWeaponSlots + slot * 8));
    SaveStream_WriteWord(stream, SaveBlock_Word(block, kStatusHeldItem));
    SaveStream_WriteWord(stream, block[kStatusCountA]);
    SaveStream_WriteWord(stream, block[kStatusCountB]);
    std::uint16_t half;
    std::memcpy(&half, block + kStatusCharge, sizeof half);
    SaveStream_WriteWord(stream, half);
}

// A character's Status module with the WeaponEquip module of the same owner (null when it has none).
struct StatusOwner
{
    const Status* status;
    const WeaponEquip* equip;
};

// Reads the words the stream holds (a short record fills only the leading fields).
void ReadStatusModule(SaveStream* stream, void* owner)
{
    std::uint32_t words[kStatusStateWords] = {};
    std::uint32_t count = 0;
    while (count < kStatusStateWords && SaveStream_Remaining(*stream) >= 4)
        words[count++] = SaveStream_ReadWord(stream);
    Status_ReadStateWords(static_cast<Status*>(owner), words, count);
}

// The character class of a module's owner; 255 for an owner that is no character.
std::uint8_t OwnerClass(const EntityModule* module)
{
    const Automata* character = Automata_From(module->owner);
    return character != nullptr ? GameLinks_CharaClass(character->characterId) : 255;
}

// The weapon in an equipment slot: only an entity of the Weapon class counts.
WeaponBase* SlotWeapon(const WeaponEquip* equip, int slot)
{
    const std::uint32_t id = equip->slots[slot];
    return id == kWeaponSlotEmpty ? nullptr : WeaponBase_From(EntityRegistry_FindWeapon(id));
}

// The counts a play block keeps of a weapon: A is the magazine as the weapon reports it (0xFFFF for a
// weapon without a magazine that still has rounds), B the rounds it carries (0xFFFF for a weapon
// without reserve ammunition); an empty counter of an endless weapon reads as 1 (A only for an
// endless magazine).
std::uint16_t WeaponCountB(const WeaponBase* weapon)
{
    if (!Weapon_HasReserve(weapon))
        return kWeaponCountNone;
    if (weapon->reserveCount != 0)
        return weapon->reserveCount;
    return (weapon->flags & kWeaponEndless) != 0 ? 1 : 0;
}

std::uint16_t WeaponCountA(const WeaponBase* weapon)
{
    if (Weapon_HasNoMagazineLimit(weapon) && WeaponCountB(weapon) != 0)
        return kWeaponCountNone;
    if (weapon->magazineCount != 0)
        return weapon->magazineCount;
    return (weapon->flags & kWeaponEndlessMagazine) != 0 ? 1 : 0;
}

// A character's Status state, with the type ids of the weapons in its equipment slots.
void WriteStatusModule(SaveStream* stream, void* owner)
{
    const auto* modules = static_cast<const StatusOwner*>(owner);
    std::uint32_t typeIds[kWeaponEquipSlots] = {};
    if (modules->equip != nullptr)
    {
        for (int slot = 0; slot < kWeaponEquipSlots; ++slot)
        {
            const WeaponBase* weapon = SlotWeapon(modules->equip, slot);
            typeIds[slot] = weapon != nullptr ? weapon->typeId : 0;
        }
    }
    std::uint32_t words[kStatusStateWords];
    Status_WriteStateWords(modules->status, modules->equip != nullptr ? typeIds : nullptr, words);
    SaveStream_WriteWords(stream, words, kStatusStateWords);
}

// Every character slot's Status state under its class, with its equipment bytes and the raw
// counters of every weapon it carries.
void CaptureCharacterClasses(GameState* state)
{
    for (std::int32_t slot = 0; slot < kCharacterSlotCount; ++slot)
    {
        const Automata* character = Automata_From(GameState_GetSlotEntity(state, slot));
        if (character == nullptr)
            continue;
        const std::uint8_t characterClass = GameLinks_CharaClass(character->characterId);
        if (characterClass == 255)
            continue;
        StatusOwner modules{Entity_GetStatus(character), Entity_GetWeaponEquip(character)};
        state->stateCursor =
            ClassState_Begin(state, characterClass, modules.status != nullptr ? &WriteStatusModule : nullptr, &modules,
                             state->stateCursor);
        if (modules.equip == nullptr)
            continue;
        state->stateCursor = ClassState_AddEquip(state->stateCursor, state, characterClass, modules.equip->currentSlot,
                                                 modules.equip->secondByte);
        for (int slot = 0; slot < kWeaponEquipSlots; ++slot)
        {
            if (const WeaponBase* weapon = SlotWeapon(modules.equip, slot); weapon != nullptr)
                state->stateCursor = ClassState_AddWeapon(state->stateCursor, state, characterClass, slot,
                                                          weapon->magazineCount, weapon->reserveCount);
        }
    }
}

// The local player's equipment and Status into the block. The Status words come last: two of them lie
// over weapon slot 1 (its type id and count B) and win.
void WritePlayerModules(std::uint8_t* block, const Entity* player)
{
    if (const WeaponEquip* equip = Entity_GetWeaponEquip(player); equip != nullptr)
    {
        block[kEquipBytes] = equip->currentSlot;
        block[kEquipBytes + 1] = equip->secondByte;
        for (int slot = 0; slot < kWeaponEquipSlots; ++slot)
        {
            std::uint8_t* at = block + kWeaponSlots + static_cast<std::uint32_t>(slot) * 8;
            std::memset(at, 0, 8);
            if (const WeaponBase* weapon = SlotWeapon(equip, slot); weapon != nullptr)
            {
                const std::uint16_t counts[2] = {WeaponCountA(weapon), WeaponCountB(weapon)};
                SaveBlock_PutWord(at, 0, weapon->typeId);
                std::memcpy(at + 4, counts, sizeof counts);
            }
        }
    }
    if (const Status* status = Entity_GetStatus(player); status != nullptr)
    {
        // The record's slot-1 item id lies over that slot's type id, which it equals while the record
        // and the equipment agree.
        SaveBlock_PutWord(block, kStatusSlotOneItem, status->itemIds[1]);
        // Both counts go in zero-extended to 16 bits: count A is slot 1's whole count B.
        const std::uint16_t countA = status->countA;
        const std::uint16_t countB = status->countB;
        std::memcpy(block + kStatusCountA, &countA, sizeof countA);
        std::memcpy(block + kStatusCountB, &countB, sizeof countB);
        std::memcpy(block + kStatusFloats, status->floats, sizeof status->floats);
        SaveBlock_PutWord(block, kStatusHeldItem, status->heldItemId);
        std::memcpy(block + kStatusCharge, &status->charge, sizeof status->charge);
    }
}

void WriteScoreStream(SaveStream* stream, void* owner)
{
    SaveStream_WriteWord(stream, SaveBlock_Word(static_cast<const std::uint8_t*>(owner), kCredits));
}

void WriteGameStateStream(SaveStream* stream, void* owner)
{
    const auto* block = static_cast<const std::uint8_t*>(owner);
    for (std::uint32_t pair = 0; pair < kPartyEntryCount + kGuestCount; ++pair)
        SaveStream_WriteWord(stream, SaveBlock_Word(block, kPartyPairs + pair * 8));
    SaveStream_WriteWord(stream, SaveBlock_Word(block, kTimeLimit));
    SaveStream_WriteWord(stream, SaveBlock_Word(block, kTimeElapsed));
}

void WriteBytesAsWords(SaveStream* stream, const std::uint8_t* bytes, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        SaveStream_WriteWord(stream, bytes[i]);
}

void WriteInventoryDataStream(SaveStream* stream, void* owner)
{
    WriteBytesAsWords(stream, static_cast<const std::uint8_t*>(owner) + kWeaponStats, kWeaponStatsSize);
}

// The item inventory's checkpoint stream from the block's item bytes.
void WriteItemStream(SaveStream* stream, void* owner)
{
    std::uint32_t words[kItemStreamWords];
    ItemInventory_StreamFromBlock(static_cast<const std::uint8_t*>(owner) + kItemBytes, words);
    SaveStream_WriteWords(stream, words, kItemStreamWords);
}

void WritePlayRecordStream(SaveStream* stream, void* owner)
{
    const auto* block = static_cast<const std::uint8_t*>(owner);
    WriteBytesAsWords(stream, block + kTrustBlock, kTrustBlockSize);
    SaveStream_WriteWord(stream, SaveBlock_Word(block, kSectionTime));
}

// The layout records from the fixed part's end, never past `total` nor past the store.
void ReadLayoutRecords(GameState* state, const std::uint8_t* block, std::uint32_t total)
{
    std::uint32_t at = kPlayBlockFixedSize;
    while (total - at >= kLayoutNameSize)
    {
        char name[kNameKeyLength + 1] = {};
        std::memcpy(name, block + at, kNameKeyLength);
        at += kLayoutNameSize;
        NameKey key;
        NameKey_FromString(name, &key);
        if (name[0] == 0)
            return; // the all-zero name ends the records
        LayoutStateRecord* record = LayoutState_AddRecord(state, key, state->stateCursor);
        if (record == nullptr)
            return;
        std::uint32_t stored = 0;
        for (;;)
        {
            if (total - at < 4)
                return;
            const std::uint32_t chunkKey = SaveBlock_Word(block, at);
            at += 4;
            if (chunkKey == kChunkEnd)
                break;
            if (total - at < 4)
                return;
            const std::uint32_t size = SaveBlock_Word(block, at);
            at += 4;
            if (size > total - at || size > LayoutState_Free(state))
            {
                Diag_Print("play block: a layout chunk of %u bytes passes the block or the store\n", size);
                return;
            }
            std::memcpy(state->stateCursor, block + at, size);
            if (!PlaySave_AddSection(&record->chunks, chunkKey, stored, size))
                return;
            state->stateCursor += size;
            stored += size;
            at += size;
        }
        record->size = stored;
    }
}

void ReadPlayerClassState(GameState* state, const std::uint8_t* block)
{
    state->stateCursor =
        ClassState_Begin(state, 0, &WritePlayerStatus, const_cast<std::uint8_t*>(block), state->stateCursor);
    if (ClassState_Find(state, 0) == nullptr)
        return;
    state->stateCursor = ClassState_AddEquip(state->stateCursor, state, 0, block[kEquipBytes], block[kEquipBytes + 1]);
    for (int slot = 0; slot < kClassWeaponSlots; ++slot)
    {
        const std::uint32_t at = kWeaponSlots + static_cast<std::uint32_t>(slot) * 8;
        if (SaveBlock_Word(block, at) == 0)
            continue;
        std::uint16_t counts[2];
        std::memcpy(counts, block + at + 4, sizeof counts);
        state->stateCursor = ClassState_AddWeapon(state->stateCursor, state, 0, slot, counts[0], counts[1]);
    }
}

void ReportDamaged()
{
    SaveDataControl& control = SaveData_Control();
    control.result.store(kSaveResultDamaged);
    const std::int32_t slot = control.currentSlot.load();
    if (slot >= 0 && slot < kSaveSlotCount)
        control.statusFlags.fetch_or(1u << (28 - slot));
}

// At the checkpoint that opens a chapter row, the game info becomes that row's snapshot, from which
// the chapter select starts the chapter later; rows the table does not know leave the snapshots.
void TakeChapterSnapshot(GameState* state, const std::uint8_t* block)
{
    std::int32_t row = 0;
    if (GameLinks_FindSection(g_flow.sequenceName, static_cast<std::int32_t>(g_flow.sequenceNumber + 1), &row) != 0 ||
        row < 0 || row >= kChapterSnapshotCount)
        return;
    std::memcpy(state->checkpointState + static_cast<std::uint32_t>(row) * kChapterSnapshotSize, block + kGameInfo,
                kChapterSnapshotSize);
}

void WritePlayerPlacement(std::uint8_t* block, Entity* player)
{
    Vec4 position;
    Entity_GetPosition(player, &position);
    const float xyz[3] = {position.x, position.y, position.z};
    std::memcpy(block + kPlayerFloats, xyz, sizeof xyz);
    const Vec4 forward = Quat_RotateVector(Vec4{0.0f, 0.0f, 1.0f, 0.0f}, player->rotation);
    const float yaw = std::atan2(forward.x, forward.z);
    std::memcpy(block + kPlayerYaw, &yaw, sizeof yaw);
}

} // namespace play_save_block_cpp

PlayBlockFlow& PlayBlock_Flow()
{
    return play_save_block_cpp::g_flow;
}

std::uint32_t GameState_CheckPlayBlock(const std::uint8_t* block, std::uint32_t size)
{
    if (block == nullptr || size < kPlayBlockFixedSize)
        return 0;
    const std::uint32_t total = SaveBlock_Word(block, 16);
    if (SaveBlock_Word(block, 0) != kPlayBlockMagic || SaveBlock_Word(block, 4) != kPlayBlockFixedSize ||
        total < kPlayBlockFixedSize || total > kPlayBlockMaxSize || total > size ||
        SaveBlock_Word(block, 12) < kPlayBlockOldestVersion)
        return 0;
    return SaveBlock_Word(block, 8) == Crc32(block + 16, total - 16) ? total : 0;
}

void PlayBlock_Seal(std::uint8_t* block)
{
    std::uint32_t total = SaveBlock_Word(block, 16);
    if (total < 16 || total > kPlayBlockMaxSize)
        total = kPlayBlockFixedSize;
    SaveBlock_PutWord(block, 8, Crc32(block + 16, total - 16));
}

HRESULT GameState_ReadPlayBlock(GameState* state, std::int32_t withLayouts)
{
    using namespace play_save_block_cpp;
    if (__atomic_exchange_n(&state->readBusy, 1u, __ATOMIC_ACQ_REL) != 0)
        return 1;
    ScopedHeap entity(kHeapEntity);
    LayoutState_ResetAll(state);
    const std::uint8_t* block = state->saveBlockIn;
    const std::uint32_t total = GameState_CheckPlayBlock(block, kPlayBlockMaxSize);
    if (total == 0)
    {
        Diag_Print("play block: the slot's data failed its check\n");
        ReportDamaged();
        __atomic_store_n(&state->readBusy, 0u, __ATOMIC_RELEASE);
        return E_FAIL;
    }
    PlayBlockFlow& flow = g_flow;
    std::memset(flow.sequenceName, 0, sizeof flow.sequenceName);
    std::memcpy(flow.sequenceName, block + kSequenceName,
                strnlen(reinterpret_cast<const char*>(block + kSequenceName), 63));
    state->stateVersion = SaveBlock_Word(block, 12);
    flow.sequenceNumber = SaveBlock_Word(block, kSequenceNumber);
    RecursiveLock_Acquire(&state->flagLock);
    std::memcpy(state->flagBackup, block + kGameInfo, sizeof state->flagBackup);
    RecursiveLock_Release(&state->flagLock);
    flow.playMode[0] = block[20];
    flow.derivedWord = block[20] == 0 && block[21] != 0 ? 1 : 0;
    if (block[21] != 0)
        flow.threeStateWord = 2;
    else if (block[20] != 0 && flow.threeStateWord == 2)
        flow.threeStateWord = 1;
    std::memcpy(state->checkpointState, block + kSnapshots, kCheckpointStateSize);

    if (withLayouts != 0 && total > kPlayBlockFixedSize)
        ReadLayoutRecords(state, block, total);
    ReadPlayerClassState(state, block);
    flow.flowWord = SaveBlock_Word(block, kFlowWord);

    state->stateCursor =
        SingletonState_AddStream(state, kServiceSlotScoreBoard, &WriteScoreStream, block, state->stateCursor);
    state->stateCursor =
        SingletonState_AddStream(state, kServiceSlotGameState, &WriteGameStateStream, block, state->stateCursor);
    state->stateCursor =
        SingletonState_AddStream(state, kServiceSlotItemOwnership, &WriteItemStream, block, state->stateCursor);
    state->stateCursor = SingletonState_AddStream(state, 29, &WriteInventoryDataStream, block, state->stateCursor);
    state->stateCursor =
        SingletonState_AddStream(state, kServiceSlotPlayRecords, &WritePlayRecordStream, block, state->stateCursor);
    __atomic_store_n(&state->readBusy, 0u, __ATOMIC_RELEASE);
    return S_OK;
}

std::uint32_t GameState_WritePlayBlock(GameState* state, const LayoutGroup* group)
{
    using namespace play_save_block_cpp;
    ScopedHeap entity(kHeapEntity);
    std::uint8_t* block = state->saveBlockOut;
    state->stateVersion = kStateVersionWritten;
    std::memset(block, 0, kPlayBlockMaxSize);
    SaveBlock_PutWord(block, 0, kPlayBlockMagic);
    SaveBlock_PutWord(block, 4, kPlayBlockFixedSize);
    SaveBlock_PutWord(block, 12, kStateVersionWritten);
    std::memcpy(block + kSequenceName, g_flow.sequenceName, strnlen(g_flow.sequenceName, 63));
    SaveBlock_PutWord(block, kSequenceNumber, g_flow.sequenceNumber);
    if (ScoreBoard* board = ScoreBoard_Get(); board != nullptr)
        SaveBlock_PutWord(block, kCredits, static_cast<std::uint32_t>(board->credits));
    RecursiveLock_Acquire(&state->flagLock);
    std::memcpy(block + kGameInfo, state->flagBackup, sizeof state->flagBackup);
    RecursiveLock_Release(&state->flagLock);
    if (const ItemInventory* items = ItemInventory_Get(); items != nullptr)
        ItemInventory_WriteSaveBytes(items, block + kItemBytes);
    block[20] = g_flow.playMode[0];
    block[21] = g_flow.playMode[1];
    if (const auto hudStateWords = GameStateLinks_Get().hudStateWords; hudStateWords != nullptr)
    {
        std::uint32_t words[10];
        if (hudStateWords(words))
            std::memcpy(block + kHudWords, words, sizeof words);
    }

    std::uint32_t end = kPlayBlockFixedSize;
    if (group != nullptr)
    {
        for (std::uint32_t i = 0; i < group->count; ++i)
        {
            const EntityLayoutRequest* request = group->requests[i];
            if (request == nullptr || !request->Succeeded() || !LayoutState_CaptureLayout(state, request))
                continue;
            LayoutStateRecord* record = LayoutState_FindRecord(state, request->key);
            const char* slash = std::strrchr(request->path, '/');
            const char* name = slash != nullptr ? slash + 1 : request->path;
            std::uint32_t need = kLayoutNameSize + 4 + 4;
            for (RBTreeLinks* at = RBTree_First(&record->chunks.tree); at != RBTree_End(&record->chunks.tree);
                 at = RBTree_Successor(at))
                need += 8 + reinterpret_cast<const SaveSectionEntry*>(at)->size;
            if (need + kLayoutNameSize > kPlayBlockMaxSize - end)
            {
                Diag_Print("play block: the states of %s do not fit the block; left out\n", request->path);
                continue;
            }
            std::memcpy(block + end, name, strnlen(name, kLayoutNameSize - 1));
            end += kLayoutNameSize;
            for (RBTreeLinks* at = RBTree_First(&record->chunks.tree); at != RBTree_End(&record->chunks.tree);
                 at = RBTree_Successor(at))
            {
                const auto* chunk = reinterpret_cast<const SaveSectionEntry*>(at);
                SaveBlock_PutWord(block, end, chunk->key);
                SaveBlock_PutWord(block, end + 4, chunk->size);
                std::memcpy(block + end + 8, record->chunks.blockBase + chunk->offset, chunk->size);
                end += 8 + chunk->size;
            }
            SaveBlock_PutWord(block, end, kChunkEnd);
            end += 4;
        }
        end += kLayoutNameSize; // the zero name that ends the records
    }
    for (const int index : kStoredSingletons)
        state->stateCursor = SingletonState_Capture(state, index, state->stateCursor);
    block[kInfoPresent] = 1;
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
    {
        std::memcpy(block + kWeaponStats, record->weaponStats, kWeaponStatsSize);
        std::memcpy(block + kTrustBlock, record->trustBlock, kTrustBlockSize);
        std::memcpy(block + kSectionTime, &record->sectionTime, 4);
    }
    SaveBlock_PutWord(block, kFlowWord, g_flow.flowWord);
    std::memcpy(block + kTimeLimit, &state->limit, 4);
    std::memcpy(block + kTimeElapsed, &state->elapsed, 4);
    TakeChapterSnapshot(state, block);
    std::memcpy(block + kSnapshots, state->checkpointState, kCheckpointStateSize);
    SaveBlock_PutWord(block, 16, end);
    PlayBlock_Seal(block);
    return end;
}

void GameState_CaptureCheckpoint(GameState* state)
{
    using namespace play_save_block_cpp;
    std::uint8_t* block = state->saveBlockOut;
    state->stateVersion = kStateVersionWritten;
    for (int i = 0; i < kPartyEntryCount; ++i)
    {
        SaveBlock_PutWord(block, kPartyPairs + static_cast<std::uint32_t>(i) * 8, state->party[i].characterId);
        SaveBlock_PutWord(block, kPartyPairs + static_cast<std::uint32_t>(i) * 8 + 4,
                          static_cast<std::uint32_t>(state->party[i].slot));
    }
    for (int i = 0; i < kGuestCount; ++i)
    {
        const std::uint32_t at = kPartyPairs + static_cast<std::uint32_t>(kPartyEntryCount + i) * 8;
        SaveBlock_PutWord(block, at, state->guests[i].characterId);
        SaveBlock_PutWord(block, at + 4, static_cast<std::uint32_t>(state->guests[i].slot));
    }
    const auto trustOfRow = GameStateLinks_Get().trustOfRow;
    for (int i = 0; i < kPartyEntryCount - 1; ++i)
    {
        // The trust of the entry's class row; 0 for an empty entry, an unknown class or no squad.
        std::uint32_t trust = 0;
        const std::uint8_t characterClass = GameLinks_CharaClass(state->party[i].characterId);
        if (characterClass == 255 || trustOfRow == nullptr || !trustOfRow(characterClass, &trust))
            trust = 0;
        const auto low = static_cast<std::uint16_t>(trust);
        std::memcpy(block + kPartyTrust + static_cast<std::uint32_t>(i) * 2, &low, sizeof low);
    }
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
        PlayRecord_StampSummary(record, state, g_flow.sequenceName, g_flow.sequenceNumber,
                                static_cast<std::uint32_t>(GameLinks_Difficulty()));
    CaptureCharacterClasses(state);
    if (Entity* player = GameState_GetLocalPlayerEntity(state); player != nullptr)
    {
        WritePlayerPlacement(block, player);
        WritePlayerModules(block, player);
    }
    TakeChapterSnapshot(state, block);
    std::memcpy(block + kSnapshots, state->checkpointState, kCheckpointStateSize);
    PlayBlock_Seal(block);
}

void PlaySave_RestoreStatus(Status* status)
{
    GameState* state = GameState_Get();
    const std::uint8_t characterClass = play_save_block_cpp::OwnerClass(status);
    if (state != nullptr && characterClass != 255)
        ClassState_Restore(state, characterClass, &play_save_block_cpp::ReadStatusModule, status);
}

void PlaySave_RestoreWeaponEquip(WeaponEquip* equip)
{
    GameState* state = GameState_Get();
    const std::uint8_t characterClass = play_save_block_cpp::OwnerClass(equip);
    if (state == nullptr || characterClass == 255)
        return;
    ClassEquipTarget target{};
    target.currentSlot = equip->currentSlot;
    target.second = equip->secondByte;
    WeaponBase* weapons[kClassWeaponSlots] = {};
    for (int slot = 0; slot < kClassWeaponSlots; ++slot)
    {
        weapons[slot] = play_save_block_cpp::SlotWeapon(equip, slot);
        if (weapons[slot] != nullptr)
            target.weapons[slot] = {true, weapons[slot]->magazineCount, weapons[slot]->reserveCount};
    }
    if (!ClassState_RestoreEquip(characterClass, state, &target))
        return;
    equip->currentSlot = target.currentSlot;
    equip->secondByte = target.second;
    for (int slot = 0; slot < kClassWeaponSlots; ++slot)
    {
        if (weapons[slot] == nullptr)
            continue;
        weapons[slot]->magazineCount = target.weapons[slot].magazine;
        weapons[slot]->reserveCount = target.weapons[slot].reserve;
    }
}

bool GameState_HasChapterSnapshot(const GameState* state, std::int32_t row)
{
    return row >= 0 && row < kChapterSnapshotCount &&
           state->checkpointState[static_cast<std::uint32_t>(row) * kChapterSnapshotSize + 2049] != 0;
}

std::uint8_t* GameState_GetCheckpointState(GameState* state)
{
    return state->checkpointState;
}

void GameState_ClearPlayBlocks(GameState* state)
{
    std::memset(state->checkpointState, 0, kCheckpointStateSize);
    std::memset(state->saveBlockOut, 0, kPlayBlockMaxSize);
    std::memset(state->saveBlockIn, 0, kPlayBlockMaxSize);
}

std::int32_t GameState_BackupGameInfo(GameState* state, const char* name, std::int32_t value, std::int32_t mode)
{
    using namespace play_save_block_cpp;
    std::memset(g_flow.sequenceName, 0, sizeof g_flow.sequenceName);
    if (name != nullptr)
        std::memcpy(g_flow.sequenceName, name, strnlen(name, sizeof g_flow.sequenceName - 1));
    g_flow.sequenceNumber = static_cast<std::uint32_t>(value - 1);
    LayoutState_ResetStore(state);
    const StageZone* zone = StageManager_CurrentZone();
    const LayoutGroup* group =
        GameState_FindLayoutGroup(zone != nullptr ? zone->key : StageManager_DefaultZoneKey(), state);
    GameState_WritePlayBlock(state, group);
    ClassState_Clear(state);
    GameState_CaptureCheckpoint(state);
    if (PlayRecords* record = PlayRecord_Get(); record != nullptr)
        PlayRecord_BeginSequence(record, static_cast<std::uint32_t>(value), g_flow.sequenceName);
    // A chapter replayed from the chapter select keeps the campaign's slot: the system block only.
    if ((g_flow.flowFlags & kFlowChapterSelectPlay) != 0 && mode == 0)
        mode = 2;
    const auto requestSave = GameStateLinks_Get().requestSave;
    if (mode != 0 && mode != 2)
        return mode - 2;
    if (requestSave == nullptr)
        return 1;
    return requestSave(mode == 0 ? 1 : 0, SaveData_WaitResult());
}
