// The button-icon file "savedata/IconCFG.txt" as it is read: the icon-set value and the 69
// button pictures (DDS images packed six bits to a character), in twelve groups. The game reads it
// once into its icon configuration; the configuration library reads it for the icon-set value.
//
//   IconConfig icons;
//   IconConfig_Clear(&icons);
//   IconConfigResult result{};
//   IconConfig_Load(&result, &icons);                    // missing file: iconSet 1, no pictures
//   const std::uint8_t* a = IconConfig_GetVoImage(0, &icons);   // "VO_A", or null
//   IconConfig_FreeImages(&icons);
//
// A picture whose text is shorter than its "BinSize" needs, or that holds a character outside
// '?'..'~', is dropped (size 0, no image), as is one with a "BinSize" that is missing, not a
// number, zero or negative. Pictures are heap blocks owned by the record.
// Thread contract: one thread at a time per record.
#pragma once

#include <cstddef>
#include <cstdint>

class TiXmlDocument;
class TiXmlElement;

inline constexpr const char* kIconConfigPath = "savedata/IconCFG.txt";
inline constexpr int kIconCount = 69;

struct IconConfigResult
{
    std::uint8_t complete; // 1 when all 69 pictures were read
    std::int32_t iconSet;  // the "icons" attribute of "icon_info"; 1 when absent
};

struct IconConfig
{
    IconConfigResult* result;
    std::uint32_t voSizes[5];
    std::uint8_t* voImages[5];
    std::uint32_t pauseSizes[7];
    std::uint8_t* pauseImages[7];
    std::uint32_t kigouSizes[13];
    std::uint8_t* kigouImages[13];
    std::uint32_t lookbutSize;
    std::uint8_t* lookbutImage;
    std::uint32_t mainSizes[28];
    std::uint8_t* mainImages[28];
    std::uint32_t e3climbSize;
    std::uint8_t* e3climbImage;
    std::uint32_t lstickSize;
    std::uint8_t* lstickImage;
    std::uint32_t quickchatSizes[4];
    std::uint8_t* quickchatImages[4];
    std::uint32_t netpointSizes[3];
    std::uint8_t* netpointImages[3];
    std::uint32_t netkansenSizes[3];
    std::uint8_t* netkansenImages[3];
    std::uint32_t mnustartSize;
    std::uint8_t* mnustartImage;
    std::uint32_t netvoteSizes[2];
    std::uint8_t* netvoteImages[2];
};

// The groups in reading order, and their pictures in index order.
enum class IconGroup
{
    Vo,
    Pause,
    Kigou,
    Main,
    Lookbut,
    Lstick,
    E3climb,
    Quickchat,
    Netpoint,
    Netkansen,
    Mnustart,
    Netvote,
    Count
};
struct IconGroupInfo
{
    const char* element;      // "VO_Commands" ...
    const char* const* names; // picture element names in index order
    int count;
};
const IconGroupInfo& IconConfig_GroupInfo(IconGroup group);

// Where picture blocks and results come from: std::malloc / std::free unless the program installs
// its own heap (the game uses its global heap). Install before the first read.
struct IconConfigAllocator
{
    void* (*allocate)(std::size_t size);
    void (*release)(void* block);
};
void IconConfig_SetAllocator(const IconConfigAllocator& allocator);
void* IconConfig_Allocate(std::size_t size);
void IconConfig_Release(void* block);
// A result from the allocator with complete 0 and iconSet 1; null when the allocation fails.
IconConfigResult* IconConfig_NewResult();

// Every size 0 and every image pointer null (does not free; the result pointer is kept).
void IconConfig_Clear(IconConfig* record);
// Reads kIconConfigPath: complete := 0, iconSet := 1, then the pictures. Returns `result`.
IconConfigResult* IconConfig_Load(IconConfigResult* result, IconConfig* record);
// The same over a parsed document.
void IconConfig_ReadDocument(const TiXmlDocument& document, IconConfigResult* result, IconConfig* record);

// Unpacks one picture element; *size is its byte count, 0 with a null result when it has none.
std::uint8_t* IconCfg_DecodeBinary(const TiXmlElement* element, std::uint32_t* size);
// The unpacking of a text of `length` characters into `size` bytes; false when the text is too short
// or holds a character outside '?'..'~' (the output is then unspecified).
bool IconCfg_UnpackText(const char* text, std::size_t length, std::uint8_t* out, std::size_t size);

// Pictures by group and index; null outside the group's range or when absent.
const std::uint8_t* IconConfig_GetImage(IconGroup group, int index, const IconConfig* record, std::uint32_t* size);
const std::uint8_t* IconConfig_GetVoImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetPauseImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetKigouImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetLookbutImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetMainImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetLstickImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetQuickchatImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetNetpointImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetNetkansenImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetMnustartImage(int index, const IconConfig* record);
const std::uint8_t* IconConfig_GetNetvoteImage(int index, const IconConfig* record);
// The icon-set value (1 when there is no result).
std::int32_t IconConfig_GetIconSet(const IconConfig* record);

// Frees every picture and clears its slot; frees the result and clears the pointer.
void IconConfig_FreeImages(IconConfig* record);
void IconConfig_FreeResult(IconConfig* record);
