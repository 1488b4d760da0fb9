#include "game/locale_state.h"

#include "core/diagnostics.h"
#include "game/string_resources.h"
#include "host/debug/debug_output.h"
#include "host/registry/registry.h"
#include "host/registry/resources.h"
#include "host/window/window.h"

#include <cstring>

namespace
{

constexpr std::uint32_t kLocaleBufferBytes = 2048;

// Decimal value of a wide text: leading blanks and a sign allowed, stops at the first non-digit,
// 0 without digits. Reads at most `units` units.
std::int32_t WideToInt(const char16_t* text, std::size_t units)
{
    std::size_t i = 0;
    while (i < units && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < units && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < units && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < 1LL << 32)
            value = value * 10 + (text[i] - u'0');
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : value));
}

// The debugger line above names nothing; the log says which value of which file was looked for.
void LocaleStateLogMissing(const char* why)
{
    Diag_Print("locale: no value \"locale\" in HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvo\\Halvane of the registry file "
               "\"%s\" (%s); the game runs in English\n",
               HostRegistry_FilePath().c_str(), why);
}

} // namespace

bool Registry_ReadLocale(LocaleState* state)
{
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", 0, KEY_READ, &key) != ERROR_SUCCESS)
    {
        OutputDebugStringW(u"Failed to Get RegistryData\n");
        LocaleStateLogMissing("the key is missing");
        return false;
    }
    // The value is read into a cleared buffer; the conversion never reads past it even when the
    // stored text fills it without a terminator.
    char16_t buffer[kLocaleBufferBytes / 2];
    std::memset(buffer, 0, sizeof buffer);
    std::uint32_t size = kLocaleBufferBytes;
    std::uint32_t type = 0;
    if (RegQueryValueExW(key, u"locale", nullptr, &type, reinterpret_cast<std::uint8_t*>(buffer), &size) !=
        ERROR_SUCCESS)
    {
        OutputDebugStringW(u"Failed to Get RegistryData\n");
        LocaleStateLogMissing("the value is missing or longer than 2048 bytes");
        RegCloseKey(key);
        return false;
    }
    std::int32_t lcid = WideToInt(buffer, sizeof buffer / sizeof buffer[0]);
    if (state != nullptr && (lcid == 1031 || lcid == 1033 || lcid == 1036 || lcid == 1040 || lcid == 3082))
        state->lcid = lcid;
    RegCloseKey(key);
    return true;
}

LocaleState* LocaleState_Get()
{
    static LocaleState* state = []
    {
        auto* s = new LocaleState{0, 1033};
        s->registryRead = Registry_ReadLocale(s) ? 1 : 0;
        return s;
    }();
    return state;
}

std::u16string Resource_LoadString(int id)
{
    return Resource_LoadStringFor(id, LocaleState_Get()->lcid);
}

std::u16string Resource_LoadStringFor(int id, std::int32_t lcid)
{
    if (id < 0)
        return {};
    StringResources_Register();
    auto language = static_cast<std::uint16_t>(lcid == 3082 ? 1034 : lcid);
    HRSRC found = FindResourceExW(nullptr, RT_STRING, static_cast<std::uint32_t>(id) / 16 + 1, language);
    if (found == nullptr)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    std::size_t size = SizeofResource(nullptr, found);
    if (bytes == nullptr)
        return {};
    // Walk the entries with every length checked against the block.
    std::size_t at = 0;
    auto read16 = [&](std::uint16_t* value)
    {
        if (at + 2 > size)
            return false;
        *value = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        return true;
    };
    for (int skip = id % 16; skip > 0; --skip)
    {
        std::uint16_t length = 0;
        if (!read16(&length) || at + length * 2u > size)
            return {};
        at += length * 2u;
    }
    std::uint16_t length = 0;
    if (!read16(&length) || at + length * 2u > size)
        return {};
    std::u16string text(length, u'\0');
    for (std::uint16_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8);
    return text;
}

int Message_ShowLocalized(int textId, HWND window)
{
    std::u16string text = Resource_LoadString(textId);
    std::u16string caption = Resource_LoadString(kStringCriticalError);
    MessageBoxW(window, text.c_str(), caption.c_str(), kMbIconWarning | kMbOk);
    return 0;
}

int Language_TextIndex(std::int32_t lcid)
{
    switch (lcid)
    {
    case 1041:
        return 0;
    case 1033:
        return 1;
    case 1031:
        return 2;
    case 1036:
        return 3;
    case 3082:
        return 4;
    case 1040:
        return 5;
    default:
        return 1;
    }
}

int Language_VoiceTuningIndex(int textIndex, int region)
{
    switch (textIndex)
    {
    case 0:
        return 0;
    case 1:
        return region == 1 ? 1 : 2;
    case 2:
        return 5;
    case 3:
        return 3;
    case 4:
        return 6;
    case 5:
        return 4;
    default:
        return region == 1 ? 1 : 2;
    }
}

int Language_VoiceIndex(int textIndex, std::int32_t voiceLanguageSetting, bool streamArchiveAvailable)
{
    if (voiceLanguageSetting != 0 || textIndex == 0 || !streamArchiveAvailable)
        return 1;
    return textIndex;
}
