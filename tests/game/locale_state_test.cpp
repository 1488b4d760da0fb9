#include "core/diagnostics.h"
#include "game/locale_state.h"
#include "host/debug/debug_output.h"
#include "host/registry/registry.h"
#include "host/window/window.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

struct RegistryCase
{
    const char16_t* value; // null: no value; the key exists
    bool read;
    std::int32_t lcid;
};

class LocaleRegistry : public testing::TestWithParam<RegistryCase>
{
protected:
    void TearDown() override
    {
        // Back to the environment's German for the other tests.
        HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", u"1031");
    }
};

TEST_P(LocaleRegistry, AcceptsOnlyTheFiveLanguages)
{
    const RegistryCase& c = GetParam();
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", &key), ERROR_SUCCESS);
    RegDeleteValueW(key, u"locale");
    RegCloseKey(key);
    if (c.value != nullptr)
    {
        ASSERT_TRUE(HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", c.value));
    }
    HostDebug_ClearMessages();
    LocaleState state{0, 1033};
    int openBefore = HostRegistry_OpenKeyCount();
    EXPECT_EQ(Registry_ReadLocale(&state), c.read);
    EXPECT_EQ(state.lcid, c.lcid);
    EXPECT_EQ(HostRegistry_OpenKeyCount(), openBefore) << "the key is closed again";
    if (!c.read)
    {
        auto messages = HostDebug_Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "Failed to Get RegistryData\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, LocaleRegistry,
                         testing::Values(RegistryCase{u"3082", true, 3082}, RegistryCase{u"1036", true, 1036},
                                         RegistryCase{u"  +1040xyz", true, 1040}, RegistryCase{u"2057", true, 1033},
                                         RegistryCase{u"abc", true, 1033}, RegistryCase{u"", true, 1033},
                                         RegistryCase{u"99999999999999999999", true, 1033},
                                         RegistryCase{nullptr, false, 1033}));

TEST(LocaleRegistryKey, MissingKeyLeavesEnglish)
{
    ASSERT_TRUE(HostRegistry_DeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo"));
    LocaleState state{0, 1033};
    EXPECT_FALSE(Registry_ReadLocale(&state));
    EXPECT_EQ(state.lcid, 1033);
    HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", u"1031");
}

std::string g_localeDiagnostics;

TEST(LocaleRegistryKey, TheLogNamesTheValueAndTheRegistryFile)
{
    g_localeDiagnostics.clear();
    const DiagSink previous = Diag_SetSink([](const char* text) { g_localeDiagnostics += text; });
    LocaleState state{0, 1033};
    ASSERT_TRUE(HostRegistry_DeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo"));
    EXPECT_FALSE(Registry_ReadLocale(&state));
    ASSERT_TRUE(HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"other", u"1"));
    EXPECT_FALSE(Registry_ReadLocale(&state));
    Diag_SetSink(previous);
    const std::string where =
        "no value \"locale\" in HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvo\\Halvane of the registry file \"" +
        HostRegistry_FilePath() + "\"";
    EXPECT_NE(g_localeDiagnostics.find(where + " (the key is missing)"), std::string::npos) << g_localeDiagnostics;
    EXPECT_NE(g_localeDiagnostics.find(where + " (the value is missing"), std::string::npos) << g_localeDiagnostics;
    HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", u"1031");
}

TEST(LocaleRegistryKey, ValueFillingTheWholeBufferIsReadSafely)
{
    std::u16string huge(5000, u'7');
    ASSERT_TRUE(HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", huge));
    LocaleState state{0, 1033};
    EXPECT_FALSE(Registry_ReadLocale(&state)) << "too large for the 2048-byte buffer";
    HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", std::u16string(1023, u'1'));
    EXPECT_TRUE(Registry_ReadLocale(&state));
    EXPECT_EQ(state.lcid, 1033);
    HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", u"1031");
}

TEST(LocalisedStrings, SpanishComesFromTheSpanishResources)
{
    EXPECT_EQ(Resource_LoadStringFor(5000, 3082), u"¡Error crítico!");
    EXPECT_EQ(Resource_LoadStringFor(5003, 3082),
              u"El juego está actualmente en funcionamiento. Está aplicación se cerrará.");
    EXPECT_EQ(Resource_LoadStringFor(5000, 1034), u"¡Error crítico!");
    EXPECT_EQ(Resource_LoadStringFor(5004, 1040),
              u"La scheda grafica non risponde. Eseguire la procedura di configurazione.");
    EXPECT_EQ(Resource_LoadStringFor(5001, 1036).substr(0, 20), u"Le client Steam n'es");
}

TEST(LocalisedStrings, MissingStringsAndLanguagesAreEmpty)
{
    EXPECT_EQ(Resource_LoadStringFor(5005, 1033), u"");
    EXPECT_EQ(Resource_LoadStringFor(4999, 1033), u"") << "unused entries of the block";
    EXPECT_EQ(Resource_LoadStringFor(5000, 1041), u"") << "no Japanese resources, no fallback";
    EXPECT_EQ(Resource_LoadStringFor(7000, 1033), u"") << "no such block";
    EXPECT_EQ(Resource_LoadStringFor(-1, 1033), u"");
}

std::string g_caption, g_text;
std::uint32_t g_type = 0;

void CaptureBox(const char* caption, const char* text, std::uint32_t type)
{
    g_caption = caption != nullptr ? caption : "";
    g_text = text != nullptr ? text : "";
    g_type = type;
}

TEST(LocalisedMessages, ConfigurationMissingInGerman)
{
    LocaleState* state = LocaleState_Get();
    EXPECT_EQ(state->registryRead, 1);
    ASSERT_EQ(state->lcid, 1031);
    HostMessageBoxHook previous = HostWindow_SetMessageBoxHook(&CaptureBox);
    EXPECT_EQ(Message_ShowLocalized(kStringNoConfiguration, nullptr), 0);
    HostWindow_SetMessageBoxHook(previous);
    EXPECT_EQ(g_caption, "Kritischer Fehler!");
    EXPECT_EQ(g_text, "Konfigurationsdatei nicht gefunden. Bitte führe das Konfigurationstool aus.");
    EXPECT_EQ(g_type, kMbIconWarning | kMbOk);
}

TEST(LanguageSetUp, IndexesFromTheLanguageId)
{
    struct Case
    {
        std::int32_t lcid;
        int text;
        int tuningRegion1, tuningOther;
    } cases[] = {{1041, 0, 0, 0}, {1033, 1, 1, 2}, {1031, 2, 5, 5}, {1036, 3, 3, 3},
                 {3082, 4, 6, 6}, {1040, 5, 4, 4}, {2057, 1, 1, 2}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Language_TextIndex(c.lcid), c.text) << c.lcid;
        EXPECT_EQ(Language_VoiceTuningIndex(c.text, 1), c.tuningRegion1) << c.lcid;
        EXPECT_EQ(Language_VoiceTuningIndex(c.text, 0), c.tuningOther) << c.lcid;
    }
    EXPECT_EQ(Language_VoiceIndex(2, 0, true), 2);
    EXPECT_EQ(Language_VoiceIndex(2, 1, true), 1) << "voice language set";
    EXPECT_EQ(Language_VoiceIndex(0, 0, true), 1) << "Japanese text";
    EXPECT_EQ(Language_VoiceIndex(4, 0, false), 1) << "no stream archive";
}

} // namespace
