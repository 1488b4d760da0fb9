#include "render/texture_patch.h"

#include "config/shared/icon_config.h"
#include "game/icon_config_game.h"
#include "game/locale_state.h"
#include "render/dds_image.h"

#include <cstring>
#include <strings.h>

namespace
{

enum class OpKind : std::uint8_t
{
    Paste,     // P(icon, x, y)
    Copy,      // C(source x, source y, width, height, destination x, destination y)
    PasteTalk, // P("VO_Talk", x by text language, y)
};

struct PatchOp
{
    OpKind kind;
    const char* icon;
    std::int16_t v[6];
};

enum class Run : std::uint8_t
{
    Always,         // seams only: runs whatever the flag says (the pause screen pastes only when patching)
    Patching,       // only while patching
    PatchingIcons0, // only while patching with the configuration's "icons" value 0
};

struct PatchHandler
{
    const char* name;
    std::uint32_t capacity; // of the handler's decode buffer, header included
    Run run;
    const PatchOp* ops;
    int opCount;
    std::uint8_t* buffer;
};

// One decode buffer per handler, sized for the largest texture of its names (untouched pages cost
// nothing until a patch runs).
alignas(16) std::uint8_t g_bufferThankYou[0x400080];
alignas(16) std::uint8_t g_bufferLoadBack[0x400080];
alignas(16) std::uint8_t g_bufferOptionsMenu[0x40080];
alignas(16) std::uint8_t g_bufferDataTop[0x40080];
alignas(16) std::uint8_t g_bufferPauseTop[0x80080];
alignas(16) std::uint8_t g_bufferDao[0x40080];
alignas(16) std::uint8_t g_bufferNetMapVote[0x100080];
alignas(16) std::uint8_t g_bufferVoiceEdit[0x100080];
alignas(16) std::uint8_t g_bufferStickDown[0x8080];
alignas(16) std::uint8_t g_bufferClimb[0x10080];
alignas(16) std::uint8_t g_bufferButton360b[0x8080];
alignas(16) std::uint8_t g_bufferButton360[0x40080];
alignas(16) std::uint8_t g_bufferTitleMenu04S[0x200080];
alignas(16) std::uint8_t g_bufferTitleMenu04G[0x200080];
alignas(16) std::uint8_t g_bufferTitleMenu04I[0x200080];
alignas(16) std::uint8_t g_bufferTitleMenu04F[0x200080];
alignas(16) std::uint8_t g_bufferTitleMenu04[0x200080];
alignas(16) std::uint8_t g_bufferJumpMeter[0x10080];
alignas(16) std::uint8_t g_bufferNetKansen[0x80080];
alignas(16) std::uint8_t g_bufferNetPoint[0x40080];
alignas(16) std::uint8_t g_bufferQuickChat[0x80080];
alignas(16) std::uint8_t g_bufferProfile[0x100080];
alignas(16) std::uint8_t g_bufferSaveLoad[0x80080];
alignas(16) std::uint8_t g_bufferLookButton[0x8080];
alignas(16) std::uint8_t g_bufferSkillSelect[0x200080];
alignas(16) std::uint8_t g_bufferTitleMenu02[0x400080];
alignas(16) std::uint8_t g_bufferShop[0x200080];
alignas(16) std::uint8_t g_bufferTeamEdit[0x80080];
alignas(16) std::uint8_t g_bufferNetActionBack[0x40080];
alignas(16) std::uint8_t g_bufferNetPlayScore[0x80080];
alignas(16) std::uint8_t g_bufferNetTop[0x40080];

// The tables keep one operation, handler and entry a line.
// clang-format off
constexpr PatchOp kOpsThankYou[] = {
    {OpKind::Copy, nullptr, {144, 736, 1, 1, 143, 735}},
    {OpKind::Copy, nullptr, {144, 736, 1, 288, 143, 736}},
    {OpKind::Copy, nullptr, {144, 736, 128, 1, 144, 735}},
    {OpKind::Copy, nullptr, {288, 736, 1, 1, 287, 735}},
    {OpKind::Copy, nullptr, {288, 736, 1, 144, 287, 736}},
    {OpKind::Copy, nullptr, {288, 736, 128, 1, 288, 735}},
    {OpKind::Copy, nullptr, {288, 880, 1, 1, 287, 879}},
    {OpKind::Copy, nullptr, {288, 880, 1, 144, 287, 880}},
    {OpKind::Copy, nullptr, {288, 880, 128, 1, 288, 879}},
};
constexpr PatchOp kOpsLoadBack[] = {
    {OpKind::Copy, nullptr, {144, 736, 1, 1, 143, 735}},
    {OpKind::Copy, nullptr, {144, 736, 1, 288, 143, 736}},
    {OpKind::Copy, nullptr, {144, 736, 128, 1, 144, 735}},
    {OpKind::Copy, nullptr, {288, 736, 1, 1, 287, 735}},
    {OpKind::Copy, nullptr, {288, 736, 1, 144, 287, 736}},
    {OpKind::Copy, nullptr, {288, 736, 128, 1, 288, 735}},
};
constexpr PatchOp kOpsOptionsMenu[] = {
    {OpKind::Copy, nullptr, {255, 33, 1, 53, 256, 33}},
    {OpKind::Copy, nullptr, {47, 1, 1, 21, 48, 1}},
    {OpKind::Copy, nullptr, {64, 1, 1, 21, 63, 1}},
};
constexpr PatchOp kOpsDataTop[] = {
    {OpKind::Copy, nullptr, {271, 33, 1, 53, 272, 33}},
    {OpKind::Copy, nullptr, {271, 97, 1, 21, 272, 97}},
    {OpKind::Copy, nullptr, {47, 1, 1, 21, 48, 1}},
    {OpKind::Copy, nullptr, {64, 1, 1, 21, 63, 1}},
};
constexpr PatchOp kOpsPauseTop[] = {
    {OpKind::Paste, "PAUSE_A", {327, 70, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_B", {359, 70, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_X", {295, 70, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {11, 33, 1, 181, 10, 33}},
    {OpKind::Copy, nullptr, {287, 33, 1, 181, 288, 33}},
    {OpKind::Copy, nullptr, {47, 1, 1, 21, 48, 1}},
    {OpKind::Copy, nullptr, {64, 1, 1, 21, 63, 1}},
};
constexpr PatchOp kOpsDao[] = {
    {OpKind::Paste, "VO_A", {245, 0, 0, 0, 0, 0}},
    {OpKind::Paste, "VO_B", {269, 0, 0, 0, 0, 0}},
    {OpKind::Paste, "VO_X", {293, 0, 0, 0, 0, 0}},
    {OpKind::Paste, "VO_Y", {317, 0, 0, 0, 0, 0}},
    {OpKind::PasteTalk, "VO_Talk", {0, 71, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsNetMapVote[] = {
    {OpKind::Paste, "NETVOTE_LB", {206, 213, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {236, 252, 7, 23, 199, 213}},
    {OpKind::Copy, nullptr, {236, 252, 6, 23, 228, 213}},
    {OpKind::Copy, nullptr, {236, 252, 34, 1, 199, 236}},
    {OpKind::Paste, "NETVOTE_RB", {253, 213, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {236, 252, 7, 23, 246, 213}},
    {OpKind::Copy, nullptr, {236, 252, 6, 23, 275, 213}},
    {OpKind::Copy, nullptr, {236, 252, 34, 1, 247, 235}},
};
constexpr PatchOp kOpsVoiceEdit[] = {
    {OpKind::Paste, "PAUSE_Y", {371, 145, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsStickDown[] = {
    {OpKind::Paste, "DIR_LSTICK", {50, 2, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsClimb[] = {
    {OpKind::Paste, "A_SMAIN", {87, 5, 0, 0, 0, 0}},
    {OpKind::Paste, "SBUTTON_D", {82, 33, 0, 0, 0, 0}},
    {OpKind::Paste, "GLOWBUTTON", {89, 88, 0, 0, 0, 0}},
    {OpKind::Paste, "THUMB_MAIN_L", {4, 84, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsButton360b[] = {
    {OpKind::Paste, "DPAD_BUTTONS", {12, 8, 0, 0, 0, 0}},
    {OpKind::Paste, "THUMB_MAIN_HALO", {11, 69, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsButton360[] = {
    {OpKind::Paste, "BBUTTON_U", {139, 12, 0, 0, 0, 0}},
    {OpKind::Paste, "BBUTTON_D", {141, 75, 0, 0, 0, 0}},
    {OpKind::Paste, "SBUTTON_U", {210, 17, 0, 0, 0, 0}},
    {OpKind::Paste, "SBUTTON_D", {18, 210, 0, 0, 0, 0}},
    {OpKind::Paste, "A_SMAIN", {135, 134, 0, 0, 0, 0}},
    {OpKind::Paste, "B_SMAIN", {167, 134, 0, 0, 0, 0}},
    {OpKind::Paste, "X_SMAIN", {199, 134, 0, 0, 0, 0}},
    {OpKind::Paste, "Y_SMAIN", {231, 134, 0, 0, 0, 0}},
    {OpKind::Paste, "GLOWBUTTON", {209, 80, 0, 0, 0, 0}},
    {OpKind::Paste, "A_LMAIN", {75, 188, 0, 0, 0, 0}},
    {OpKind::Paste, "B_LMAIN", {91, 138, 0, 0, 0, 0}},
    {OpKind::Paste, "X_LMAIN", {123, 187, 0, 0, 0, 0}},
    {OpKind::Paste, "Y_LMAIN", {43, 140, 0, 0, 0, 0}},
    {OpKind::Paste, "RB_UMAIN", {212, 193, 0, 0, 0, 0}},
    {OpKind::Paste, "RB_DMAIN", {213, 163, 0, 0, 0, 0}},
    {OpKind::Paste, "LB_UMAIN", {164, 193, 0, 0, 0, 0}},
    {OpKind::Paste, "LB_DMAIN", {165, 163, 0, 0, 0, 0}},
    {OpKind::Paste, "RT_UMAIN", {118, 225, 0, 0, 0, 0}},
    {OpKind::Paste, "RT_DMAIN", {216, 227, 0, 0, 0, 0}},
    {OpKind::Paste, "LT_UMAIN", {72, 225, 0, 0, 0, 0}},
    {OpKind::Paste, "LT_DMAIN", {168, 227, 0, 0, 0, 0}},
    {OpKind::Paste, "LB_GLOW", {74, 0, 0, 0, 0, 0}},
    {OpKind::Paste, "LT_GLOW", {78, 33, 0, 0, 0, 0}},
    {OpKind::Paste, "THUMB_MAIN_R", {11, 18, 0, 0, 0, 0}},
    {OpKind::Paste, "THUMB_MAIN_L", {75, 81, 0, 0, 0, 0}},
    {OpKind::Paste, "THUMB_MAIN_HALO", {10, 79, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {54, 88, 2, 15, 52, 88}},
    {OpKind::Copy, nullptr, {201, 228, 1, 15, 200, 228}},
    {OpKind::Copy, nullptr, {156, 73, 9, 1, 156, 74}},
    {OpKind::Copy, nullptr, {156, 73, 9, 1, 156, 11}},
    {OpKind::Copy, nullptr, {61, 171, 44, 42, 10, 79}},
    {OpKind::Copy, nullptr, {25, 96, 26, 13, 24, 111}},
};
constexpr PatchOp kOpsTitleMenu04S[] = {
    {OpKind::Copy, nullptr, {826, 307, 82, 18, 780, 327}},
    {OpKind::Paste, "MNUSTART_A", {780, 320, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {637, 324, 281, 25, 637, 371}},
    {OpKind::Copy, nullptr, {628, 319, 298, 34, 626, 419}},
};
constexpr PatchOp kOpsTitleMenu04G[] = {
    {OpKind::Copy, nullptr, {826, 307, 82, 18, 790, 327}},
    {OpKind::Paste, "MNUSTART_A", {790, 320, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {637, 324, 281, 25, 637, 371}},
    {OpKind::Copy, nullptr, {628, 319, 298, 34, 626, 419}},
};
constexpr PatchOp kOpsTitleMenu04I[] = {
    {OpKind::Copy, nullptr, {826, 307, 82, 18, 778, 327}},
    {OpKind::Paste, "MNUSTART_A", {778, 320, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {637, 324, 281, 25, 637, 371}},
    {OpKind::Copy, nullptr, {628, 319, 298, 34, 626, 419}},
};
constexpr PatchOp kOpsTitleMenu04F[] = {
    {OpKind::Copy, nullptr, {826, 307, 82, 18, 826, 327}},
    {OpKind::Paste, "MNUSTART_A", {826, 320, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {637, 324, 281, 25, 637, 371}},
    {OpKind::Copy, nullptr, {628, 319, 298, 34, 626, 419}},
};
constexpr PatchOp kOpsTitleMenu04[] = {
    {OpKind::Copy, nullptr, {552, 327, 82, 18, 723, 309}},
    {OpKind::Copy, nullptr, {552, 327, 82, 18, 723, 327}},
    {OpKind::Copy, nullptr, {552, 327, 82, 18, 723, 345}},
    {OpKind::Paste, "MNUSTART_A", {752, 320, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {634, 327, 82, 18, 634, 307}},
    {OpKind::Copy, nullptr, {552, 327, 82, 18, 634, 327}},
    {OpKind::Copy, nullptr, {634, 307, 82, 18, 656, 327}},
    {OpKind::Copy, nullptr, {552, 327, 82, 18, 634, 307}},
    {OpKind::Copy, nullptr, {812, 327, 105, 18, 812, 307}},
    {OpKind::Copy, nullptr, {919, 327, 105, 18, 812, 327}},
    {OpKind::Copy, nullptr, {812, 307, 105, 18, 792, 327}},
    {OpKind::Copy, nullptr, {919, 327, 105, 18, 812, 307}},
    {OpKind::Copy, nullptr, {628, 319, 298, 34, 627, 368}},
    {OpKind::Copy, nullptr, {628, 319, 298, 34, 626, 415}},
};
constexpr PatchOp kOpsJumpMeter[] = {
    {OpKind::Paste, "B_JMPMETER", {85, 12, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {83, 18, 1, 10, 84, 18}},
    {OpKind::Copy, nullptr, {90, 6, 13, 3, 90, 9}},
    {OpKind::Copy, nullptr, {89, 36, 14, 2, 89, 34}},
    {OpKind::Copy, nullptr, {108, 17, 1, 12, 107, 17}},
    {OpKind::Copy, nullptr, {76, 66, 9, 55, 86, 68}},
    {OpKind::Copy, nullptr, {76, 66, 9, 55, 95, 68}},
    {OpKind::Copy, nullptr, {76, 66, 9, 55, 104, 68}},
    {OpKind::Copy, nullptr, {76, 66, 9, 55, 113, 68}},
    {OpKind::Copy, nullptr, {82, 82, 37, 43, 3, 83}},
};
constexpr PatchOp kOpsNetKansen[] = {
    {OpKind::Paste, "Y_KANSEN", {3, 234, 0, 0, 0, 0}},
    {OpKind::Paste, "RB_KANSEN", {270, 224, 0, 0, 0, 0}},
    {OpKind::Paste, "LB_KANSEN", {270, 240, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsNetPoint[] = {
    {OpKind::Paste, "B_NETPOINT", {4, 137, 0, 0, 0, 0}},
    {OpKind::Paste, "HALO_NETPOINT", {40, 134, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsQuickChat[] = {
    {OpKind::Paste, "A_QUICKCHAT", {234, 178, 0, 0, 0, 0}},
    {OpKind::Paste, "B_QUICKCHAT", {266, 162, 0, 0, 0, 0}},
    {OpKind::Paste, "X_QUICKCHAT", {204, 162, 0, 0, 0, 0}},
    {OpKind::Paste, "Y_QUICKCHAT", {235, 147, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {266, 163, 1, 10, 265, 163}},
    {OpKind::Copy, nullptr, {234, 187, 1, 3, 233, 187}},
    {OpKind::Copy, nullptr, {234, 187, 1, 3, 246, 187}},
};
constexpr PatchOp kOpsProfile[] = {
    {OpKind::Paste, "PAUSE_Y", {215, 486, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_LB", {324, 400, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_RB", {324, 368, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsSaveLoad[] = {
    {OpKind::Paste, "PAUSE_X", {327, 188, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsLookButton[] = {
    {OpKind::Paste, "Y_LOOKBUT", {0, 0, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_LB", {10, 26, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsSkillSelect[] = {
    {OpKind::Paste, "PAUSE_X", {271, 958, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_Y", {271, 894, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsTitleMenu02[] = {
    {OpKind::Paste, "PAUSE_A", {83, 992, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_B", {83, 960, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsShop[] = {
    {OpKind::Paste, "PAUSE_A", {311, 438, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_B", {311, 406, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsTeamEdit[] = {
    {OpKind::Paste, "PAUSE_A", {327, 70, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_B", {359, 70, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_Y", {295, 70, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsNetActionBack[] = {
    {OpKind::Paste, "PAUSE_A", {43, 364, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_B", {3, 412, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_X", {43, 388, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_Y", {23, 412, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_LB", {6, 456, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_RB", {6, 436, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_BACK", {45, 412, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {43, 412, 1, 20, 44, 412}},
};
constexpr PatchOp kOpsNetPlayScore[] = {
    {OpKind::Paste, "PAUSE_X", {439, 70, 0, 0, 0, 0}},
};
constexpr PatchOp kOpsNetTop[] = {
    {OpKind::Paste, "PAUSE_A", {105, 36, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_B", {125, 36, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_X", {145, 36, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_Y", {165, 36, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_LB", {224, 40, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_RB", {364, 59, 0, 0, 0, 0}},
    {OpKind::Paste, "PAUSE_BACK", {185, 36, 0, 0, 0, 0}},
    {OpKind::Copy, nullptr, {183, 36, 1, 20, 184, 36}},
};

const PatchHandler kHandlers[] = {
    {"ThankYou", 0x400080, Run::Always, kOpsThankYou, static_cast<int>(sizeof(kOpsThankYou) / sizeof(PatchOp)), g_bufferThankYou},
    {"LoadBack", 0x400080, Run::Always, kOpsLoadBack, static_cast<int>(sizeof(kOpsLoadBack) / sizeof(PatchOp)), g_bufferLoadBack},
    {"OptionsMenu", 0x40080, Run::Always, kOpsOptionsMenu, static_cast<int>(sizeof(kOpsOptionsMenu) / sizeof(PatchOp)), g_bufferOptionsMenu},
    {"DataTop", 0x40080, Run::Always, kOpsDataTop, static_cast<int>(sizeof(kOpsDataTop) / sizeof(PatchOp)), g_bufferDataTop},
    {"PauseTop", 0x80080, Run::Always, kOpsPauseTop, static_cast<int>(sizeof(kOpsPauseTop) / sizeof(PatchOp)), g_bufferPauseTop},
    {"Dao", 0x40080, Run::Patching, kOpsDao, static_cast<int>(sizeof(kOpsDao) / sizeof(PatchOp)), g_bufferDao},
    {"NetMapVote", 0x100080, Run::Patching, kOpsNetMapVote, static_cast<int>(sizeof(kOpsNetMapVote) / sizeof(PatchOp)), g_bufferNetMapVote},
    {"VoiceEdit", 0x100080, Run::Patching, kOpsVoiceEdit, static_cast<int>(sizeof(kOpsVoiceEdit) / sizeof(PatchOp)), g_bufferVoiceEdit},
    {"StickDown", 0x8080, Run::Patching, kOpsStickDown, static_cast<int>(sizeof(kOpsStickDown) / sizeof(PatchOp)), g_bufferStickDown},
    {"Climb", 0x10080, Run::Patching, kOpsClimb, static_cast<int>(sizeof(kOpsClimb) / sizeof(PatchOp)), g_bufferClimb},
    {"Button360b", 0x8080, Run::Patching, kOpsButton360b, static_cast<int>(sizeof(kOpsButton360b) / sizeof(PatchOp)), g_bufferButton360b},
    {"Button360", 0x40080, Run::Patching, kOpsButton360, static_cast<int>(sizeof(kOpsButton360) / sizeof(PatchOp)), g_bufferButton360},
    {"TitleMenu04S", 0x200080, Run::PatchingIcons0, kOpsTitleMenu04S, static_cast<int>(sizeof(kOpsTitleMenu04S) / sizeof(PatchOp)), g_bufferTitleMenu04S},
    {"TitleMenu04G", 0x200080, Run::PatchingIcons0, kOpsTitleMenu04G, static_cast<int>(sizeof(kOpsTitleMenu04G) / sizeof(PatchOp)), g_bufferTitleMenu04G},
    {"TitleMenu04I", 0x200080, Run::PatchingIcons0, kOpsTitleMenu04I, static_cast<int>(sizeof(kOpsTitleMenu04I) / sizeof(PatchOp)), g_bufferTitleMenu04I},
    {"TitleMenu04F", 0x200080, Run::PatchingIcons0, kOpsTitleMenu04F, static_cast<int>(sizeof(kOpsTitleMenu04F) / sizeof(PatchOp)), g_bufferTitleMenu04F},
    {"TitleMenu04", 0x200080, Run::PatchingIcons0, kOpsTitleMenu04, static_cast<int>(sizeof(kOpsTitleMenu04) / sizeof(PatchOp)), g_bufferTitleMenu04},
    {"JumpMeter", 0x10080, Run::Patching, kOpsJumpMeter, static_cast<int>(sizeof(kOpsJumpMeter) / sizeof(PatchOp)), g_bufferJumpMeter},
    {"NetKansen", 0x80080, Run::Patching, kOpsNetKansen, static_cast<int>(sizeof(kOpsNetKansen) / sizeof(PatchOp)), g_bufferNetKansen},
    {"NetPoint", 0x40080, Run::Patching, kOpsNetPoint, static_cast<int>(sizeof(kOpsNetPoint) / sizeof(PatchOp)), g_bufferNetPoint},
    {"QuickChat", 0x80080, Run::Patching, kOpsQuickChat, static_cast<int>(sizeof(kOpsQuickChat) / sizeof(PatchOp)), g_bufferQuickChat},
    {"Profile", 0x100080, Run::Patching, kOpsProfile, static_cast<int>(sizeof(kOpsProfile) / sizeof(PatchOp)), g_bufferProfile},
    {"SaveLoad", 0x80080, Run::Patching, kOpsSaveLoad, static_cast<int>(sizeof(kOpsSaveLoad) / sizeof(PatchOp)), g_bufferSaveLoad},
    {"LookButton", 0x8080, Run::Patching, kOpsLookButton, static_cast<int>(sizeof(kOpsLookButton) / sizeof(PatchOp)), g_bufferLookButton},
    {"SkillSelect", 0x200080, Run::Patching, kOpsSkillSelect, static_cast<int>(sizeof(kOpsSkillSelect) / sizeof(PatchOp)), g_bufferSkillSelect},
    {"TitleMenu02", 0x400080, Run::Patching, kOpsTitleMenu02, static_cast<int>(sizeof(kOpsTitleMenu02) / sizeof(PatchOp)), g_bufferTitleMenu02},
    {"Shop", 0x200080, Run::Patching, kOpsShop, static_cast<int>(sizeof(kOpsShop) / sizeof(PatchOp)), g_bufferShop},
    {"TeamEdit", 0x80080, Run::Patching, kOpsTeamEdit, static_cast<int>(sizeof(kOpsTeamEdit) / sizeof(PatchOp)), g_bufferTeamEdit},
    {"NetActionBack", 0x40080, Run::Patching, kOpsNetActionBack, static_cast<int>(sizeof(kOpsNetActionBack) / sizeof(PatchOp)), g_bufferNetActionBack},
    {"NetPlayScore", 0x80080, Run::Patching, kOpsNetPlayScore, static_cast<int>(sizeof(kOpsNetPlayScore) / sizeof(PatchOp)), g_bufferNetPlayScore},
    {"NetTop", 0x40080, Run::Patching, kOpsNetTop, static_cast<int>(sizeof(kOpsNetTop) / sizeof(PatchOp)), g_bufferNetTop},
};

enum HandlerIndex : std::int16_t
{
    kThankYou = 0,
    kLoadBack = 1,
    kOptionsMenu = 2,
    kDataTop = 3,
    kPauseTop = 4,
    kDao = 5,
    kNetMapVote = 6,
    kVoiceEdit = 7,
    kStickDown = 8,
    kClimb = 9,
    kButton360b = 10,
    kButton360 = 11,
    kTitleMenu04S = 12,
    kTitleMenu04G = 13,
    kTitleMenu04I = 14,
    kTitleMenu04F = 15,
    kTitleMenu04 = 16,
    kJumpMeter = 17,
    kNetKansen = 18,
    kNetPoint = 19,
    kQuickChat = 20,
    kProfile = 21,
    kSaveLoad = 22,
    kLookButton = 23,
    kSkillSelect = 24,
    kTitleMenu02 = 25,
    kShop = 26,
    kTeamEdit = 27,
    kNetActionBack = 28,
    kNetPlayScore = 29,
    kNetTop = 30,
    kSymbol = -1,
};

struct PatchEntry
{
    const char* name;
    std::int16_t handler; // index into kHandlers, or kSymbol
    std::int16_t argument;
};

constexpr PatchEntry kEntries[] = {
    {"2d_load_back_01", kLoadBack, 0},
    {"2d_load_back_02", kLoadBack, 0},
    {"2d_load_back_03", kLoadBack, 0},
    {"2d_load_back_04", kLoadBack, 0},
    {"2d_load_back_05", kLoadBack, 0},
    {"2d_load_back_06_a", kLoadBack, 0},
    {"2d_e_thank_you", kThankYou, 0},
    {"2d_e_thank_you_e", kThankYou, 0},
    {"2d_e_thank_you_f", kThankYou, 0},
    {"2d_e_thank_you_i", kThankYou, 0},
    {"2d_e_thank_you_g", kThankYou, 0},
    {"2d_e_thank_you_s", kThankYou, 0},
    {"2d_e_thank_you_j", kThankYou, 0},
    {"2d_data_top", kDataTop, 0},
    {"2d_data_top_e", kDataTop, 0},
    {"2d_data_top_f", kDataTop, 0},
    {"2d_data_top_i", kDataTop, 0},
    {"2d_data_top_g", kDataTop, 0},
    {"2d_data_top_s", kDataTop, 0},
    {"2d_options_menu", kOptionsMenu, 0},
    {"2d_options_menu_e", kOptionsMenu, 0},
    {"2d_options_menu_f", kOptionsMenu, 0},
    {"2d_options_menu_i", kOptionsMenu, 0},
    {"2d_options_menu_g", kOptionsMenu, 0},
    {"2d_options_menu_s", kOptionsMenu, 0},
    {"2d_options_menu_j", kOptionsMenu, 0},
    {"2d_pause_top", kPauseTop, 0},
    {"2d_pause_top_e", kPauseTop, 0},
    {"2d_pause_top_f", kPauseTop, 0},
    {"2d_pause_top_i", kPauseTop, 0},
    {"2d_pause_top_g", kPauseTop, 0},
    {"2d_pause_top_s", kPauseTop, 0},
    {"2d_pause_top_j", kPauseTop, 0},
    {"2d_dao_02", kDao, 0},
    {"kigou_13", kSymbol, 3},
    {"kigou_09", kSymbol, 3},
    {"kigou_14", kSymbol, 1},
    {"kigou_10", kSymbol, 1},
    {"kigou_15", kSymbol, 0},
    {"kigou_11", kSymbol, 0},
    {"kigou_16", kSymbol, 2},
    {"kigou_12", kSymbol, 2},
    {"kigou_26", kSymbol, 4},
    {"kigou_25", kSymbol, 4},
    {"kigou_23", kSymbol, 5},
    {"kigou_19", kSymbol, 5},
    {"kigou_24", kSymbol, 6},
    {"kigou_20", kSymbol, 6},
    {"kigou_29", kSymbol, 7},
    {"kigou_27", kSymbol, 7},
    {"kigou_30", kSymbol, 8},
    {"kigou_28", kSymbol, 8},
    {"kigou_35", kSymbol, 9},
    {"kigou_31", kSymbol, 9},
    {"kigou_36", kSymbol, 10},
    {"kigou_32", kSymbol, 10},
    {"kigou_37", kSymbol, 11},
    {"kigou_33", kSymbol, 11},
    {"kigou_38", kSymbol, 12},
    {"kigou_34", kSymbol, 12},
    {"2d_net_top_02", kNetTop, 0},
    {"2d_net_top_02_e", kNetTop, 0},
    {"2d_net_top_02_f", kNetTop, 0},
    {"2d_net_top_02_i", kNetTop, 0},
    {"2d_net_top_02_g", kNetTop, 0},
    {"2d_net_top_02_s", kNetTop, 0},
    {"2d_net_top_02_j", kNetTop, 0},
    {"2d_net_action_back", kNetActionBack, 0},
    {"2d_title_menu02", kTitleMenu02, 0},
    {"2d_title_menu02_e", kTitleMenu02, 0},
    {"2d_title_menu02_f", kTitleMenu02, 0},
    {"2d_title_menu02_i", kTitleMenu02, 0},
    {"2d_title_menu02_g", kTitleMenu02, 0},
    {"2d_title_menu02_s", kTitleMenu02, 0},
    {"2d_title_menu02_j", kTitleMenu02, 0},
    {"2d_skill_select", kSkillSelect, 0},
    {"2d_skill_select_e", kSkillSelect, 0},
    {"2d_skill_select_f", kSkillSelect, 0},
    {"2d_skill_select_i", kSkillSelect, 0},
    {"2d_skill_select_g", kSkillSelect, 0},
    {"2d_skill_select_s", kSkillSelect, 0},
    {"2d_skill_select_j", kSkillSelect, 0},
    {"2d_look_button", kLookButton, 0},
    {"2d_team_edit_02", kTeamEdit, 0},
    {"2d_team_edit_02_e", kTeamEdit, 0},
    {"2d_team_edit_02_f", kTeamEdit, 0},
    {"2d_team_edit_02_i", kTeamEdit, 0},
    {"2d_team_edit_02_g", kTeamEdit, 0},
    {"2d_team_edit_02_s", kTeamEdit, 0},
    {"2d_shop", kShop, 0},
    {"2d_shop_e", kShop, 0},
    {"2d_shop_f", kShop, 0},
    {"2d_shop_i", kShop, 0},
    {"2d_shop_g", kShop, 0},
    {"2d_shop_s", kShop, 0},
    {"2d_shop_j", kShop, 0},
    {"2d_save_load", kSaveLoad, 0},
    {"2d_save_load_e", kSaveLoad, 0},
    {"2d_save_load_f", kSaveLoad, 0},
    {"2d_save_load_i", kSaveLoad, 0},
    {"2d_save_load_g", kSaveLoad, 0},
    {"2d_save_load_s", kSaveLoad, 0},
    {"2d_save_load_j", kSaveLoad, 0},
    {"2d_profile", kProfile, 0},
    {"2d_profile_e", kProfile, 0},
    {"2d_profile_f", kProfile, 0},
    {"2d_profile_i", kProfile, 0},
    {"2d_profile_g", kProfile, 0},
    {"2d_profile_s", kProfile, 0},
    {"2d_profile_j", kProfile, 0},
    {"2d_voice_edit", kVoiceEdit, 0},
    {"2d_voice_edit_e", kVoiceEdit, 0},
    {"2d_voice_edit_f", kVoiceEdit, 0},
    {"2d_voice_edit_i", kVoiceEdit, 0},
    {"2d_voice_edit_g", kVoiceEdit, 0},
    {"2d_voice_edit_s", kVoiceEdit, 0},
    {"2d_voice_edit_j", kVoiceEdit, 0},
    {"2d_button_360", kButton360, 0},
    {"2d_button_360_2", kButton360b, 0},
    {"2d_net_playscore", kNetPlayScore, 0},
    {"2d_net_playscore_e", kNetPlayScore, 0},
    {"2d_net_playscore_f", kNetPlayScore, 0},
    {"2d_net_playscore_i", kNetPlayScore, 0},
    {"2d_net_playscore_g", kNetPlayScore, 0},
    {"2d_net_playscore_s", kNetPlayScore, 0},
    {"2d_e3_climb", kClimb, 0},
    {"2d_stick_down_2", kStickDown, 0},
    {"2d_net_quick_chat_select", kQuickChat, 0},
    {"2d_net_quick_chat_select_f", kQuickChat, 0},
    {"2d_net_quick_chat_select_i", kQuickChat, 0},
    {"2d_net_quick_chat_select_g", kQuickChat, 0},
    {"2d_net_quick_chat_select_s", kQuickChat, 0},
    {"2d_net_point", kNetPoint, 0},
    {"2d_net_point_e", kNetPoint, 0},
    {"2d_net_point_f", kNetPoint, 0},
    {"2d_net_point_i", kNetPoint, 0},
    {"2d_net_point_g", kNetPoint, 0},
    {"2d_net_point_s", kNetPoint, 0},
    {"2d_jump_meter02", kJumpMeter, 0},
    {"2d_net_kansen", kNetKansen, 0},
    {"2d_title_menu04", kTitleMenu04, 0},
    {"2d_title_menu04_e", kTitleMenu04, 0},
    {"2d_title_menu04_f", kTitleMenu04F, 0},
    {"2d_title_menu04_i", kTitleMenu04I, 0},
    {"2d_title_menu04_g", kTitleMenu04G, 0},
    {"2d_title_menu04_s", kTitleMenu04S, 0},
    {"2d_net_map_vote", kNetMapVote, 0},
};
// clang-format on
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == kTexturePatchEntries, "the patch table has 147 entries");

// The symbol icons' images are 32 x 32 (indexes 0 to 4) or 64 x 32 / 32 x 64 texels with the header.
constexpr std::uint32_t kSymbolSmall = 4224;
constexpr std::uint32_t kSymbolLarge = 8320;

std::int32_t IconSetValue()
{
    IconConfig* icons = IconConfig_Get();
    return icons != nullptr ? IconConfig_GetIconSet(icons) : 1;
}

// The x of the "VO_Talk" paste: the label's length differs per text language.
std::int16_t TalkX()
{
    const LocaleState* locale = LocaleState_Get();
    switch (locale != nullptr ? locale->lcid : 1033)
    {
    case 1031:
        return 11;
    case 1033:
    case 1041:
        return 15;
    case 1036:
    case 1040:
    case 3082:
        return 13;
    default:
        return 9;
    }
}

void Paste(std::uint8_t* image, std::uint32_t size, const char* key, std::int32_t x, std::int32_t y)
{
    std::uint32_t iconSize = 0;
    const std::uint8_t* icon = TexturePatch_Icon(key, &iconSize);
    if (icon != nullptr)
        DdsImage_Paste(image, size, icon, iconSize, x, y);
}

void RunHandler(const PatchHandler& h, std::uint8_t** image, std::uint32_t* size, bool patching)
{
    if (h.run == Run::Patching && !patching)
        return;
    if (h.run == Run::PatchingIcons0 && (!patching || IconSetValue() != 0))
        return;
    if (!DdsImage_DecodeDxt5IfFits(*image, *size, h.buffer, h.capacity))
        return;
    *image = h.buffer;
    *size = h.capacity;
    const bool pastes = h.run != Run::Always || patching;
    for (int i = 0; i < h.opCount; ++i)
    {
        const PatchOp& op = h.ops[i];
        switch (op.kind)
        {
        case OpKind::Paste:
            if (pastes)
                Paste(h.buffer, h.capacity, op.icon, op.v[0], op.v[1]);
            break;
        case OpKind::PasteTalk:
            if (pastes)
                Paste(h.buffer, h.capacity, op.icon, TalkX(), op.v[1]);
            break;
        case OpKind::Copy:
            DdsPatch_CopyRect(h.buffer, h.capacity, op.v[0], op.v[1], op.v[2], op.v[3], op.v[4], op.v[5]);
            break;
        }
    }
}

void RunSymbol(std::int16_t argument, std::uint8_t** image, std::uint32_t* size, bool patching)
{
    if (!patching)
        return;
    IconConfig* icons = IconConfig_Get();
    std::uint32_t iconSize = 0;
    const std::uint8_t* icon =
        icons != nullptr ? IconConfig_GetImage(IconGroup::Kigou, argument, icons, &iconSize) : nullptr;
    // Without a configured icon there is nothing to hand on: the texture keeps its own image.
    if (icon == nullptr)
        return;
    // Never more than the icon holds, whatever the fixed size of its kind says.
    const std::uint32_t fixed = argument <= 4 ? kSymbolSmall : kSymbolLarge;
    *image = const_cast<std::uint8_t*>(icon);
    *size = iconSize < fixed ? iconSize : fixed;
}

} // namespace

bool TexturePatch_PatchingFlag()
{
    return IconSetValue() == 0;
}

const std::uint8_t* TexturePatch_Icon(const char* key, std::uint32_t* size)
{
    IconConfig* icons = IconConfig_Get();
    if (icons == nullptr || key == nullptr)
        return nullptr;
    for (int g = 0; g < static_cast<int>(IconGroup::Count); ++g)
    {
        const IconGroupInfo& info = IconConfig_GroupInfo(static_cast<IconGroup>(g));
        for (int i = 0; i < info.count; ++i)
            if (std::strcmp(info.names[i], key) == 0)
                return IconConfig_GetImage(static_cast<IconGroup>(g), i, icons, size);
    }
    return nullptr;
}

const char* TexturePatch_EntryName(int index)
{
    return index >= 0 && index < kTexturePatchEntries ? kEntries[index].name : nullptr;
}

bool TexturePatch_Apply(std::uint8_t** image, std::uint32_t* size, const char* name, bool patching)
{
    if (image == nullptr || size == nullptr || *image == nullptr || name == nullptr)
        return false;
    for (const PatchEntry& entry : kEntries)
    {
        if (strcasecmp(entry.name, name) != 0)
            continue;
        if (entry.handler == kSymbol)
            RunSymbol(entry.argument, image, size, patching);
        else
            RunHandler(kHandlers[entry.handler], image, size, patching);
        if (*size >= 4)
            std::memcpy(*image, "DDS ", 4);
        return true;
    }
    return false;
}
