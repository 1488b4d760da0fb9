#include "config/shared/icon_config.h"

#include "config/shared/xml_file.h"
#include "config/shared/xml_values.h"

#include <cstdlib>
#include <cstring>
#include <tinyxml.h>

namespace
{

const char* const kVoNames[] = {"VO_A", "VO_B", "VO_X", "VO_Y", "VO_Talk"};
const char* const kPauseNames[] = {"PAUSE_A", "PAUSE_B", "PAUSE_X", "PAUSE_Y", "PAUSE_LB", "PAUSE_RB", "PAUSE_BACK"};
const char* const kKigouNames[] = {"A_KIGOU",    "B_KIGOU",     "X_KIGOU",     "Y_KIGOU",    "DPAD_KIGOU",
                                   "LEFT_KIGOU", "RIGHT_KIGOU", "START_KIGOU", "BACK_KIGOU", "LT_KIGOU",
                                   "RT_KIGOU",   "LB_KIGOU",    "RB_KIGOU"};
const char* const kMainNames[] = {
    "BBUTTON_D", "BBUTTON_U",  "SBUTTON_D",    "SBUTTON_U",    "A_SMAIN",         "B_SMAIN",      "X_SMAIN",
    "Y_SMAIN",   "GLOWBUTTON", "A_LMAIN",      "B_LMAIN",      "X_LMAIN",         "Y_LMAIN",      "RB_UMAIN",
    "RB_DMAIN",  "LB_UMAIN",   "LB_DMAIN",     "RT_UMAIN",     "RT_DMAIN",        "LT_UMAIN",     "LT_DMAIN",
    "LB_GLOW",   "LT_GLOW",    "THUMB_MAIN_L", "THUMB_MAIN_R", "THUMB_MAIN_HALO", "DPAD_BUTTONS", "MOUSE_MAIN_HALO"};
const char* const kLookbutNames[] = {"Y_LOOKBUT"};
const char* const kLstickNames[] = {"DIR_LSTICK"};
const char* const kE3climbNames[] = {"E3_UP"};
const char* const kQuickchatNames[] = {"A_QUICKCHAT", "B_QUICKCHAT", "X_QUICKCHAT", "Y_QUICKCHAT"};
const char* const kNetpointNames[] = {"B_NETPOINT", "HALO_NETPOINT", "B_JMPMETER"};
const char* const kNetkansenNames[] = {"Y_KANSEN", "LB_KANSEN", "RB_KANSEN"};
const char* const kMnustartNames[] = {"MNUSTART_A"};
const char* const kNetvoteNames[] = {"NETVOTE_LB", "NETVOTE_RB"};

const IconGroupInfo kGroups[] = {
    {"VO_Commands", kVoNames, 5},
    {"PAUSE_Commands", kPauseNames, 7},
    {"KIGOU_Commands", kKigouNames, 13},
    {"MAIN_Commands", kMainNames, 28},
    {"LOOKBUT_Commands", kLookbutNames, 1},
    {"LSTICK_Commands", kLstickNames, 1},
    {"E3CLIMB_Commands", kE3climbNames, 1},
    {"QUICKCHAT_Commands", kQuickchatNames, 4},
    {"NETPOINT_Commands", kNetpointNames, 3},
    {"NETKANSEN_Commands", kNetkansenNames, 3},
    {"MNUSTART_Commands", kMnustartNames, 1},
    {"NETVOTE_Commands", kNetvoteNames, 2},
};
static_assert(sizeof kGroups / sizeof kGroups[0] == static_cast<std::size_t>(IconGroup::Count));
static_assert(5 + 7 + 13 + 28 + 1 + 1 + 1 + 4 + 3 + 3 + 1 + 2 == kIconCount);

struct Slots
{
    std::uint32_t* sizes;
    std::uint8_t** images;
};

Slots GroupSlots(IconConfig& r, IconGroup group)
{
    switch (group)
    {
    case IconGroup::Vo:
        return {r.voSizes, r.voImages};
    case IconGroup::Pause:
        return {r.pauseSizes, r.pauseImages};
    case IconGroup::Kigou:
        return {r.kigouSizes, r.kigouImages};
    case IconGroup::Main:
        return {r.mainSizes, r.mainImages};
    case IconGroup::Lookbut:
        return {&r.lookbutSize, &r.lookbutImage};
    case IconGroup::Lstick:
        return {&r.lstickSize, &r.lstickImage};
    case IconGroup::E3climb:
        return {&r.e3climbSize, &r.e3climbImage};
    case IconGroup::Quickchat:
        return {r.quickchatSizes, r.quickchatImages};
    case IconGroup::Netpoint:
        return {r.netpointSizes, r.netpointImages};
    case IconGroup::Netkansen:
        return {r.netkansenSizes, r.netkansenImages};
    case IconGroup::Mnustart:
        return {&r.mnustartSize, &r.mnustartImage};
    case IconGroup::Netvote:
        return {r.netvoteSizes, r.netvoteImages};
    case IconGroup::Count:
        break;
    }
    return {nullptr, nullptr};
}

void* DefaultAllocate(std::size_t size)
{
    return std::malloc(size);
}

void DefaultRelease(void* block)
{
    std::free(block);
}

IconConfigAllocator g_allocator{&DefaultAllocate, &DefaultRelease};

} // namespace

void IconConfig_SetAllocator(const IconConfigAllocator& allocator)
{
    if (allocator.allocate != nullptr && allocator.release != nullptr)
        g_allocator = allocator;
}

void* IconConfig_Allocate(std::size_t size)
{
    return g_allocator.allocate(size);
}

void IconConfig_Release(void* block)
{
    if (block != nullptr)
        g_allocator.release(block);
}

IconConfigResult* IconConfig_NewResult()
{
    auto* result = static_cast<IconConfigResult*>(IconConfig_Allocate(sizeof(IconConfigResult)));
    if (result != nullptr)
    {
        result->complete = 0;
        result->iconSet = 1;
    }
    return result;
}

const IconGroupInfo& IconConfig_GroupInfo(IconGroup group)
{
    return kGroups[static_cast<int>(group)];
}

void IconConfig_Clear(IconConfig* record)
{
    if (record == nullptr)
        return;
    for (int g = 0; g < static_cast<int>(IconGroup::Count); ++g)
    {
        Slots slots = GroupSlots(*record, static_cast<IconGroup>(g));
        for (int i = 0; i < kGroups[g].count; ++i)
        {
            slots.sizes[i] = 0;
            slots.images[i] = nullptr;
        }
    }
}

bool IconCfg_UnpackText(const char* text, std::size_t length, std::uint8_t* out, std::size_t size)
{
    if (size == 0)
        return true;
    if (text == nullptr || out == nullptr)
        return false;
    // Six bits a character: the bytes need ceil(8 * size / 6) characters.
    if (length < (size * 8 + 5) / 6)
        return false;
    const auto* chars = reinterpret_cast<const unsigned char*>(text);
    // Whole groups: four characters give three bytes and leave no bits over.
    std::size_t groups = size / 3;
    for (std::size_t g = 0; g < groups; ++g, chars += 4, out += 3)
    {
        std::uint32_t c0 = chars[0] - 63u, c1 = chars[1] - 63u, c2 = chars[2] - 63u, c3 = chars[3] - 63u;
        if ((c0 | c1 | c2 | c3) > 63u)
            return false; // below '?' wraps to a large value, above '~' exceeds 63
        std::uint32_t v = c0 | c1 << 6 | c2 << 12 | c3 << 18;
        out[0] = static_cast<std::uint8_t>(v);
        out[1] = static_cast<std::uint8_t>(v >> 8);
        out[2] = static_cast<std::uint8_t>(v >> 16);
    }
    // The last one or two bytes, six bits at a time, lowest first.
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t left = size - groups * 3; left > 0; ++chars)
    {
        std::uint32_t c = *chars - 63u;
        if (c > 63u)
            return false;
        accumulator |= c << bits;
        bits += 6;
        if (bits >= 8)
        {
            *out++ = static_cast<std::uint8_t>(accumulator);
            accumulator >>= 8;
            bits -= 8;
            --left;
        }
    }
    return true;
}

std::uint8_t* IconCfg_DecodeBinary(const TiXmlElement* element, std::uint32_t* size)
{
    std::uint32_t ignored = 0;
    std::uint32_t* outSize = size != nullptr ? size : &ignored;
    *outSize = 0;
    std::int32_t n = 0;
    if (!XmlValues_ReadInt(element, "BinSize", &n) || n <= 0)
        return nullptr;
    const char* text = element->GetText();
    if (text == nullptr)
        return nullptr;
    std::size_t length = std::strlen(text);
    // The length check comes before the allocation, so a huge "BinSize" cannot ask for more memory
    // than the text could fill.
    if (length < (static_cast<std::size_t>(n) * 8 + 5) / 6)
        return nullptr;
    auto* image = static_cast<std::uint8_t*>(IconConfig_Allocate(static_cast<std::size_t>(n)));
    if (image == nullptr)
        return nullptr;
    if (!IconCfg_UnpackText(text, length, image, static_cast<std::size_t>(n)))
    {
        IconConfig_Release(image);
        return nullptr;
    }
    *outSize = static_cast<std::uint32_t>(n);
    return image;
}

void IconConfig_ReadDocument(const TiXmlDocument& document, IconConfigResult* result, IconConfig* record)
{
    if (result == nullptr || record == nullptr)
        return;
    if (const TiXmlElement* info = document.FirstChildElement("icon_info"))
        XmlValues_ReadInt(info, "icons", &result->iconSet);
    int count = 0;
    for (int g = 0; g < static_cast<int>(IconGroup::Count); ++g)
    {
        const TiXmlElement* groupElement = document.FirstChildElement(kGroups[g].element);
        if (groupElement == nullptr)
            continue;
        Slots slots = GroupSlots(*record, static_cast<IconGroup>(g));
        for (int i = 0; i < kGroups[g].count; ++i)
        {
            const TiXmlElement* picture = groupElement->FirstChildElement(kGroups[g].names[i]);
            if (picture == nullptr)
                continue;
            IconConfig_Release(slots.images[i]); // a document read twice replaces, never leaks
            slots.images[i] = IconCfg_DecodeBinary(picture, &slots.sizes[i]);
            if (slots.images[i] != nullptr && slots.sizes[i] != 0)
                ++count;
        }
    }
    result->complete = count == kIconCount ? 1 : 0;
}

IconConfigResult* IconConfig_Load(IconConfigResult* result, IconConfig* record)
{
    if (result == nullptr)
        return result;
    result->complete = 0;
    result->iconSet = 1;
    if (record == nullptr)
        return result;
    TiXmlDocument document;
    if (XmlFile_Load(kIconConfigPath, &document) != XmlFileStatus::Loaded)
        return result;
    IconConfig_ReadDocument(document, result, record);
    return result;
}

const std::uint8_t* IconConfig_GetImage(IconGroup group, int index, const IconConfig* record, std::uint32_t* size)
{
    if (size != nullptr)
        *size = 0;
    if (record == nullptr || group < IconGroup::Vo || group >= IconGroup::Count || index < 0 ||
        index >= kGroups[static_cast<int>(group)].count)
        return nullptr;
    Slots slots = GroupSlots(const_cast<IconConfig&>(*record), group);
    if (size != nullptr)
        *size = slots.sizes[index];
    return slots.images[index];
}

const std::uint8_t* IconConfig_GetVoImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Vo, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetPauseImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Pause, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetKigouImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Kigou, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetLookbutImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Lookbut, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetMainImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Main, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetLstickImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Lstick, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetQuickchatImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Quickchat, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetNetpointImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Netpoint, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetNetkansenImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Netkansen, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetMnustartImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Mnustart, index, record, nullptr);
}
const std::uint8_t* IconConfig_GetNetvoteImage(int index, const IconConfig* record)
{
    return IconConfig_GetImage(IconGroup::Netvote, index, record, nullptr);
}

std::int32_t IconConfig_GetIconSet(const IconConfig* record)
{
    return record != nullptr && record->result != nullptr ? record->result->iconSet : 1;
}

void IconConfig_FreeImages(IconConfig* record)
{
    if (record == nullptr)
        return;
    for (int g = 0; g < static_cast<int>(IconGroup::Count); ++g)
    {
        Slots slots = GroupSlots(*record, static_cast<IconGroup>(g));
        for (int i = 0; i < kGroups[g].count; ++i)
        {
            IconConfig_Release(slots.images[i]);
            slots.images[i] = nullptr;
            slots.sizes[i] = 0;
        }
    }
}

void IconConfig_FreeResult(IconConfig* record)
{
    if (record == nullptr)
        return;
    IconConfig_Release(record->result);
    record->result = nullptr;
}
