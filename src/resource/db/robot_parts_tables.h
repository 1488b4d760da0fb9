// The robot variation, form, parts and parts status tables. Their parses read the file into rows
// (packed_table.h), build structures of their own with name keys instead of strings, then free the
// rows and the image.
//
//   const RobotTextureSwapList* swaps = RobotVariationTex_Find(tex, variation);   // first group
//   if (RobotVariationMaster_Check(master, b, variation)) ...
//   const RobotPartsKindEntry& kind = status->kinds[robotKind];                  // 40 entries
//
// Rows outside the structures' limits (robot kinds above 39, part indexes at or past their group's
// declared count, groups never declared, more than 255 forms) are skipped with a diagnostic.
// Thread contract: built once by Parse on the loader's thread; read-only afterwards.
#pragma once

#include "core/keyed_map.h"
#include "core/name_key.h"
#include "resource/db/character_tables.h"
#include "resource/db/param_table.h"

#include <cstdint>

struct RobotTextureSwap
{
    NameKey fromName;
    NameKey toName;
};
struct RobotTextureSwapList
{
    const RobotTextureSwap* elements;
    std::uint32_t count;
};
struct RobotVariationValue
{
    std::uint32_t value;
    std::uint8_t a;
    std::uint8_t b;
};
struct RobotVariationValueList
{
    const RobotVariationValue* elements;
    std::uint32_t count;
};
struct RobotPartRecord
{
    NameKey name;
    std::uint8_t c, d, e; // 0xFF in a declared record that no row fills
};
struct RobotPartGroup
{
    RobotPartRecord* parts;
    std::uint8_t count;
};
struct RobotPartValue
{
    float x;
    float y;
};
inline constexpr int kRobotPartValueCount = 14;
inline constexpr std::uint32_t kRobotPartFlag1 = 0x80000000u;
inline constexpr std::uint32_t kRobotPartFlag2 = 0x40000000u;
struct RobotPartStatus
{
    NameKey partName;
    RobotPartValue values[kRobotPartValueCount]; // words 2i and 2i + 1
    RobotPartValue pair;                         // words 28 and 29
    float four[4];                               // words 30 to 33
    std::uint32_t flags;
    float s; // word 34
    float t; // 1 / (r × 0.5), r 0 taken as 2
    std::uint16_t h1, h2, h3;
    std::uint8_t u, v, w;
};
struct RobotPartsKindEntry
{
    NameKey kindName; // of the kind's first record
    std::uint32_t partCount;
    const RobotPartStatus* first;
};

// The three variation tables: an ordered map variation → value, several nodes per key in file order.
// The texture and minus tables share their shape: consecutive rows of one variation form one list
// (elements and count), with one map node onto it.
template <typename List, typename Element>
class RobotVariationListDb : public ParamTableRequest
{
public:
    RobotVariationListDb(const char* path, std::int32_t heap) : ParamTableRequest(path, heap) { RBTree_Init(&map); }

    RBTreeHeader map{};
    ComponentMapNode* mapNodes = nullptr;
    List* lists = nullptr;
    Element* elements = nullptr;
    void* arrays = nullptr; // the one block of the three arrays above

protected:
    void ReleaseTable() override
    {
        ParamMap_Reset(&map);
        Mem_DeleteArray(arrays);
        arrays = nullptr;
        mapNodes = nullptr;
        lists = nullptr;
        elements = nullptr;
    }
    // Groups the rows as they are decoded (rows of `Fields`, reported as `what`); `fill` makes one
    // element of one row (row, element, the image's texts).
    template <typename Row, const auto& Fields, typename Fill>
    HRESULT ParseGroups(void* image, std::uint32_t size, const char* what, Fill fill);
};
class RobotVariationTexDb : public RobotVariationListDb<RobotTextureSwapList, RobotTextureSwap>
{
public:
    using RobotVariationListDb::RobotVariationListDb;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class RobotVariationMinusDb : public RobotVariationListDb<RobotVariationValueList, RobotVariationValue>
{
public:
    using RobotVariationListDb::RobotVariationListDb;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class RobotVariationMasterDb : public ParamTableRequest
{
public:
    RobotVariationMasterDb(const char* path, std::int32_t heap);
    HRESULT Parse(void* image, std::uint32_t size) override;

    RBTreeHeader map{};
    ComponentMapNode* mapNodes = nullptr;
    std::uint8_t (*values)[2] = nullptr; // {variation, b}
    void* arrays = nullptr;              // the one block of the two arrays above

protected:
    void ReleaseTable() override;
};
class RobotFormMasterDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;

    std::uint8_t* forms = nullptr;
    std::uint8_t formCount = 0;

protected:
    void ReleaseTable() override;
};
class RobotPartsMasterDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;

    std::uint8_t groupCount = 0;
    RobotPartGroup* groups = nullptr;
    RobotPartRecord* parts = nullptr; // every group's records, one block
    void* arrays = nullptr;           // the one block of the groups and the parts

protected:
    void ReleaseTable() override;
};
class RobotPartsStatusDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;

    RobotPartsKindEntry kinds[kRobotKindCount] = {};
    std::uint32_t partCount = 0;
    RobotPartStatus* parts = nullptr;

protected:
    void ReleaseTable() override;
};

RobotVariationTexDb* RobotVariationTexDb_Register();
RobotVariationMinusDb* RobotVariationMinusDb_Register();
RobotVariationMasterDb* RobotVariationMasterDb_Register();
RobotFormMasterDb* RobotFormMasterDb_Register();
RobotPartsMasterDb* RobotPartsMasterDb_Register();
RobotPartsStatusDb* RobotPartsStatusDb_Register();

// The first group of a variation, or null.
const RobotTextureSwapList* RobotVariationTex_Find(const RobotVariationTexDb* table, std::int32_t variation);
const RobotVariationValueList* RobotVariationMinus_Find(const RobotVariationMinusDb* table, std::int32_t variation);
// 1 when the variation is 0, or when the variation's first node has the second byte b; else 0.
std::int32_t RobotVariationMaster_Check(const RobotVariationMasterDb* table, std::uint8_t b, std::int32_t variation);
// A part record of a group, or null.
const RobotPartRecord* RobotPartsMaster_Part(const RobotPartsMasterDb* table, std::uint32_t group, std::uint32_t index);
