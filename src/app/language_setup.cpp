#include "app/language_setup.h"

#include "game/game_options.h"
#include "game/launcher_config.h"
#include "game/locale_state.h"
#include "host/online/online.h"
#include "platform/file_api.h"
#include "platform/format.h"
#include "platform/ini_document.h"
#include "platform/input/button_map.h"
#include "platform/input/input_devices.h"

#include <cstring>

namespace
{

constexpr char kProfilePath[] = "profile.ini";
// The region code is worked out from a code fixed in the program, which names no country of the
// list: every build is region 3, whatever the user's connection says.
constexpr char kFixedRegionCountry[] = "--";
constexpr std::uint8_t kRegionOther = 3;

constexpr std::int32_t kDecideButtonIndex = 0;
constexpr std::int32_t kCancelButtonIndex = 1;

constexpr const char* kVoiceSuffixes[] = {"JP", "EN", "GE", "FR", "SP", "IT"};
constexpr int kEnglish = 1;
constexpr int kJapanese = 0;

constexpr const char* kEuropeanCountries[] = {"AT", "BE", "BG", "CY", "CZ", "DK", "EE", "FI", "FR",
                                              "DE", "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT",
                                              "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB"};

constexpr std::uint16_t kRecognitionTableA[kRecognitionLanguageCount] = {61, 45, 39, 35, 61, 50, 61};
constexpr std::int16_t kRecognitionTableB[kRecognitionLanguageCount] = {68, 44, 43, 33, 70, 30, 67};

std::uint8_t ClampByte(unsigned value, unsigned low, unsigned high)
{
    return static_cast<std::uint8_t>(value < low ? low : (value > high ? high : value));
}

// The voice language stays when its stream archive is installed: looked up in the mounted archives
// first, then as a loose file.
bool VoiceArchiveInstalled(int textLanguage)
{
    char path[64];
    Str_Format(path, "sound/stream_%s.cpk", Language_VoiceSuffix(textLanguage));
    return File_Exists(path) != 0;
}

} // namespace

std::uint8_t Region_FromCountry(const char* country)
{
    if (country == nullptr)
    {
        return kRegionOther;
    }
    if (std::strcmp(country, "JP") == 0)
    {
        return 0;
    }
    if (std::strcmp(country, "US") == 0)
    {
        return 1;
    }
    for (const char* european : kEuropeanCountries)
    {
        if (std::strcmp(country, european) == 0)
        {
            return 2;
        }
    }
    return kRegionOther;
}

const char* Language_VoiceSuffix(int textLanguage)
{
    return textLanguage >= 0 && textLanguage < 6 ? kVoiceSuffixes[textLanguage] : kVoiceSuffixes[kEnglish];
}

std::uint8_t Profile_ReadDaoInput(const char* path)
{
    IniDocument* document = Ini_Load(path);
    if (document == nullptr)
    {
        return 0;
    }
    const int value = Ini_GetDaoInput(document);
    Ini_Close(document);
    IniDocument_Free(document);
    return value <= 0 ? 0 : 1;
}

void Options_SetDefaults()
{
    GameOptions& options = GameOptions_Get();
    options.invertX = 0;
    options.invertY = 0;
    options.vibrationOff = 0;
    options.settings8 = 1;
    options.cameraSensitivity = ClampByte(4, 0, 8);
    options.controlLayout = 0;
    options.displayAdjustA = ClampByte(4, 0, 8);
    options.displayAdjustB = ClampByte(4, 0, 8);
    options.displayScalePercent = ClampByte(100, 75, 125);
    options.settings14 = 0;
    options.padInUse = 1;
    options.settings16 = 0;
    options.settings18 = ClampByte(9, 0, 18);
    options.settings19 = 0;
    for (int i = 0; i < kRecognitionLanguageCount; ++i)
    {
        const unsigned a = kRecognitionTableA[i];
        options.recognitionTableA[i] = static_cast<std::uint16_t>(a < 5 ? 5 : (a > 1000 ? 1000 : a));
        const int b = kRecognitionTableB[i];
        options.recognitionTableB[i] = static_cast<std::uint16_t>(b < 0 ? 0 : (b > 200 ? 200 : b));
    }
}

std::uint8_t App_SetupLanguage()
{
    const LocaleState* locale = LocaleState_Get();
    const std::int32_t lcid = locale != nullptr ? locale->lcid : 1033;

    // The connection's country is asked for, as the online service expects, but the region comes
    // from the fixed code.
    if (OnlineUtils* utils = SteamUtils())
    {
        (void)utils->GetIPCountry();
    }
    const std::uint8_t region = Region_FromCountry(kFixedRegionCountry);
    const int text = Language_TextIndex(lcid);
    const int recognition = Language_VoiceTuningIndex(text, region);

    Input_SetDecideCancel(kCancelButtonIndex, kDecideButtonIndex);
    ButtonMap_SetShoulderTable(kShoulderSwapTable);

    std::int32_t englishVoices = 0;
    if (LauncherConfig* config = LauncherConfig_Get())
    {
        englishVoices = config->config.voice_language;
    }
    bool archive = true;
    if (englishVoices == 0 && text != kJapanese && text != kEnglish)
    {
        archive = VoiceArchiveInstalled(text);
    }
    const int voice = Language_VoiceIndex(text, englishVoices, archive);

    GameOptions& options = GameOptions_Get();
    options.regionCode = region;
    options.textLanguage = static_cast<std::uint8_t>(text);
    options.voiceLanguage = static_cast<std::uint8_t>(voice);
    options.languageReady = 1;
    options.recognitionLanguage = static_cast<std::uint8_t>(recognition);

    const std::uint8_t dao = Profile_ReadDaoInput(kProfilePath);
    Options_SetDefaults();
    options.daoInput = dao;
    return dao;
}
