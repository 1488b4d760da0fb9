// The human parts, person, reactor node, effect and symbol tag tables: like the robot tables, their
// parses build structures with name keys and then free the rows (and, except for the reactor node
// table, the image).
//
//   const HumanPartsRange* r = HumanPartsAssign_Find(assign, humanNumber);     // pairs of one human
//   const CharaEfcAssign* first = CharaEfcAssign_First(assignTable, characterId, category);
//   const FontKigouTag* tag = FontKigouTag_Find(tags, key);                     // with button layout
//
// Rows outside the structures (human numbers above 236, part numbers at or past the record count,
// categories above 45, characters above 300) are left out with a diagnostic, never written outside
// an array. The lookups that read other subsystems' state (character id remap, language flag,
// button layout) go through the resource service hooks.
// Thread contract: built once by Parse; read-only afterwards.
#pragma once

#include "core/keyed_map.h"
#include "core/name_key.h"
#include "resource/db/param_table.h"

#include <cstdint>

inline constexpr std::uint32_t kHumanNumberCount = 237;
inline constexpr std::uint32_t kPersonRecordLimit = 46;
inline constexpr std::uint32_t kEffectCategoryCount = 46;
inline constexpr std::uint32_t kEffectCharacterCount = 301;

struct HumanPartsPair
{
    std::uint8_t a;
    std::uint8_t b;
};
struct HumanTextureSwap
{
    NameKey fromName;
    NameKey toName;
};
// The assignments of one human number: `count` elements from `first`.
struct HumanPartsRange
{
    const void* first;
    std::uint32_t count;
};
struct PersonRecord
{
    NameKey name;
    std::uint32_t e0;
    std::uint32_t w[4];
    float f[4];
    std::uint16_t h2, h3, h1, e1, e2, e3;
};
struct EffectMasterRecord
{
    NameKey name;
    std::uint32_t number;
};
struct CharaEfcAssign
{
    NameKey effectName;
    NameKey secondName;
    std::uint16_t character;
    std::uint8_t category;
    std::uint8_t b;
    std::uint8_t flag; // 0 or 1
};
struct CharaEfcRange
{
    std::uint16_t first;
    std::uint16_t count;
};
struct CharaEfcIndexEntry
{
    CharaEfcRange all;
    CharaEfcRange categories[kEffectCategoryCount];
};
struct FontKigouTag
{
    NameKey tag;
    std::uint8_t symbol; // b under language flag 1, else a
    std::uint8_t c;
    std::uint8_t d;
};

class HumanPartsMasterDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
    NameKey* names = nullptr; // count keys, element (part number)

protected:
    void ReleaseTable() override;
};

// Both assignment tables: elements grouped by human number, a range per number and a map onto it.
class HumanPartsAssignBase : public ParamTableRequest
{
public:
    HumanPartsAssignBase(const char* path, std::int32_t heap);
    RBTreeHeader map{};
    UIntMapNode* mapNodes = nullptr;
    HumanPartsRange* ranges = nullptr;
    void* elements = nullptr;
    void* arrays = nullptr; // the one block of the three arrays above

protected:
    void ReleaseTable() override;
};
class HumanPartsAssignDb : public HumanPartsAssignBase
{
public:
    using HumanPartsAssignBase::HumanPartsAssignBase;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class HumanPartsAssignTexDb : public HumanPartsAssignBase
{
public:
    using HumanPartsAssignBase::HumanPartsAssignBase;
    HRESULT Parse(void* image, std::uint32_t size) override;
};

class PersonMasterDb : public ParamTableRequest
{
public:
    PersonMasterDb(const char* path, std::int32_t heap);
    HRESULT Parse(void* image, std::uint32_t size) override;
    PersonRecord persons[kPersonRecordLimit] = {};
    UIntMapNode personNodes[kPersonRecordLimit] = {};
    std::uint32_t personCount = 0;
    RBTreeHeader map{};

protected:
    void ReleaseTable() override;
};

// Keeps its image: the names point into it.
class MeshReactorNodeDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
    const char** names = nullptr;

protected:
    void ReleaseTable() override;
};

class EffectMasterDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
    EffectMasterRecord* effects = nullptr;
    std::uint32_t effectCount = 0;

protected:
    void ReleaseTable() override;
};

class CharaEfcCategoryDb : public ParamTableRequest
{
public:
    CharaEfcCategoryDb(const char* path, std::int32_t heap);
    HRESULT Parse(void* image, std::uint32_t size) override;
    std::uint8_t* categories = nullptr;
    NameKeyMapNode* mapNodes = nullptr;
    void* arrays = nullptr; // the one block of the two arrays above
    RBTreeHeader map{};

protected:
    void ReleaseTable() override;
};

class CharaEfcAssignDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
    CharaEfcAssign* assignments = nullptr;
    std::uint32_t assignmentCount = 0;
    // The index of 301 characters, sparse: entryOf[c] is 1 + the number of character c's entry in
    // `entries`, 0 when c has no records. One block holds the assignments, the entries and entryOf.
    std::uint16_t* entryOf = nullptr;
    CharaEfcIndexEntry* entries = nullptr;

protected:
    void ReleaseTable() override;
};

class FontKigouTagDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
    FontKigouTag* tags = nullptr;
    std::uint32_t tagCount = 0;

protected:
    void ReleaseTable() override;
};

HumanPartsMasterDb* HumanPartsMasterDb_Register();
HumanPartsAssignDb* HumanPartsAssignDb_Register();
HumanPartsAssignTexDb* HumanPartsAssignTexDb_Register();
PersonMasterDb* PersonMasterDb_Register();
MeshReactorNodeDb* MeshReactorNodeDb_Register();
EffectMasterDb* EffectMasterDb_Register();
CharaEfcCategoryDb* CharaEfcCategoryDb_Register();
CharaEfcAssignDb* CharaEfcAssignDb_Register();
FontKigouTagDb* FontKigouTagDb_Register();

// The range of a human number (elements are HumanPartsPair or HumanTextureSwap), or null.
const HumanPartsRange* HumanPartsAssign_Find(const HumanPartsAssignBase* table, std::uint32_t humanNumber);
const PersonRecord* PersonMaster_Find(const PersonMasterDb* table, std::uint8_t personKey);
// The category of an effect category name, -1 when none.
std::int32_t CharaEfcCategory_Find(const CharaEfcCategoryDb* table, const NameKey& name);
// The character's (remapped) records: all of them, or those of one category; the count (0 and null
// when none).
std::uint32_t CharaEfcAssign_GetAll(const CharaEfcAssignDb* table, std::uint32_t character,
                                    const CharaEfcAssign** records, std::uint32_t* count);
std::uint32_t CharaEfcAssign_Get(const CharaEfcAssignDb* table, std::uint32_t character, const CharaEfcAssign** records,
                                 std::uint32_t* count, std::uint32_t category);
const CharaEfcAssign* CharaEfcAssign_First(const CharaEfcAssignDb* table, std::uint32_t character,
                                           std::uint32_t category);
// The tag with that key; "BTN_DECIDE" and "BTN_CANCEL" resolve to the button of the layout word.
const FontKigouTag* FontKigouTag_Find(const FontKigouTagDb* table, const NameKey& key);
