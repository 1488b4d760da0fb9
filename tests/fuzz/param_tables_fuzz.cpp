// Fuzz target: the parse of every parameter table class and the packed record decoders over
// arbitrary images. The first byte picks the table (slots 0..45, 46 the weapon table) or, from 47
// on, a decoder; the rest is the image (an exact-size copy, so a read past it is caught by the
// sanitizer). After an accepted parse the lookups of the table are run over a spread of keys.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/name_key.h"
#include "resource/db/attack_coli_tables.h"
#include "resource/db/character_tables.h"
#include "resource/db/effect_assign_tables.h"
#include "resource/db/human_parts_tables.h"
#include "resource/db/packed_table.h"
#include "resource/db/param_db_slots.h"
#include "resource/db/robot_parts_tables.h"
#include "resource/db/shop_tables.h"
#include "resource/db/weapon_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

namespace
{

void Quiet(const char*) {}

volatile std::uint32_t g_sink = 0;

void Sink(std::uint64_t value)
{
    g_sink = g_sink + static_cast<std::uint32_t>(value);
}

void SinkFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Sink(bits);
}

void SinkText(const char* text)
{
    if (text != nullptr)
        Sink(std::strlen(text));
}

using Decoder = HRESULT (*)(void*, std::uint32_t, PackedTable*);
constexpr Decoder kDecoders[] = {
    &PackedTable_DecodeAttackCharaColi,
    &PackedTable_DecodeAttackHumanColi,
    &PackedTable_DecodeAttackLockon,
    &PackedTable_DecodeAttackOidashi,
    &PackedTable_DecodeAttackWeaponColi,
    &PackedTable_DecodeCharaEfcAssign,
    &PackedTable_DecodePairs,
    &PackedTable_DecodeKigou,
    &PackedTable_DecodePartsAssign,
    &PackedTable_DecodePartsAssignTex,
    &PackedTable_DecodeMeshNodes,
    &PackedTable_DecodePersons,
    &PackedTable_DecodePartsMaster,
    &PackedTable_DecodePartsStatus,
    &PackedTable_DecodeForms,
    &PackedTable_DecodeVariationMinus,
    &PackedTable_DecodeVariationTex,
};
// Row sizes of the decoders above, in the same order.
constexpr std::size_t kRowBytes[] = {
    sizeof(AttackCharaColiRow),  sizeof(AttackHumanColiRow), sizeof(AttackLockonRow), sizeof(AttackOidashiRow),
    sizeof(AttackWeaponColiRow), sizeof(CharaEfcAssignRow),  sizeof(PairRow),         sizeof(KigouRow),
    sizeof(PartsAssignRow),      sizeof(PartsAssignTexRow),  sizeof(MeshNodeRow),     sizeof(PersonRow),
    sizeof(PartsMasterRow),      sizeof(PartsStatusRow),     sizeof(FormRow),         sizeof(VariationMinusRow),
    sizeof(VariationTexRow),
};
static_assert(std::size(kRowBytes) == std::size(kDecoders), "one row size per decoder");
constexpr int kTableSelectors = kParamDbSlotCount + 1;

void Lookups(ParamTableRequest* table)
{
    // Every record of the array, whatever the class.
    for (std::uint32_t i = 0; i < table->count && table->records != nullptr; ++i)
        Sink(static_cast<const std::uint8_t*>(table->records)[std::size_t{i} * table->recordSize]);
    NameKey key;
    NameKey_FromString("BTN_DECIDE", &key);
    for (std::uint32_t k = 0; k < 64; ++k)
    {
        const std::uint32_t key32 = k * 37u;
        if (auto* c = dynamic_cast<CharacterParamDb*>(table))
            if (const CharacterParam* p = CharacterParamDb_Find(c, key32))
                SinkText(p->modelName);
        if (auto* h = dynamic_cast<HumanParamDb*>(table))
            Sink(HumanParamDb_Find(h, k) != nullptr);
        if (auto* r = dynamic_cast<RobotParamDb*>(table))
            SinkFloat(RobotParam_Multiplier(RobotParamDb_FindByKind(r, static_cast<std::uint8_t>(k)), 1, false));
        if (auto* m = dynamic_cast<MaterialEffectDb*>(table))
            SinkText(MaterialEffect_Find(m, k, k));
        if (auto* o = dynamic_cast<ObjectEffectWpcatDb*>(table))
        {
            const char* names[8];
            const std::uint32_t n = ObjectEffectWpcat_Collect(o, static_cast<std::uint8_t>(k), 2, 1, names, 8);
            for (std::uint32_t i = 0; i < n; ++i)
                SinkText(names[i]);
        }
        if (auto* w = dynamic_cast<WeaponParamDb*>(table))
        {
            UpgradeParam upgrade{};
            upgrade.half1 = 1;
            WeaponParamDb_SetSlot(k % 9, &upgrade, w, static_cast<std::int32_t>(k) - 2);
        }
        if (auto* f = dynamic_cast<ForceParamDb*>(table))
        {
            ForceUpgradeParam upgrade{};
            ForceParamDb_SetSlot(&upgrade, f, static_cast<std::int32_t>(k) - 2, k % 9);
        }
        if (auto* v = dynamic_cast<RobotVariationTexDb*>(table))
            if (const RobotTextureSwapList* list = RobotVariationTex_Find(v, static_cast<std::int32_t>(k)))
                for (std::uint32_t i = 0; i < list->count; ++i)
                    Sink(list->elements[i].fromName.sum);
        if (auto* p = dynamic_cast<RobotPartsMasterDb*>(table))
            if (const RobotPartRecord* part = RobotPartsMaster_Part(p, k % 8, k / 8))
                Sink(part->c);
        if (auto* s = dynamic_cast<RobotPartsStatusDb*>(table))
            if (k < static_cast<std::uint32_t>(kRobotKindCount) && s->kinds[k].first != nullptr)
                for (std::uint32_t i = 0; i < s->kinds[k].partCount; ++i)
                    SinkFloat(s->kinds[k].first[i].t);
        if (auto* a = dynamic_cast<HumanPartsAssignBase*>(table))
            if (const HumanPartsRange* range = HumanPartsAssign_Find(a, k))
                Sink(range->count);
        if (auto* e = dynamic_cast<CharaEfcAssignDb*>(table))
        {
            const CharaEfcAssign* records = nullptr;
            std::uint32_t n = 0;
            CharaEfcAssign_Get(e, k, &records, &n, k % 50);
            for (std::uint32_t i = 0; i < n; ++i)
                Sink(records[i].category);
        }
        if (auto* t = dynamic_cast<FontKigouTagDb*>(table))
            Sink(FontKigouTag_Find(t, key) != nullptr);
        if (auto* c = dynamic_cast<AttackColiBase*>(table))
            if (k < c->entryCount)
            {
                const AttackKindEntry& entry = c->entries[k];
                for (std::uint32_t s = 0; s < entry.slotCount; ++s)
                    Sink(entry.slots[s] != nullptr ? entry.slots[s]->flagMask : 0);
                for (const AttackFlagList& list : entry.flagLists)
                    for (std::uint32_t i = 0; i < list.count; ++i)
                        Sink(list.slots[i]);
            }
        if (auto* l = dynamic_cast<AttackLockonDb*>(table))
            if (k < static_cast<std::uint32_t>(kRobotKindCount))
                for (std::uint32_t s = 0; s < l->kinds[k].slotCount; ++s)
                    Sink(l->kinds[k].slots[s] != nullptr);
        if (auto* g = dynamic_cast<AttackWeaponColiDb*>(table))
            if (const AttackWeaponGroup* group = AttackWeaponColi_Find(g, k))
                for (std::uint32_t i = 0; i < group->count; ++i)
                    SinkFloat(group->values[i][3]);
        if (auto* n = dynamic_cast<NetgameLevelDb*>(table))
            Sink(NetgameLevel_Progress(n, key32, k % 52));
        if (auto* tu = dynamic_cast<TutorialDataDb*>(table))
            Sink(TutorialData_TextId(tu, k));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool heaps = Mem_HeapsReady() || SUCCEEDED(Mem_InitHeaps());
    if (!heaps || size < 1 || size > 0x100000)
        return 0;
    DiagSink previous = Diag_SetSink(&Quiet);
    const auto bytes = static_cast<std::uint32_t>(size - 1);
    auto* image = static_cast<std::uint8_t*>(::operator new[](bytes == 0 ? 1 : bytes, std::align_val_t{16}));
    if (bytes != 0)
        std::memcpy(image, data + 1, bytes);
    const int selector = data[0] % (kTableSelectors + static_cast<int>(std::size(kDecoders)));
    if (selector < kTableSelectors)
    {
        if (ParamTableRequest* table = ParamDbSlot_NewDetached(selector))
        {
            if (SUCCEEDED(table->Parse(image, bytes)))
                Lookups(table);
            table->Destroy(1);
        }
    }
    else
    {
        // The generated decoder, then the field-list interpreter over the same bytes at the same
        // address: the same result and the same rows, byte for byte.
        const int decoder = selector - kTableSelectors;
        PackedTable rows;
        const HRESULT compiled = kDecoders[decoder](image, bytes, &rows);
        const std::size_t rowBytes = std::size_t{rows.count} * kRowBytes[decoder];
        auto* kept = static_cast<std::uint8_t*>(::operator new[](rowBytes == 0 ? 1 : rowBytes));
        if (rows.records != nullptr)
            std::memcpy(kept, rows.records, rowBytes);
        const std::uint32_t keptCount = rows.count;
        for (std::uint32_t i = 0; i < rows.count; ++i)
            Sink(static_cast<const std::uint8_t*>(rows.records)[i]);
        PackedTable_Free(&rows);
        if (bytes != 0)
            std::memcpy(image, data + 1, bytes);
        ParamRecords_SetInterpreted(true);
        const HRESULT interpreted = kDecoders[decoder](image, bytes, &rows);
        ParamRecords_SetInterpreted(false);
        if (compiled != interpreted || rows.count != keptCount ||
            (rows.records != nullptr && std::memcmp(kept, rows.records, rowBytes) != 0))
            __builtin_trap();
        PackedTable_Free(&rows);
        ::operator delete[](kept);
    }
    ::operator delete[](image, std::align_val_t{16});
    Diag_SetSink(previous);
    return 0;
}
