#include "config/icon_writer.h"

#include "config/dds_argb.h"
#include "config/icon_art.h"
#include "config/launcher_api.h"
#include "config/library.h"
#include "config/shared/icon_config.h"
#include "config/xml_writer.h"

#include <cstring>
#include <tinyxml.h>

namespace
{

struct KeyCapSlot
{
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t spare = 0;
    std::int32_t slot = 0;
    std::vector<std::uint8_t> image; // the library's copy of the launcher's pixels
    std::int32_t size = 0;
    std::int32_t keyCode = 0;
};

std::vector<KeyCapSlot>* g_keyCaps = nullptr; // built on first use, freed at unload

std::vector<KeyCapSlot>& TheKeyCaps()
{
    if (g_keyCaps == nullptr)
        g_keyCaps = new std::vector<KeyCapSlot>(kKeyCapSlots);
    return *g_keyCaps;
}

struct IconRecipe
{
    const char* name;
    IconTemplate art;
    GlyphOp op;
    std::int8_t slots[4]; // placed in this order; -1 ends the list
};

struct GroupRecipe
{
    const char* element;
    std::vector<IconRecipe> icons;
};

const std::vector<GroupRecipe>& Recipes()
{
    using T = IconTemplate;
    using O = GlyphOp;
    static const std::vector<GroupRecipe> recipes{
        {"VO_Commands",
         {{"VO_A", T::FaceButton, O::Blend, {0, -1, -1, -1}},
          {"VO_B", T::FaceButton, O::Blend, {1, -1, -1, -1}},
          {"VO_X", T::FaceButton, O::Blend, {2, -1, -1, -1}},
          {"VO_Y", T::FaceButton, O::Blend, {3, -1, -1, -1}},
          {"VO_Talk", T::VoTalk, O::CutOut, {4, -1, -1, -1}}}},
        {"E3CLIMB_Commands", {{"E3_UP", T::ClimbUp, O::Blend, {41, -1, -1, -1}}}},
        {"PAUSE_Commands",
         {{"PAUSE_A", T::PauseButton, O::Blend, {5, -1, -1, -1}},
          {"PAUSE_B", T::PauseButton, O::Blend, {6, -1, -1, -1}},
          {"PAUSE_X", T::PauseButton, O::Blend, {7, -1, -1, -1}},
          {"PAUSE_Y", T::PauseButton, O::Blend, {8, -1, -1, -1}},
          {"PAUSE_LB", T::PauseShoulder, O::Blend, {9, -1, -1, -1}},
          {"PAUSE_RB", T::PauseShoulder, O::Blend, {10, -1, -1, -1}},
          {"PAUSE_BACK", T::PauseButton, O::Blend, {11, -1, -1, -1}}}},
        {"MAIN_Commands",
         {{"BBUTTON_D", T::BigButtonDown, O::Blend, {-1, -1, -1, -1}},
          {"BBUTTON_U", T::BigButtonUp, O::Blend, {-1, -1, -1, -1}},
          {"SBUTTON_D", T::SmallButtonDown, O::Blend, {-1, -1, -1, -1}},
          {"SBUTTON_U", T::SmallButtonUp, O::Blend, {-1, -1, -1, -1}},
          {"GLOWBUTTON", T::GlowButton, O::Blend, {-1, -1, -1, -1}},
          {"LB_GLOW", T::ShoulderGlow, O::Blend, {-1, -1, -1, -1}},
          {"LT_GLOW", T::TriggerGlow, O::Blend, {-1, -1, -1, -1}},
          {"THUMB_MAIN_HALO", T::ThumbHalo, O::Blend, {-1, -1, -1, -1}},
          {"MOUSE_MAIN_HALO", T::MouseHalo, O::Blend, {-1, -1, -1, -1}},
          {"A_SMAIN", T::SmallMainButton, O::Copy, {13, -1, -1, -1}},
          {"B_SMAIN", T::SmallMainButton, O::Copy, {14, -1, -1, -1}},
          {"X_SMAIN", T::SmallMainButton, O::Copy, {15, -1, -1, -1}},
          {"Y_SMAIN", T::SmallMainButton, O::Copy, {16, -1, -1, -1}},
          {"A_LMAIN", T::LargeMainButton, O::Copy, {17, -1, -1, -1}},
          {"B_LMAIN", T::LargeMainButton, O::Copy, {18, -1, -1, -1}},
          {"X_LMAIN", T::LargeMainButton, O::Copy, {19, -1, -1, -1}},
          {"Y_LMAIN", T::LargeMainButton, O::Copy, {20, -1, -1, -1}},
          {"LB_DMAIN", T::ShoulderDown, O::Blend, {23, -1, -1, -1}},
          {"LB_UMAIN", T::ShoulderUp, O::Blend, {21, -1, -1, -1}},
          {"RB_DMAIN", T::ShoulderDown, O::Blend, {24, -1, -1, -1}},
          {"RB_UMAIN", T::ShoulderUp, O::Blend, {22, -1, -1, -1}},
          {"LT_DMAIN", T::TriggerDown, O::Blend, {27, -1, -1, -1}},
          {"LT_UMAIN", T::TriggerUp, O::Blend, {25, -1, -1, -1}},
          {"RT_DMAIN", T::TriggerDown, O::Blend, {28, -1, -1, -1}},
          {"RT_UMAIN", T::TriggerUp, O::Blend, {26, -1, -1, -1}},
          {"THUMB_MAIN_L", T::StickPad, O::Blend, {29, 30, 31, 32}},
          {"THUMB_MAIN_R", T::ThumbRight, O::Blend, {-1, -1, -1, -1}},
          {"DPAD_BUTTONS", T::StickPad, O::Blend, {37, 38, 39, 40}}}},
        {"KIGOU_Commands",
         {{"A_KIGOU", T::KigouSquare, O::Blend, {53, -1, -1, -1}},
          {"B_KIGOU", T::KigouSquare, O::Blend, {54, -1, -1, -1}},
          {"X_KIGOU", T::KigouSquare, O::Blend, {55, -1, -1, -1}},
          {"Y_KIGOU", T::KigouSquare, O::Blend, {56, -1, -1, -1}},
          {"DPAD_KIGOU", T::KigouSquare, O::Blend, {57, -1, -1, -1}},
          {"LEFT_KIGOU", T::KigouWide, O::Blend, {58, -1, -1, -1}},
          {"RIGHT_KIGOU", T::KigouWide, O::Blend, {59, -1, -1, -1}},
          {"START_KIGOU", T::KigouWide, O::Blend, {60, -1, -1, -1}},
          {"BACK_KIGOU", T::KigouWide, O::Blend, {61, -1, -1, -1}},
          {"LT_KIGOU", T::KigouWide, O::Blend, {62, -1, -1, -1}},
          {"RT_KIGOU", T::KigouWide, O::Blend, {63, -1, -1, -1}},
          {"LB_KIGOU", T::KigouWide, O::Blend, {64, -1, -1, -1}},
          {"RB_KIGOU", T::KigouWide, O::Blend, {65, -1, -1, -1}}}},
        {"LOOKBUT_Commands", {{"Y_LOOKBUT", T::LookButton, O::Blend, {12, -1, -1, -1}}}},
        {"LSTICK_Commands", {{"DIR_LSTICK", T::DirStick, O::Blend, {43, 42, -1, -1}}}},
        {"QUICKCHAT_Commands",
         {{"A_QUICKCHAT", T::QuickChat, O::CopyAlpha, {44, -1, -1, -1}},
          {"B_QUICKCHAT", T::QuickChat, O::CopyAlpha, {45, -1, -1, -1}},
          {"X_QUICKCHAT", T::QuickChat, O::CopyAlpha, {46, -1, -1, -1}},
          {"Y_QUICKCHAT", T::QuickChat, O::CopyAlpha, {47, -1, -1, -1}}}},
        {"NETPOINT_Commands",
         {{"B_NETPOINT", T::NetPoint, O::Blend, {48, -1, -1, -1}},
          {"HALO_NETPOINT", T::NetPointHalo, O::Blend, {-1, -1, -1, -1}},
          {"B_JMPMETER", T::FaceButton, O::Blend, {49, -1, -1, -1}}}},
        {"NETKANSEN_Commands",
         {{"Y_KANSEN", T::PauseButton, O::Blend, {50, -1, -1, -1}},
          {"LB_KANSEN", T::PauseShoulder, O::Blend, {51, -1, -1, -1}},
          {"RB_KANSEN", T::PauseShoulder, O::Blend, {52, -1, -1, -1}}}},
        {"MNUSTART_Commands", {{"MNUSTART_A", T::SmallButtonDown, O::Blend, {66, -1, -1, -1}}}},
        {"NETVOTE_Commands",
         {{"NETVOTE_LB", T::FaceButton, O::Blend, {67, -1, -1, -1}},
          {"NETVOTE_RB", T::FaceButton, O::Blend, {68, -1, -1, -1}}}},
    };
    return recipes;
}

// Replaces the pixels of slots that show a special key at a stock size with the library's own cap.
void KeyCap_ApplyStockImage(KeyCapSlot& slot)
{
    int set = IconArt_StockSetForKey(slot.keyCode);
    if (set < 0 || !IconArt_IsStockSize(slot.width, slot.height))
        return;
    slot.image = IconArt_StockKey(set, slot.width, slot.height);
}

bool CapUsable(const KeyCapSlot& slot)
{
    if (slot.width <= 0 || slot.height <= 0)
        return false;
    // A copy smaller than the cap's pixels is not read from: the cap is skipped.
    return slot.image.size() >= static_cast<std::size_t>(slot.width) * static_cast<std::size_t>(slot.height) * 4;
}

} // namespace

void IconCfg_EncodeGroup(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, char* out)
{
    std::uint32_t v = b0 | static_cast<std::uint32_t>(b1) << 8 | static_cast<std::uint32_t>(b2) << 16;
    out[0] = static_cast<char>((v & 63) + 63);
    out[1] = static_cast<char>((v >> 6 & 63) + 63);
    out[2] = static_cast<char>((v >> 12 & 63) + 63);
    out[3] = static_cast<char>((v >> 18) + 63);
}

std::string IconCfg_PackText(const std::uint8_t* data, std::size_t size)
{
    std::string text((size + 2) / 3 * 4, '?');
    char* out = text.data();
    std::size_t whole = size / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3, out += 4)
        IconCfg_EncodeGroup(data[i], data[i + 1], data[i + 2], out);
    if (std::size_t rest = size - whole)
        IconCfg_EncodeGroup(data[whole], rest > 1 ? data[whole + 1] : 0, 0, out);
    return text;
}

void IconCfg_WriteBinary(TiXmlElement* parent, const char* name, const std::uint8_t* data, std::size_t size)
{
    auto* element = new TiXmlElement(name);
    element->SetAttribute("BinSize", static_cast<int>(size));
    element->LinkEndChild(new TiXmlText(IconCfg_PackText(data, size).c_str()));
    parent->LinkEndChild(element);
}

void Icon_PlaceGlyph(GlyphOp op, std::uint8_t* icon, int iconWidth, int iconHeight, int pitch, const std::uint8_t* cap,
                     int x, int y, int width, int height)
{
    if (icon == nullptr || cap == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        static_cast<long long>(x) + width > iconWidth || static_cast<long long>(y) + height > iconHeight)
        return;
    for (int j = 0; j < height; ++j)
    {
        std::uint8_t* dst = icon + static_cast<std::ptrdiff_t>(y + j) * pitch + static_cast<std::ptrdiff_t>(x) * 4;
        const std::uint8_t* src = cap + static_cast<std::ptrdiff_t>(j) * width * 4;
        for (int i = 0; i < width; ++i, dst += 4, src += 4)
        {
            unsigned a = src[3];
            switch (op)
            {
            case GlyphOp::Blend:
                for (int c = 0; c < 3; ++c)
                    dst[c] = static_cast<std::uint8_t>((a * src[c] + (255 - a) * dst[c]) / 255);
                break;
            case GlyphOp::CutOut:
                dst[3] = static_cast<std::uint8_t>(((255 - a) * dst[3]) / 255);
                break;
            case GlyphOp::CopyAlpha:
                dst[3] = static_cast<std::uint8_t>(a);
                break;
            case GlyphOp::Copy:
                std::memcpy(dst, src, 4);
                break;
            }
        }
    }
}

std::string IconConfig_BuildText(std::int32_t iconSet)
{
    auto& caps = TheKeyCaps();
    for (auto& slot : caps)
        KeyCap_ApplyStockImage(slot);

    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* info = new TiXmlElement("icon_info");
    info->SetAttribute("icons", iconSet);
    document.LinkEndChild(info);
    for (const auto& group : Recipes())
    {
        auto* groupElement = new TiXmlElement(group.element);
        document.LinkEndChild(groupElement);
        for (const auto& recipe : group.icons)
        {
            std::vector<std::uint8_t> image = IconArt_Template(recipe.art);
            DdsArgbView view;
            if (Dds_ReadArgbHeader(image.data(), image.size(), &view))
                for (std::int8_t s : recipe.slots)
                {
                    if (s < 0)
                        break;
                    const KeyCapSlot& slot = caps[static_cast<std::size_t>(s)];
                    if (CapUsable(slot))
                        Icon_PlaceGlyph(recipe.op, view.pixels, static_cast<int>(view.width),
                                        static_cast<int>(view.height), static_cast<int>(view.pitch), slot.image.data(),
                                        slot.x, slot.y, slot.width, slot.height);
                }
            IconCfg_WriteBinary(groupElement, recipe.name, image.data(), image.size());
        }
    }
    return XmlWriter_Print(document);
}

bool IconConfig_Save(std::int32_t iconSet)
{
    return XmlWriter_WriteFile(kIconConfigPath, IconConfig_BuildText(iconSet));
}

void KeyCapTable_Shutdown()
{
    delete g_keyCaps;
    g_keyCaps = nullptr;
}

void _SetKeyCapData(const void* image, int imageSize, int x, int y, int width, int height, int spare, int slot,
                    int keyCode)
{
    // Slots outside the table are caller errors: nothing is stored.
    if (slot < 0 || slot >= kKeyCapSlots)
        return;
    KeyCapSlot& cap = TheKeyCaps()[static_cast<std::size_t>(slot)];
    cap.x = x;
    cap.y = y;
    cap.width = width;
    cap.height = height;
    cap.spare = spare;
    cap.slot = slot;
    cap.size = imageSize;
    cap.keyCode = keyCode;
    cap.image.clear();
    if (image != nullptr && imageSize > 0)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(image);
        cap.image.assign(bytes, bytes + imageSize);
    }
}

void _SaveKeyCapData()
{
    IconConfig* icons = LibraryIconConfig_Get();
    if (icons != nullptr)
        IconConfig_Save(IconConfig_GetIconSet(icons));
}
