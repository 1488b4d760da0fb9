#include "game/layout_state_store.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/keyed_map.h"
#include "core/service_table.h"
#include "stage/entity_layout_request.h"
#include "stage/save_stream.h"

#include <cstring>
#include <new>

namespace layout_state_store_cpp
{

using WriteFn = std::uint32_t (*)(SaveSectionDirectory*, SaveStream*, std::uint32_t);
using ReadFn = bool (*)(std::uint32_t, std::uint32_t, const SaveSectionDirectory*, std::uint32_t);

// Each kind's chunk is one of the play save's section kinds; the writer and the restorer of a kind
// are the pair of that section kind.
struct KindCodec
{
    WriteFn write;
    ReadFn read;
};
KindCodec Codec(LayoutStateKind kind)
{
    switch (kind)
    {
    case LayoutStateKind::KindA:
        return {&PlaySave_WriteObjectTable, &PlaySave_ReadObjectTable};
    case LayoutStateKind::KindB:
        return {&PlaySave_WriteObjectPairs, &PlaySave_ReadObjectPairs};
    case LayoutStateKind::KindC:
        return {&PlaySave_WriteObjectVersioned, &PlaySave_ReadObjectVersioned};
    case LayoutStateKind::KindD:
        return {&PlaySave_WriteObjectTriple, &PlaySave_ReadObjectTriple};
    case LayoutStateKind::KindE:
        return {&PlaySave_WriteObjectDouble, &PlaySave_ReadObjectDouble};
    case LayoutStateKind::KindF:
        return {&PlaySave_WriteObjectBlock30, &PlaySave_ReadObjectBlock30};
    case LayoutStateKind::KindG:
        return {&PlaySave_WriteObjectNamed, &PlaySave_ReadObjectNamed};
    case LayoutStateKind::KindH:
        return {&PlaySave_WriteObjectNamedFlags, &PlaySave_ReadObjectNamedFlags};
    case LayoutStateKind::Reactor:
        return {&PlaySave_WriteObjectVersioned, &PlaySave_ReadObjectVersioned};
    default:
        return {&PlaySave_WriteObject, &PlaySave_ReadObject};
    }
}

// A reactor that keeps its model state is saved as a plain entity.
LayoutStateKind ObjectKind(int entry, const LayoutObject& object)
{
    const LayoutStateKind kind = LayoutState_EntryKind(entry);
    if (kind == LayoutStateKind::Reactor && LayoutObject_KeepsModelState(object))
        return LayoutStateKind::Generic;
    return kind;
}

bool NameLess(const LayoutStateRecord& a, const LayoutStateRecord& b)
{
    return NameKey_Less(a.key, b.key);
}

template <typename Record>
Record* NewRecord()
{
    ScopedHeap entity(kHeapEntity);
    return new (std::nothrow) Record{};
}

void DeleteLayoutRecord(LayoutStateRecord* record)
{
    PlaySave_ClearDirectory(&record->chunks);
    delete record;
}

template <typename Record>
void ClearTree(RBTreeHeader* tree, void (*remove)(Record*))
{
    while (tree->count != 0)
    {
        auto* record = reinterpret_cast<Record*>(RBTree_First(tree));
        RBTree_Erase(tree, &record->links);
        remove(record);
    }
}

void DeleteClassRecord(ClassStateRecord* record)
{
    delete record;
}

void DeleteSingletonRecord(SingletonStateRecord* record)
{
    delete record;
}

std::uint8_t* StoreEnd(const GameState* state)
{
    return state->stateBuffer + kLayoutStoreSize;
}

std::uint32_t Capacity(const GameState* state, const std::uint8_t* cursor)
{
    if (state->stateBuffer == nullptr || cursor == nullptr || cursor < state->stateBuffer || cursor > StoreEnd(state))
        return 0;
    return static_cast<std::uint32_t>(StoreEnd(state) - cursor);
}

void RestoreObject(const LayoutStateRecord* record, LayoutStateKind kind, std::uint32_t id, std::uint32_t version)
{
    if (PlaySave_FindSection(&record->chunks, id) == nullptr)
        return;
    if (!Codec(kind).read(record->size, id, &record->chunks, version))
        Diag_Print("LayoutState: the chunk of object 0x%08X is shorter than its kind; restored in part\n", id);
}

void RestoreEntry(const GameState* state, const LayoutStateRecord* record, const EntityLayoutRequest* request,
                  int entry)
{
    for (const LayoutObject& object : request->entries[entry])
        RestoreObject(record, ObjectKind(entry, object), object.id, state->stateVersion);
}

// Entry 3's reactors up to the split version: those whose model entry has a flag word set belong to
// phase 1, the others to phase 2.
void RestoreSplitReactors(const GameState* state, const LayoutStateRecord* record, const EntityLayoutRequest* request,
                          bool flagged)
{
    for (const LayoutObject& object : request->entries[3])
    {
        if ((object.reactorModelFlags != 0) == flagged)
            RestoreObject(record, ObjectKind(3, object), object.id, state->stateVersion);
    }
}

ClassStateRecord* FindClass(GameState* state, std::uint32_t characterClass)
{
    return static_cast<ClassStateRecord*>(UIntMap_Find(&state->classStates, characterClass));
}

// Appends `words` at the cursor when they fit in the store; the new cursor, or null.
std::uint32_t* Claim(GameState* state, std::uint8_t* cursor, std::uint32_t words)
{
    if (Capacity(state, cursor) < words * 4)
        return nullptr;
    return reinterpret_cast<std::uint32_t*>(cursor);
}

// A singleton's record for a stream at `cursor`, filed under its index; a second state of the same
// singleton replaces the first. Null when no record can be allocated.
SingletonStateRecord* PutSingletonRecord(GameState* state, int index, std::uint8_t* cursor)
{
    auto* record = NewRecord<SingletonStateRecord>();
    if (record == nullptr)
        return nullptr;
    record->key = static_cast<std::uint32_t>(index);
    record->value = record;
    record->stream = cursor;
    auto inserted = UIntMap_InsertPos(reinterpret_cast<UIntMapNode*>(record), &state->singletonStates);
    if (!inserted.inserted)
    {
        RBTree_Erase(&state->singletonStates, &inserted.node->links);
        delete reinterpret_cast<SingletonStateRecord*>(inserted.node);
        UIntMap_InsertPos(reinterpret_cast<UIntMapNode*>(record), &state->singletonStates);
    }
    return record;
}

} // namespace layout_state_store_cpp

LayoutStateKind LayoutState_EntryKind(int entry)
{
    switch (entry)
    {
    case 0:
        return LayoutStateKind::KindA;
    case 3:
    case 18:
        return LayoutStateKind::Reactor;
    case 4:
        return LayoutStateKind::KindB;
    case 6:
        return LayoutStateKind::KindC;
    case 8:
        return LayoutStateKind::KindD;
    case 19:
        return LayoutStateKind::KindE;
    case 23:
        return LayoutStateKind::KindF;
    case 25:
        return LayoutStateKind::KindG;
    case 26:
    case 31:
        return LayoutStateKind::KindH;
    case 10:
    case 27:
    case 29:
    case 32:
    case 33:
    case 34:
    case 35:
        return LayoutStateKind::None;
    default:
        return entry >= 0 && entry < kLayoutEntryCount ? LayoutStateKind::Generic : LayoutStateKind::None;
    }
}

void LayoutState_ResetStore(GameState* state)
{
    layout_state_store_cpp::ClearTree<LayoutStateRecord>(&state->layoutStateRecords,
                                                         &layout_state_store_cpp::DeleteLayoutRecord);
    layout_state_store_cpp::ClearTree<SingletonStateRecord>(&state->singletonStates,
                                                            &layout_state_store_cpp::DeleteSingletonRecord);
    state->stateCursor = state->stateBuffer;
}

void ClassState_Clear(GameState* state)
{
    layout_state_store_cpp::ClearTree<ClassStateRecord>(&state->classStates,
                                                        &layout_state_store_cpp::DeleteClassRecord);
}

void LayoutState_ResetAll(GameState* state)
{
    LayoutState_ResetStore(state);
    ClassState_Clear(state);
}

std::uint32_t LayoutState_Free(const GameState* state)
{
    return layout_state_store_cpp::Capacity(state, state->stateCursor);
}

std::uint8_t* LayoutState_WriteLayout(std::uint8_t* cursor, std::uint32_t capacity, LayoutStateRecord* record,
                                      const EntityLayoutRequest* request)
{
    SaveStream stream = SaveStream_Begin(cursor, capacity, kStateVersionWritten);
    record->chunks.blockBase = cursor;
    for (int entry = 0; entry < kLayoutEntryCount; ++entry)
    {
        if (LayoutState_EntryKind(entry) == LayoutStateKind::None)
            continue;
        for (const LayoutObject& object : request->entries[entry])
        {
            layout_state_store_cpp::Codec(layout_state_store_cpp::ObjectKind(entry, object))
                .write(&record->chunks, &stream, object.id);
            if (stream.overrun)
            {
                PlaySave_ClearDirectory(&record->chunks);
                record->size = 0;
                return nullptr;
            }
        }
    }
    record->size = SaveStream_Offset(stream);
    return stream.cursor;
}

LayoutStateRecord* LayoutState_FindRecord(GameState* state, const NameKey& key)
{
    RBTreeLinks* at = RBTree_LowerBound<LayoutStateRecord>(&state->layoutStateRecords, key,
                                                           [](const LayoutStateRecord& r, const NameKey& k)
                                                           { return NameKey_Less(r.key, k); });
    if (at == RBTree_End(&state->layoutStateRecords))
        return nullptr;
    auto* record = reinterpret_cast<LayoutStateRecord*>(at);
    return NameKey_Equal(record->key, key) ? record : nullptr;
}

bool LayoutState_CaptureLayout(GameState* state, const EntityLayoutRequest* request)
{
    const std::uint32_t capacity = LayoutState_Free(state);
    if (request == nullptr || capacity == 0)
        return false;
    if (LayoutStateRecord* old = LayoutState_FindRecord(state, request->key))
    {
        RBTree_Erase(&state->layoutStateRecords, &old->links);
        layout_state_store_cpp::DeleteLayoutRecord(old);
    }
    auto* record = layout_state_store_cpp::NewRecord<LayoutStateRecord>();
    if (record == nullptr)
    {
        Diag_Print("LayoutState: no memory for the record of %s\n", request->path);
        return false;
    }
    record->key = request->key;
    record->value = record;
    static constexpr std::uint32_t kNoHeader[8] = {};
    PlaySave_InitDirectory(kNoHeader, &record->chunks, state);
    std::uint8_t* end = LayoutState_WriteLayout(state->stateCursor, capacity, record, request);
    if (end == nullptr)
    {
        Diag_Print("LayoutState: the states of %s pass the store's end (%u bytes free); not captured\n", request->path,
                   capacity);
        layout_state_store_cpp::DeleteLayoutRecord(record);
        return false;
    }
    RBTreeSlot slot = RBTree_FindSlot(&state->layoutStateRecords, record, &layout_state_store_cpp::NameLess);
    RBTree_LinkAt(&state->layoutStateRecords, slot.parent, slot.asLeftChild, &record->links);
    state->stateCursor = end;
    return true;
}

void LayoutState_ApplyPhase(GameState* state, const EntityLayoutRequest* request, int phase)
{
    using layout_state_store_cpp::RestoreEntry;
    using layout_state_store_cpp::RestoreSplitReactors;
    const LayoutStateRecord* record = LayoutState_FindRecord(state, request->key);
    if (record == nullptr)
        return;
    const bool split = request->version > kLayoutSplitReactorVersion;
    switch (phase)
    {
    case 0:
        for (int entry : {0, 1, 5, 7, 8, 12, 14, 17, 21, 24, 28, 36, 23})
            RestoreEntry(state, record, request, entry);
        break;
    case 1:
        if (split)
            RestoreEntry(state, record, request, 18);
        else
            RestoreSplitReactors(state, record, request, true);
        RestoreEntry(state, record, request, 25);
        break;
    case 2:
        RestoreEntry(state, record, request, 2);
        if (split)
            RestoreEntry(state, record, request, 3);
        else
            RestoreSplitReactors(state, record, request, false);
        for (int entry : {4, 6, 11, 13, 15, 16, 9, 19, 20, 22, 26, 30, 31})
            RestoreEntry(state, record, request, entry);
        break;
    default:
        break;
    }
}

LayoutStateRecord* LayoutState_AddRecord(GameState* state, const NameKey& key, std::uint8_t* base)
{
    if (LayoutStateRecord* old = LayoutState_FindRecord(state, key))
    {
        RBTree_Erase(&state->layoutStateRecords, &old->links);
        layout_state_store_cpp::DeleteLayoutRecord(old);
    }
    auto* record = layout_state_store_cpp::NewRecord<LayoutStateRecord>();
    if (record == nullptr)
        return nullptr;
    record->key = key;
    record->value = record;
    static constexpr std::uint32_t kNoHeader[8] = {};
    PlaySave_InitDirectory(kNoHeader, &record->chunks, state);
    record->chunks.blockBase = base;
    RBTreeSlot slot = RBTree_FindSlot(&state->layoutStateRecords, record, &layout_state_store_cpp::NameLess);
    RBTree_LinkAt(&state->layoutStateRecords, slot.parent, slot.asLeftChild, &record->links);
    return record;
}

std::uint8_t* SingletonState_AddStream(GameState* state, int index, ClassStatusWriter writer, const void* owner,
                                       std::uint8_t* cursor)
{
    const std::uint32_t capacity = layout_state_store_cpp::Capacity(state, cursor);
    if (capacity == 0)
        return cursor;
    SaveStream stream = SaveStream_Begin(cursor, capacity, kStateVersionWritten);
    writer(&stream, const_cast<void*>(owner));
    if (stream.overrun)
    {
        Diag_Print("LayoutState: the state of singleton %d passes the store's end; not kept\n", index);
        return cursor;
    }
    SingletonStateRecord* record = layout_state_store_cpp::PutSingletonRecord(state, index, cursor);
    if (record == nullptr)
        return cursor;
    record->size = SaveStream_Offset(stream);
    return stream.cursor;
}

std::uint8_t* SingletonState_Capture(GameState* state, int index, std::uint8_t* cursor)
{
    ServiceBase* singleton = ServiceSlots_Get(index);
    const std::uint32_t capacity = layout_state_store_cpp::Capacity(state, cursor);
    if (singleton == nullptr || capacity == 0)
        return cursor;
    SingletonStateRecord* record = layout_state_store_cpp::PutSingletonRecord(state, index, cursor);
    if (record == nullptr)
        return cursor;
    SaveStream stream = SaveStream_Begin(cursor, capacity, kStateVersionWritten);
    singleton->SaveState(&stream, static_cast<std::int32_t>(kStateVersionWritten));
    if (stream.overrun)
    {
        Diag_Print("LayoutState: the state of singleton %d passes the store's end; not captured\n", index);
        RBTree_Erase(&state->singletonStates, &record->links);
        delete record;
        return cursor;
    }
    record->size = SaveStream_Offset(stream);
    return stream.cursor;
}

void SingletonState_Restore(GameState* state, int index)
{
    auto* record =
        static_cast<SingletonStateRecord*>(UIntMap_Find(&state->singletonStates, static_cast<std::uint32_t>(index)));
    ServiceBase* singleton = ServiceSlots_Get(index);
    if (record == nullptr || singleton == nullptr)
        return;
    SaveStream stream = SaveStream_Begin(record->stream, record->size, state->stateVersion);
    singleton->LoadState(&stream, static_cast<std::int32_t>(state->stateVersion));
}

void SingletonState_RestoreAll(GameState* state)
{
    for (int index : kStoredSingletons)
        SingletonState_Restore(state, index);
}

std::uint8_t* ClassState_Begin(GameState* state, std::uint32_t characterClass, ClassStatusWriter writer, void* owner,
                               std::uint8_t* cursor)
{
    const std::uint32_t capacity = layout_state_store_cpp::Capacity(state, cursor);
    if (capacity == 0)
        return cursor;
    ClassStateRecord* record = layout_state_store_cpp::FindClass(state, characterClass);
    if (record == nullptr)
    {
        record = layout_state_store_cpp::NewRecord<ClassStateRecord>();
        if (record == nullptr)
            return cursor;
        record->key = characterClass;
        record->value = record;
        UIntMap_InsertPos(reinterpret_cast<UIntMapNode*>(record), &state->classStates);
    }
    SaveStream stream = SaveStream_Begin(cursor, capacity, kStateVersionWritten);
    if (writer != nullptr)
        writer(&stream, owner);
    if (stream.overrun)
    {
        Diag_Print("LayoutState: the state of class %u passes the store's end; not captured\n", characterClass);
        RBTree_Erase(&state->classStates, &record->links);
        delete record;
        return cursor;
    }
    record->status = cursor;
    record->statusSize = SaveStream_Offset(stream);
    return stream.cursor;
}

std::uint8_t* ClassState_AddEquip(std::uint8_t* cursor, GameState* state, std::uint32_t characterClass,
                                  std::uint8_t currentSlot, std::uint8_t second)
{
    ClassStateRecord* record = layout_state_store_cpp::FindClass(state, characterClass);
    std::uint32_t* words = layout_state_store_cpp::Claim(state, cursor, 2);
    if (record == nullptr || words == nullptr)
        return cursor;
    words[0] = currentSlot;
    words[1] = second;
    record->equip = words;
    return cursor + 8;
}

std::uint8_t* ClassState_AddWeapon(std::uint8_t* cursor, GameState* state, std::uint32_t characterClass, int slot,
                                   std::uint16_t magazine, std::uint16_t reserve)
{
    ClassStateRecord* record = layout_state_store_cpp::FindClass(state, characterClass);
    std::uint32_t* words = layout_state_store_cpp::Claim(state, cursor, 2);
    if (record == nullptr || words == nullptr || slot < 0 || slot >= kClassWeaponSlots)
        return cursor;
    words[0] = magazine;
    words[1] = reserve;
    record->weapons[slot] = reinterpret_cast<ClassWeaponPart*>(words);
    return cursor + 8;
}

ClassStateRecord* ClassState_Find(GameState* state, std::uint32_t characterClass)
{
    return layout_state_store_cpp::FindClass(state, characterClass);
}

bool ClassState_Restore(GameState* state, std::uint32_t characterClass, ClassStatusReader reader, void* owner)
{
    const ClassStateRecord* record = layout_state_store_cpp::FindClass(state, characterClass);
    if (record == nullptr || record->status == nullptr)
        return false;
    SaveStream stream = SaveStream_Begin(record->status, record->statusSize, state->stateVersion);
    if (reader != nullptr)
        reader(&stream, owner);
    return true;
}

bool ClassState_RestoreEquip(std::uint32_t characterClass, GameState* state, ClassEquipTarget* target)
{
    const ClassStateRecord* record = layout_state_store_cpp::FindClass(state, characterClass);
    if (record == nullptr)
        return false;
    if (record->equip != nullptr)
    {
        target->currentSlot = static_cast<std::uint8_t>(record->equip[0]);
        target->second = static_cast<std::uint8_t>(record->equip[1]);
    }
    for (int slot = 0; slot < kClassWeaponSlots; ++slot)
    {
        const ClassWeaponPart* part = record->weapons[slot];
        if (!target->weapons[slot].present || part == nullptr)
            continue;
        target->weapons[slot].magazine = static_cast<std::uint16_t>(part->magazine & 0xFFFF);
        target->weapons[slot].reserve = static_cast<std::uint16_t>(part->reserve & 0xFFFF);
    }
    return true;
}
