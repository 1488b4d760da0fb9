#include "app/chara_id_tables.h"

#include "app/param_db.h"
#include "core/keyed_map.h"
#include "resource/db/character_tables.h"
#include "resource/file_request.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace chara_id_tables_cpp
{

CharaIdTables g_tables = []
{
    CharaIdTables t;
    std::memset(&t, 0xFF, sizeof(t));
    t.byNameCount = 0;
    return t;
}();

void Clear(CharaIdTables& t)
{
    // Every table none, the variant words -1, the name table empty (its entries past the count are
    // never read, so they are not written either).
    std::memset(&t, 0xFF, offsetof(CharaIdTables, byName));
    t.byNameCount = 0;
}

// Sorted insert; a name already present keeps its first character.
void AddName(CharaIdTables& t, const NameKey& key, std::uint16_t id)
{
    CharaNameEntry* begin = t.byName;
    CharaNameEntry* end = t.byName + t.byNameCount;
    CharaNameEntry* at = std::lower_bound(
        begin, end, key, [](const CharaNameEntry& e, const NameKey& k) { return NameKey_Less(e.key, k); });
    if (at != end && NameKey_Equal(at->key, key))
        return;
    if (t.byNameCount >= kCharaIdCount)
        return;
    std::memmove(at + 1, at, static_cast<std::size_t>(end - at) * sizeof(CharaNameEntry));
    at->key = key;
    at->id = id;
    t.byNameCount += 1;
}

const CharaNameEntry* FindName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    NameKey key;
    NameKey_FromString(name, &key);
    const CharaNameEntry* begin = g_tables.byName;
    const CharaNameEntry* end = g_tables.byName + g_tables.byNameCount;
    const CharaNameEntry* at = std::lower_bound(
        begin, end, key, [](const CharaNameEntry& e, const NameKey& k) { return NameKey_Less(e.key, k); });
    return at != end && NameKey_Equal(at->key, key) ? at : nullptr;
}

void EnterCharacter(CharaIdTables& t, const CharacterParam& record, std::uint16_t id)
{
    if (record.human != nullptr)
    {
        // A class id past the class table names no class: nothing is written for it.
        const std::uint32_t classId = record.human->number;
        if (classId < kCharaClassCount)
        {
            t.charaToClass[id] = static_cast<std::uint16_t>(classId);
            t.classToChara[classId] = id;
        }
    }
    else if (record.robot != nullptr)
    {
        const std::uint32_t type = record.robot->kind;
        if (type < kCharaTypeCount)
        {
            t.charaToType[id] = static_cast<std::uint8_t>(type);
            t.typeToChara[type] = id;
        }
    }
    if (record.modelName != nullptr && record.modelName[0] != '\0')
    {
        NameKey key;
        NameKey_FromBaseName(record.modelName, &key);
        AddName(t, key, id);
    }
}

const HumanParam* ClassRecord(std::uint32_t classId)
{
    if (classId >= kCharaClassCount)
        return nullptr;
    ParamDb* db = ParamDb_Get();
    if (db == nullptr || db->GetLoadState() != 0)
        return nullptr;
    return HumanParamDb_Find(ParamDb_Table<HumanParamDb>(db, 3), classId);
}

} // namespace chara_id_tables_cpp

const CharaIdTables& CharaIdTables_Get()
{
    return chara_id_tables_cpp::g_tables;
}

void CharaIdTables_Build(const CharacterParamDb* characters, const ReacmataMasterDb* reacmata,
                         const CharacterSubstituteDb* substitutes)
{
    CharaIdTables& t = chara_id_tables_cpp::g_tables;
    chara_id_tables_cpp::Clear(t);
    // Each type stands for itself unless a substitute says otherwise.
    for (std::uint32_t type = 0; type < kCharaTypeCount; ++type)
        t.typeRemap[type] = static_cast<std::uint8_t>(type);
    if (characters == nullptr)
        return;
    // Each id's first record in file order, ids ascending: what a find of every id from 0 would give,
    // read off the id index in one in-order walk (equal ids follow each other in file order there).
    const RBTreeHeader& index = characters->index;
    bool entered = false;
    std::uint32_t lastId = 0;
    for (RBTreeLinks* n = index.links.left; n != &index.links; n = RBTree_Successor(n))
    {
        const auto* node = reinterpret_cast<const UIntMapNode*>(n);
        if (node->key >= kCharaIdCount)
            break;
        if (entered && node->key == lastId)
            continue;
        entered = true;
        lastId = node->key;
        chara_id_tables_cpp::EnterCharacter(t, *static_cast<const CharacterParam*>(node->value),
                                            static_cast<std::uint16_t>(node->key));
    }

    if (reacmata != nullptr)
        for (std::uint32_t i = 0; i < reacmata->count; ++i)
        {
            const auto* row = reacmata->Record<ReacmataRecord>(i);
            if (row->characterId >= kCharaIdCount)
                continue;
            t.charaToVariant[row->characterId] = row->index;
            if (row->index < kCharaVariantCount)
                t.variantToChara[row->index] = static_cast<std::uint16_t>(row->characterId);
        }

    if (substitutes != nullptr)
    {
        for (std::uint32_t i = 0; i < substitutes->count; ++i)
        {
            const auto* row = substitutes->Record<CharacterSubstitute>(i);
            // A source without a type has no slot in the remap: writing at 255 would run past it.
            const std::uint8_t from = CharaId_ToTypeIndex(row->characterId);
            if (from >= kCharaTypeCount)
                continue;
            t.typeRemap[from] = CharaId_ToTypeIndex(row->substituteId);
        }
    }
}

std::uint16_t CharaId_ToClassId(std::uint32_t id)
{
    return id < kCharaIdCount ? chara_id_tables_cpp::g_tables.charaToClass[id] : kCharaNone;
}

std::uint16_t ClassId_ToCharaId(std::uint32_t classId)
{
    return classId < kCharaClassCount ? chara_id_tables_cpp::g_tables.classToChara[classId] : kCharaNone;
}

std::uint8_t CharaId_ToTypeIndex(std::uint32_t id)
{
    return id < kCharaIdCount ? chara_id_tables_cpp::g_tables.charaToType[id] : kCharaTypeNone;
}

std::uint8_t CharaId_ToVariant(std::uint32_t id)
{
    return id < kCharaIdCount ? chara_id_tables_cpp::g_tables.charaToVariant[id] : kCharaTypeNone;
}

std::uint16_t TypeIndex_ToCharaId(std::uint32_t type)
{
    return type < kCharaTypeCount ? chara_id_tables_cpp::g_tables.typeToChara[type] : kCharaNone;
}

std::uint8_t TypeIndex_Remap(std::uint32_t type)
{
    return type < kCharaTypeCount ? chara_id_tables_cpp::g_tables.typeRemap[type] : kCharaTypeNone;
}

std::uint16_t CharaDb_RemapId(std::uint32_t id)
{
    if (id >= kCharaIdCount)
        return static_cast<std::uint16_t>(id);
    const std::uint8_t type = chara_id_tables_cpp::g_tables.charaToType[id];
    if (type == kCharaTypeNone)
        return static_cast<std::uint16_t>(id);
    if (type >= kCharaTypeCount)
        return kCharaNone;
    const std::uint8_t remapped = TypeIndex_Remap(type);
    return remapped < kCharaTypeCount ? TypeIndex_ToCharaId(remapped) : kCharaNone;
}

const std::uint8_t* CharaIdTables_TypeRemap()
{
    return chara_id_tables_cpp::g_tables.typeRemap;
}

std::uint16_t CharaId_FindByName(const char* name)
{
    const CharaNameEntry* entry = chara_id_tables_cpp::FindName(name);
    return entry != nullptr ? entry->id : kCharaNone;
}

std::uint8_t CharaType_FindByName(const char* name)
{
    const CharaNameEntry* entry = chara_id_tables_cpp::FindName(name);
    return entry != nullptr ? CharaId_ToTypeIndex(entry->id) : kCharaTypeNone;
}

std::uint8_t CharaDb_GetClass(std::uint32_t id)
{
    // The human record's last byte is its class byte.
    const HumanParam* record = chara_id_tables_cpp::ClassRecord(CharaId_ToClassId(id));
    return record != nullptr ? record->value2 : kCharaTypeNone;
}

std::uint8_t ParamDb_CharaTypeIndex(std::uint32_t classId)
{
    const HumanParam* record = chara_id_tables_cpp::ClassRecord(classId);
    return record != nullptr ? record->typeIndex : kCharaTypeNone;
}

std::uint32_t ParamDb_CharaClassWord(std::uint32_t classId)
{
    const HumanParam* record = chara_id_tables_cpp::ClassRecord(classId);
    return record != nullptr ? record->classValue : 3;
}
