#include "game/play_save_sections.h"

#include "core/keyed_map.h"
#include "entity/entity_registry.h"
#include "stage/stage_object.h"

#include <cstring>
#include <new>

namespace play_save_sections
{

StageObjectSave* FindObject(std::uint32_t id)
{
    EntityRegistry* registry = EntityRegistry_Get();
    if (registry == nullptr)
        return nullptr;
    return StageObject_SaveFields(EntityRegistry_Find(registry, id));
}

void PutPrefix(SaveStream* s, const StageObjectSave& o)
{
    std::uint32_t words[10] = {o.stateA, o.stateB};
    static_assert(sizeof(Vec4) == 16, "a transform is four words");
    std::memcpy(words + 2, &o.transform1, 16);
    std::memcpy(words + 6, &o.transform2, 16);
    SaveStream_WriteWords(s, words, 10);
}

// Insert-unique by object id with the key compared in place (a capture files thousands of entries).
// Captures walk a layout's objects in runs of ascending ids (one run per entry of its object table):
// a key between the last entry filed and its successor goes in next to it without a descent.
MapInsertResult<UIntMapNode> InsertEntry(SaveSectionEntry* entry, SaveSectionDirectory* directory)
{
    auto keyOf = [](const RBTreeLinks* links) { return reinterpret_cast<const SaveSectionEntry*>(links)->key; };
    RBTreeHeader* tree = &directory->tree;
    RBTreeLinks* head = &tree->links;
    SaveSectionEntry* last = directory->lastInserted;
    directory->lastInserted = entry;
    if (tree->count != 0 && keyOf(head->right) < entry->key)
    {
        RBTree_LinkAt(tree, head->right, false, &entry->links);
        return {reinterpret_cast<UIntMapNode*>(entry), true};
    }
    if (last != nullptr && last->key < entry->key)
    {
        RBTreeLinks* next = RBTree_Successor(&last->links);
        if (next == head || entry->key < keyOf(next))
        {
            // The new key lies between `last` and its successor: below the successor's left end, or
            // right of `last` when it has no right child.
            if (last->links.right == nullptr)
                RBTree_LinkAt(tree, &last->links, false, &entry->links);
            else
                RBTree_LinkAt(tree, next, true, &entry->links);
            return {reinterpret_cast<UIntMapNode*>(entry), true};
        }
    }
    RBTreeLinks* parent = head;
    bool asLeft = true;
    for (RBTreeLinks* at = head->parent; at != nullptr; at = asLeft ? at->left : at->right)
    {
        parent = at;
        asLeft = entry->key < keyOf(at);
    }
    RBTreeLinks* before = nullptr;
    if (!asLeft)
        before = parent;
    else if (parent != head && parent != head->left)
        before = RBTree_Predecessor(parent);
    if (before != nullptr && keyOf(before) == entry->key)
    {
        directory->lastInserted = last;
        return {reinterpret_cast<UIntMapNode*>(before), false};
    }
    RBTree_LinkAt(tree, parent, asLeft, &entry->links);
    return {reinterpret_cast<UIntMapNode*>(entry), true};
}

void GetPrefix(SaveStream* s, StageObjectSave* o)
{
    o->stateA = SaveStream_ReadWord(s);
    o->stateB = SaveStream_ReadWord(s);
    SaveStream_ReadVec4(s, &o->transform1);
    SaveStream_ReadVec4(s, &o->transform2);
}

void PutWords(SaveStream* s, const std::uint32_t* words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        SaveStream_WriteWord(s, words[i]);
}

void GetWords(SaveStream* s, std::uint32_t* words, std::size_t count)
{
    for (std::size_t i = 0; i < count && !s->overrun; ++i)
        words[i] = SaveStream_ReadWord(s);
}

// A failed read leaves the field as it was rather than zeroing it.
void GetWordsKeep(SaveStream* s, std::uint32_t* words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        if (SaveStream_Remaining(*s) < 4)
        {
            s->overrun = true;
            return;
        }
        words[i] = SaveStream_ReadWord(s);
    }
}

using PutKind = void (*)(SaveStream*, const StageObjectSave&);
using GetKind = void (*)(SaveStream*, StageObjectSave*);

std::uint32_t WriteSection(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id, PutKind put)
{
    StageObjectSave* object = FindObject(id);
    if (object == nullptr)
        return 0;
    auto* entry = new (std::nothrow) SaveSectionEntry{};
    if (entry == nullptr)
        return 0;
    entry->key = id;
    entry->value = entry;
    auto result = InsertEntry(entry, directory);
    if (!result.inserted)
    {
        // The id was written before: the newer section replaces it.
        delete entry;
        entry = reinterpret_cast<SaveSectionEntry*>(result.node);
    }
    const std::uint32_t before = SaveStream_Offset(*stream);
    entry->offset = before;
    PutPrefix(stream, *object);
    if (put != nullptr)
        put(stream, *object);
    entry->size = SaveStream_Offset(*stream) - before;
    return entry->size;
}

bool ReadSection(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory, std::uint32_t version,
                 GetKind get)
{
    const SaveSectionEntry* entry = PlaySave_FindSection(directory, id);
    if (entry == nullptr || directory->blockBase == nullptr)
        return false;
    StageObjectSave* object = FindObject(id);
    if (object == nullptr)
        return false;
    if (entry->offset > limit)
        return false;
    // The section ends at its recorded size or at the limit, whichever comes first.
    const std::uint32_t available = limit - entry->offset;
    const std::uint32_t length = entry->size < available ? entry->size : available;
    SaveStream stream = SaveStream_Begin(directory->blockBase + entry->offset, length, version);
    GetPrefix(&stream, object);
    if (get != nullptr && !stream.overrun)
        get(&stream, object);
    return !stream.overrun;
}

void PutTable(SaveStream* s, const StageObjectSave& o)
{
    PlaySave_PutRecord7(s, o.record7);
    PutWords(s, o.words.data(), o.words.size());
}
void GetTable(SaveStream* s, StageObjectSave* o)
{
    PlaySave_GetRecord7(s, o->record7);
    GetWordsKeep(s, o->words.data(), o->words.size());
}
void PutPairs(SaveStream* s, const StageObjectSave& o)
{
    PutWords(s, o.firstPair, 2);
    PutWords(s, o.pairs.data(), o.pairs.size() & ~std::size_t{1});
}
void GetPairs(SaveStream* s, StageObjectSave* o)
{
    GetWordsKeep(s, o->firstPair, 2);
    GetWordsKeep(s, o->pairs.data(), o->pairs.size() & ~std::size_t{1});
}
void PutVersioned(SaveStream* s, const StageObjectSave& o)
{
    PlaySave_PutRecordVersioned(s, o.versioned, s->version);
    PutWords(s, o.words.data(), o.words.size());
}
void GetVersioned(SaveStream* s, StageObjectSave* o)
{
    PlaySave_GetRecordVersioned(s, o->versioned, s->version);
    GetWordsKeep(s, o->words.data(), o->words.size());
}
void PutTriple(SaveStream* s, const StageObjectSave& o)
{
    PutWords(s, o.triple, 3);
}
void GetTriple(SaveStream* s, StageObjectSave* o)
{
    GetWordsKeep(s, o->triple, 3);
}
void PutDouble(SaveStream* s, const StageObjectSave& o)
{
    PutWords(s, o.pair2, 2);
}
void GetDouble(SaveStream* s, StageObjectSave* o)
{
    GetWordsKeep(s, o->pair2, 2);
}
void PutBlock30(SaveStream* s, const StageObjectSave& o)
{
    PlaySave_PutRecord30(s, o.record30);
}
void GetBlock30(SaveStream* s, StageObjectSave* o)
{
    PlaySave_GetRecord30(s, o->record30);
}
void PutNamedKind(SaveStream* s, const StageObjectSave& o)
{
    PlaySave_PutNamed(s, o.named);
}
void GetNamedKind(SaveStream* s, StageObjectSave* o)
{
    PlaySave_GetNamed(s, &o->named);
}
void PutNamedFlags(SaveStream* s, const StageObjectSave& o)
{
    PlaySave_PutNamed(s, o.named);
    SaveStream_WriteWord(s, o.flagWord);
}
void GetNamedFlags(SaveStream* s, StageObjectSave* o)
{
    PlaySave_GetNamed(s, &o->named);
    GetWordsKeep(s, &o->flagWord, 1);
}

void FreeEntries(RBTreeLinks* node)
{
    while (node != nullptr)
    {
        FreeEntries(node->right);
        RBTreeLinks* left = node->left;
        delete reinterpret_cast<SaveSectionEntry*>(node);
        node = left;
    }
}

} // namespace play_save_sections

static_assert(offsetof(SaveSectionEntry, key) == offsetof(UIntMapNode, key) &&
                  offsetof(SaveSectionEntry, value) == offsetof(UIntMapNode, value),
              "a section entry is a UIntMap node followed by its offset and size");

SaveSectionDirectory* PlaySave_InitDirectory(const std::uint32_t header[8], SaveSectionDirectory* directory,
                                             void* owner)
{
    std::memset(directory->zero, 0, sizeof directory->zero);
    for (int i = 0; i < 8; ++i)
        directory->header[i] = header != nullptr ? header[i] : 0;
    directory->owner = owner;
    RBTree_Init(&directory->tree);
    directory->blockBase = nullptr;
    directory->lastInserted = nullptr;
    return directory;
}

void PlaySave_ClearDirectory(SaveSectionDirectory* directory)
{
    play_save_sections::FreeEntries(directory->tree.links.parent);
    RBTree_Init(&directory->tree);
    directory->lastInserted = nullptr;
}

bool PlaySave_AddSection(SaveSectionDirectory* directory, std::uint32_t id, std::uint32_t offset, std::uint32_t size)
{
    auto* entry = new (std::nothrow) SaveSectionEntry{};
    if (entry == nullptr)
        return false;
    entry->key = id;
    entry->value = entry;
    auto result = play_save_sections::InsertEntry(entry, directory);
    if (!result.inserted)
    {
        delete entry;
        entry = reinterpret_cast<SaveSectionEntry*>(result.node);
    }
    entry->offset = offset;
    entry->size = size;
    return true;
}

const SaveSectionEntry* PlaySave_FindSection(const SaveSectionDirectory* directory, std::uint32_t id)
{
    return static_cast<const SaveSectionEntry*>(UIntMap_Find(&directory->tree, id));
}

#define PLAY_SAVE_KIND(Writer, Reader, Put, Get)                                                                       \
    std::uint32_t Writer(SaveSectionDirectory* directory, SaveStream* stream, std::uint32_t id)                        \
    {                                                                                                                  \
        return play_save_sections::WriteSection(directory, stream, id, Put);                                           \
    }                                                                                                                  \
    bool Reader(std::uint32_t limit, std::uint32_t id, const SaveSectionDirectory* directory, std::uint32_t version)   \
    {                                                                                                                  \
        return play_save_sections::ReadSection(limit, id, directory, version, Get);                                    \
    }

PLAY_SAVE_KIND(PlaySave_WriteObject, PlaySave_ReadObject, nullptr, nullptr)
PLAY_SAVE_KIND(PlaySave_WriteObjectTable, PlaySave_ReadObjectTable, play_save_sections::PutTable,
               play_save_sections::GetTable)
PLAY_SAVE_KIND(PlaySave_WriteObjectPairs, PlaySave_ReadObjectPairs, play_save_sections::PutPairs,
               play_save_sections::GetPairs)
PLAY_SAVE_KIND(PlaySave_WriteObjectVersioned, PlaySave_ReadObjectVersioned, play_save_sections::PutVersioned,
               play_save_sections::GetVersioned)
PLAY_SAVE_KIND(PlaySave_WriteObjectTriple, PlaySave_ReadObjectTriple, play_save_sections::PutTriple,
               play_save_sections::GetTriple)
PLAY_SAVE_KIND(PlaySave_WriteObjectDouble, PlaySave_ReadObjectDouble, play_save_sections::PutDouble,
               play_save_sections::GetDouble)
PLAY_SAVE_KIND(PlaySave_WriteObjectBlock30, PlaySave_ReadObjectBlock30, play_save_sections::PutBlock30,
               play_save_sections::GetBlock30)
PLAY_SAVE_KIND(PlaySave_WriteObjectNamed, PlaySave_ReadObjectNamed, play_save_sections::PutNamedKind,
               play_save_sections::GetNamedKind)
PLAY_SAVE_KIND(PlaySave_WriteObjectNamedFlags, PlaySave_ReadObjectNamedFlags, play_save_sections::PutNamedFlags,
               play_save_sections::GetNamedFlags)

#undef PLAY_SAVE_KIND

void PlaySave_PutRecord7(SaveStream* stream, const std::uint32_t record[7])
{
    play_save_sections::PutWords(stream, record, 7);
}

void PlaySave_GetRecord7(SaveStream* stream, std::uint32_t record[7])
{
    play_save_sections::GetWordsKeep(stream, record, 7);
}

void PlaySave_PutRecordVersioned(SaveStream* stream, const std::uint32_t record[10], std::uint32_t version)
{
    // Word 5 came later: older saves end after word 9 without it, newer ones append it.
    play_save_sections::PutWords(stream, record, 5);
    play_save_sections::PutWords(stream, record + 6, 4);
    if (version > kPlaySaveTenthRecordVersion)
        SaveStream_WriteWord(stream, record[5]);
}

void PlaySave_GetRecordVersioned(SaveStream* stream, std::uint32_t record[10], std::uint32_t version)
{
    play_save_sections::GetWordsKeep(stream, record, 5);
    play_save_sections::GetWordsKeep(stream, record + 6, 4);
    if (version > kPlaySaveTenthRecordVersion)
        play_save_sections::GetWordsKeep(stream, record + 5, 1);
}

void PlaySave_PutRecord30(SaveStream* stream, const std::uint32_t record[30])
{
    play_save_sections::PutWords(stream, record, 30);
}

void PlaySave_GetRecord30(SaveStream* stream, std::uint32_t record[30])
{
    play_save_sections::GetWordsKeep(stream, record, 30);
}

void PlaySave_PutNamed(SaveStream* stream, const StageNamedRecord& record)
{
    SaveStream_WriteWord(stream, static_cast<std::uint32_t>(record.a));
    SaveStream_WriteWord(stream, static_cast<std::uint32_t>(record.b));
    SaveStream_WriteFloat(stream, record.c);
    SaveStream_WriteFloat(stream, record.d);
    SaveStream_WriteWord(stream, static_cast<std::uint32_t>(record.e));
    const std::uint32_t length = static_cast<std::uint32_t>(strnlen(record.name, kStageNamedRecordNameSize - 1));
    const std::uint32_t space = (length & ~3u) + 4;
    if (SaveStream_Remaining(*stream) < space)
    {
        stream->overrun = true;
        return;
    }
    // The characters, the NUL and zeroed padding: a save never carries stale memory.
    std::memset(stream->cursor, 0, space);
    std::memcpy(stream->cursor, record.name, length);
    stream->cursor += space;
    SaveStream_WriteWord(stream, static_cast<std::uint32_t>(record.last));
}

void PlaySave_GetNamed(SaveStream* stream, StageNamedRecord* record)
{
    std::uint32_t words[5];
    play_save_sections::GetWords(stream, words, 5);
    if (stream->overrun)
        return;
    // The stored name runs to its NUL inside the section; a name without one is damaged data.
    const std::uint32_t remaining = SaveStream_Remaining(*stream);
    const auto* text = reinterpret_cast<const char*>(stream->cursor);
    const std::uint32_t length = static_cast<std::uint32_t>(strnlen(text, remaining));
    const std::uint32_t space = (length & ~3u) + 4;
    if (length == remaining || space > remaining)
    {
        stream->overrun = true;
        return;
    }
    record->a = static_cast<std::int32_t>(words[0]);
    record->b = static_cast<std::int32_t>(words[1]);
    std::memcpy(&record->c, &words[2], 4);
    std::memcpy(&record->d, &words[3], 4);
    record->e = static_cast<std::int32_t>(words[4]);
    // Names of 32 bytes or more are cut to 31 characters: the field is never overrun.
    const std::uint32_t kept = length < kStageNamedRecordNameSize - 1 ? length : kStageNamedRecordNameSize - 1;
    std::memset(record->name, 0, sizeof record->name);
    std::memcpy(record->name, text, kept);
    stream->cursor += space;
    std::uint32_t last = static_cast<std::uint32_t>(record->last);
    play_save_sections::GetWordsKeep(stream, &last, 1);
    record->last = static_cast<std::int32_t>(last);
}

void PlaySave_PutBytes256(SaveStream* stream, const std::uint8_t bytes[256])
{
    for (int i = 0; i < 256; ++i)
        SaveStream_WriteWord(stream, bytes[i]);
}

void PlaySave_PutBytes512(SaveStream* stream, const std::uint8_t bytes[512])
{
    for (int i = 0; i < 512; ++i)
        SaveStream_WriteWord(stream, bytes[i]);
}

void PlaySave_PutEveryOther10(SaveStream* stream, const std::uint32_t entries[20])
{
    for (int i = 0; i < 10; ++i)
        SaveStream_WriteWord(stream, entries[2 * i]);
}

void PlaySave_PutGroup6(SaveStream* stream, const std::uint32_t group[6])
{
    for (int i = 0; i < 6; ++i)
    {
        SaveStream_WriteWord(stream, group[i] & 0xFFFF);
        SaveStream_WriteWord(stream, group[i] >> 16);
    }
}

void PlaySave_PutGroups(SaveStream* stream, const std::uint32_t head[3], const std::uint32_t groups[7][6])
{
    play_save_sections::PutWords(stream, head, 3);
    for (int g = 0; g < 7; ++g)
        PlaySave_PutGroup6(stream, groups[g]);
}
