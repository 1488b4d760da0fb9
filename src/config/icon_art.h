// The library's own button artwork: the 29 template images the prompt icons are composed on, and
// the stock key caps (twelve special keys in ten sizes each) that replace the launcher's drawing
// of those keys. All of it is painted in code at first use, so the library carries no image files;
// the same build always paints the same pixels.
//
//   const std::vector<std::uint8_t>& vo = IconArt_Template(IconTemplate::FaceButton);  // DDS, 22 x 22
//   int set = IconArt_StockSetForKey(57);                          // Space
//   std::vector<std::uint8_t> cap = IconArt_StockKey(set, 26, 26); // 26 x 26 x 4 bytes, no header
//
// Thread contract: first use builds a cache; call from one thread (the launcher's).
#pragma once

#include <cstdint>
#include <vector>

enum class IconTemplate
{
    FaceButton,      // 22 x 22: "VO_A".."VO_Y", "B_JMPMETER", "NETVOTE_LB", "NETVOTE_RB"
    VoTalk,          // 36 x 18
    ClimbUp,         // 40 x 36: "E3_UP"
    PauseButton,     // 18 x 20: "PAUSE_A".."PAUSE_Y", "PAUSE_BACK", "Y_KANSEN"
    PauseShoulder,   // 24 x 16: "PAUSE_LB", "PAUSE_RB", "LB_KANSEN", "RB_KANSEN"
    BigButtonDown,   // 40 x 45
    BigButtonUp,     // 43 x 49
    SmallButtonDown, // 28 x 30: "SBUTTON_D", "MNUSTART_A"
    SmallButtonUp,   // 28 x 31
    GlowButton,      // 31 x 33
    ShoulderGlow,    // 43 x 31: "LB_GLOW"
    TriggerGlow,     // 37 x 31: "LT_GLOW"
    ThumbHalo,       // 44 x 42
    MouseHalo,       // 42 x 38
    SmallMainButton, // 18 x 20: "A_SMAIN".."Y_SMAIN"
    LargeMainButton, // 26 x 26: "A_LMAIN".."Y_LMAIN"
    ShoulderDown,    // 37 x 26: "LB_DMAIN", "RB_DMAIN"
    ShoulderUp,      // 39 x 29: "LB_UMAIN", "RB_UMAIN"
    TriggerDown,     // 32 x 27: "LT_DMAIN", "RT_DMAIN"
    TriggerUp,       // 35 x 30: "LT_UMAIN", "RT_UMAIN"
    StickPad,        // 42 x 38: "THUMB_MAIN_L", "DPAD_BUTTONS"
    ThumbRight,      // 42 x 38: "THUMB_MAIN_R"
    KigouSquare,     // 32 x 32
    KigouWide,       // 64 x 32
    LookButton,      // 40 x 22: "Y_LOOKBUT"
    DirStick,        // 40 x 36: "DIR_LSTICK"
    QuickChat,       // 12 x 12
    NetPoint,        // 25 x 47: "B_NETPOINT"
    NetPointHalo,    // 32 x 54: "HALO_NETPOINT"
    Count
};

// The template as a DDS image (header and pixels); built once.
const std::vector<std::uint8_t>& IconArt_Template(IconTemplate which);

// The stock key-cap set of a DirectInput key code (Escape 1, Backspace 14, Tab 15, Enter 28,
// Ctrl 29 and 157, Shift 42 and 54, Alt 56 and 184, Space 57, Up 200, Left 203, Right 205,
// Down 208), or -1.
int IconArt_StockSetForKey(std::int32_t keyCode);
// Whether width x height is one of the ten stock sizes.
bool IconArt_IsStockSize(std::int32_t width, std::int32_t height);
// The stock image of a set in a stock size: width x height pixels of 4 bytes (blue, green, red,
// alpha), rows from the top. Empty for a set or size that does not exist.
std::vector<std::uint8_t> IconArt_StockKey(int set, std::int32_t width, std::int32_t height);
