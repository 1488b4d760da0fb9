// The user configuration file through the exports: defaults, reading, writing and the round trip
// of every field and mapping.
#include "launcher_fixture.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace
{

// Distinct values in every field, texts that fill their fields.
LauncherSettings FullSettings()
{
    LauncherSettings s;
    std::memset(&s, 0, sizeof s);
    s.width = 2560;
    s.height = 1440;
    s.refresh = 144;
    std::strcpy(s.adapterName, "\\\\.\\DISPLAY2");
    std::string description(511, 'd');
    description.replace(0, 12, "Radeon & <x>");
    std::strcpy(s.adapterDescription, description.c_str());
    std::strcpy(s.adapterIdText, "PCI\\VEN_1002&DEV_67DF \"quoted\"");
    s.aa = 4;
    s.vsync = 1;
    s.adapterGuid = GUID{0xD7B71EE2, 0x2BD4, 0x11CF, {0xA2, 0x62, 0x5F, 0x11, 0x1C, 0xC2, 0xCA, 0x35}};
    s.vendorId = 0x1002;
    s.deviceId = 0x67DF;
    s.windowed = 1;
    s.reflect = 2;
    s.shadow = 2;
    s.ssao = 1;
    s.motionBlur = 1;
    s.iconSet = 3;
    s.inversion = 3;
    s.controlLayout = 1;
    s.vibration = 0;
    s.fovNorm = 45;
    s.fovAim = 30;
    std::strcpy(s.soundDeviceId, "{0.0.0.00000000}.{7c3e2a14-5b9d-4f61-a0e8-3d2c9b1f6e45}");
    std::strcpy(s.soundDeviceName, "Lautsprecher (Ger\xE4t)");
    s.captureGuid = GUID{0x2E8D5C41, 0x7A3B, 0x4C9E, {0x8F, 0x12, 0x6B, 0x4D, 0x0A, 0x93, 0xE7, 0x25}};
    std::strcpy(s.captureDescription, "Microphone");
    s.volume = 73;
    s.voiceLanguage = 1;
    return s;
}

KeyboardMapping FullKeyboard()
{
    KeyboardMapping k;
    for (int a = 0; a < kActionCount; ++a)
    {
        k.keyId[a] = a == 5 ? kNoKey : 16 + a;
        k.mouseId[a] = a % 3 - 1;
    }
    k.mouseSensitivity = 7;
    return k;
}

ControllerMapping FullControllers(int pads)
{
    ControllerMapping c;
    std::memset(&c, 0, sizeof c);
    for (int n = 0; n < kMaxPads; ++n)
    {
        PadMapping& p = c.pads[n];
        std::memset(p.opaque, 0x40 + n, sizeof p.opaque);
        p.productGuid =
            n % 2 == 0 ? GUID{0x00060079u + static_cast<std::uint32_t>(n), 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}}
                       : GUID{};
        p.sensitivity = n;
        for (int a = 0; a < kActionCount; ++a)
            p.actions[a] = PadActionInput{1 + (a + n) % 5, a * 100 + n};
    }
    c.padCount = pads;
    c.sharedSensitivity = 6;
    return c;
}

TEST_F(Launcher, MissingFileGivesTheDefaultsAndReadFalse)
{
    bool read = true;
    LauncherSettings s = Settings(&read);
    EXPECT_FALSE(read);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.refresh, 60);
    EXPECT_EQ(s.vibration, 1);
    EXPECT_EQ(s.fovNorm, 38);
    EXPECT_EQ(s.fovAim, 26);
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(s.iconSet, 1);
    EXPECT_EQ(s.vsync, 0);
    EXPECT_STREQ(s.adapterName, "");
    EXPECT_TRUE(Guid_IsZero(s.captureGuid));
    ControllerMapping c;
    CALL(_GetControllerInput)(&c);
    EXPECT_EQ(c.sharedSensitivity, 4);
    for (const auto& pad : c.pads)
        EXPECT_EQ(pad.sensitivity, 4);
    EXPECT_EQ(c.padCount, 0);
    EXPECT_FALSE(Folder().Exists("savedata/UserCFG.txt"));
}

TEST_F(Launcher, FileWithOnlyAResolution)
{
    Folder().Write(
        "savedata/UserCFG.txt",
        "<?xml version=\"1.0\" ?>\r\n<graphic>\r\n    <resolution width=\"1280\" height=\"720\" refresh=\"59\" "
        "/>\r\n</graphic>\r\n");
    bool read = false;
    LauncherSettings s = Settings(&read);
    EXPECT_TRUE(read);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
    EXPECT_EQ(s.refresh, 59);
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(s.fovNorm, 38);
}

TEST_F(Launcher, SaveThenLoadGivesBackEveryField)
{
    LauncherSettings written = FullSettings();
    KeyboardMapping keys = FullKeyboard();
    ControllerMapping pads = FullControllers(3);
    CALL(_SetKeyboardConifg)(keys);
    CALL(_SaveControllerInput)(pads);
    CALL(_SaveAndCloseUserConfig)(written);
    ASSERT_TRUE(Folder().Exists("savedata/UserCFG.txt"));

    // A fresh library reads the file as the game will.
    Reload();
    bool read = false;
    LauncherSettings back = Settings(&read);
    ASSERT_TRUE(read);
    written.iconSet = 1; // the icon set travels in the icon file, not in this one
    EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0);
    KeyboardMapping keysBack;
    CALL(_GetKeyboardConifg)(&keysBack);
    for (int a = 0; a < kActionCount; ++a)
    {
        EXPECT_EQ(keysBack.keyId[a], a == 5 ? 0 : keys.keyId[a]) << "an action without a key is left out";
        EXPECT_EQ(keysBack.mouseId[a], a == 5 ? 0 : keys.mouseId[a]);
    }
    EXPECT_EQ(keysBack.mouseSensitivity, 7);
    ControllerMapping padsBack;
    CALL(_GetControllerInput)(&padsBack);
    EXPECT_EQ(padsBack.padCount, 3);
    EXPECT_EQ(padsBack.sharedSensitivity, 6);
    for (int n = 0; n < 3; ++n)
    {
        EXPECT_EQ(padsBack.pads[n].productGuid, pads.pads[n].productGuid) << n;
        EXPECT_EQ(padsBack.pads[n].sensitivity, n);
        EXPECT_EQ(std::memcmp(padsBack.pads[n].actions, pads.pads[n].actions, sizeof pads.pads[n].actions), 0) << n;
        EXPECT_EQ(padsBack.pads[n].opaque[0], 0) << "the opaque area is not in the file";
    }
    EXPECT_EQ(padsBack.pads[3].sensitivity, 4) << "pads past the count keep their defaults";
}

TEST_F(Launcher, FileHoldsTheExpectedTextForm)
{
    LauncherSettings s = FullSettings();
    s.vsync = 7;
    CALL(_SaveControllerInput)(FullControllers(2));
    CALL(_SaveAndCloseUserConfig)(s);
    std::string text = Folder().Read("savedata/UserCFG.txt");
    EXPECT_EQ(
        text.rfind("<?xml version=\"1.0\" ?>\r\n<graphic>\r\n    <adapter vendorid=\"4098\" deviceid=\"26591\"", 0), 0u)
        << text.substr(0, 200);
    EXPECT_NE(text.find("description=\"Radeon &amp; &lt;x&gt;ddd"), std::string::npos);
    EXPECT_NE(text.find("guid=\"d7b71ee2-2bd4-11cf-a262-5f111cc2ca35\""), std::string::npos);
    EXPECT_NE(
        text.find("<options aa=\"4\" vsync=\"7\" windowed=\"1\" motionblur=\"1\" ssao=\"1\" shadow=\"2\" reflect=\"2\" "
                  "inversion=\"3\" control_layout=\"1\" vibration=\"0\" fov_norm=\"45\" fov_aim=\"30\" "
                  "volume=\"73\" voice_language=\"1\" />\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("        <Pad_1 guid=\"00000000-0000-0000-0000-0000000000\" sensitivity=\"1\">\r\n"
                        "            <INPUT_A index_id=\"1\" type_id=\"2\" />\r\n"),
              std::string::npos)
        << "the all-zero GUID has ten zeros in its last group";
    EXPECT_NE(text.find("<controllers xbox_sensitivity=\"6\" num=\"2\">"), std::string::npos);
    EXPECT_EQ(text.find("Pad_2"), std::string::npos);
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n", 0) + 1) << "lines end in CR LF";
    bool read = false;
    Reload();
    EXPECT_EQ(Settings(&read).vsync, 1) << "vsync reads out as a 0 or 1 byte";
}

TEST_F(Launcher, PadElementsAreFoundByNameAndMissingOnesSkipped)
{
    ControllerMapping before = FullControllers(0);
    CALL(_SaveControllerInput)(before);
    Folder().Write(
        "savedata/UserCFG.txt",
        "<input><controllers num=\"2\"><Pad_1 sensitivity=\"9\" guid=\"1234abcd-0001-0002-0a0b-0c0d0e0f1011\">"
        "<INPUT_B type_id=\"5\" index_id=\"3\"/></Pad_1></controllers></input>");
    bool read = false;
    Settings(&read);
    ASSERT_TRUE(read);
    ControllerMapping c;
    CALL(_GetControllerInput)(&c);
    EXPECT_EQ(c.padCount, 2);
    EXPECT_EQ(c.sharedSensitivity, 6) << "absent xbox_sensitivity leaves the value";
    EXPECT_EQ(std::memcmp(&c.pads[0], &before.pads[0], sizeof c.pads[0]), 0) << "pad 0 is left as it was";
    EXPECT_EQ(c.pads[1].sensitivity, 9);
    EXPECT_EQ(c.pads[1].productGuid, (GUID{0x1234ABCD, 1, 2, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11}}));
    EXPECT_EQ(c.pads[1].actions[1].typeId, 5);
    EXPECT_EQ(c.pads[1].actions[1].indexId, 3);
    EXPECT_EQ(c.pads[1].actions[0].typeId, before.pads[1].actions[0].typeId);
}

struct BadFileCase
{
    const char* what;
    const char* text;
    bool read;
};

class BadUserFile : public Launcher, public testing::WithParamInterface<BadFileCase>
{
};

TEST_P(BadUserFile, NeverOverrunsAndKeepsWhatItCannotRead)
{
    Folder().Write("savedata/UserCFG.txt", GetParam().text);
    bool read = !GetParam().read;
    LauncherSettings s = Settings(&read);
    EXPECT_EQ(read, GetParam().read) << GetParam().what;
    EXPECT_EQ(s.adapterName[sizeof s.adapterName - 1], '\0');
    EXPECT_EQ(s.adapterDescription[sizeof s.adapterDescription - 1], '\0');
    EXPECT_EQ(s.soundDeviceName[sizeof s.soundDeviceName - 1], '\0');
    EXPECT_EQ(s.captureDescription[sizeof s.captureDescription - 1], '\0');
    ControllerMapping c;
    CALL(_GetControllerInput)(&c);
    EXPECT_GE(c.padCount, 0);
    EXPECT_LE(c.padCount, kMaxPads);
}

const std::string kLong(5000, 'x');
const std::string kLongFile = "<graphic><adapter name=\"" + kLong + "\" description=\"" + kLong + "\" adapterid=\"" +
                              kLong + "\" guid=\"" + kLong + "\"/></graphic><audio><adapter id=\"" + kLong +
                              "\" name=\"" + kLong + "\"/><input_adapter description=\"" + kLong + "\" guid=\"-----" +
                              kLong + "\"/></audio>";

INSTANTIATE_TEST_SUITE_P(
    Files, BadUserFile,
    testing::Values(
        BadFileCase{"empty", "", false}, BadFileCase{"not XML", "width=1280", false},
        BadFileCase{"cut short", "<graphic><resolution width=\"1280\"", false},
        BadFileCase{"texts longer than their fields", kLongFile.c_str(), true},
        BadFileCase{"num above 32", "<input><controllers num=\"33\"><Pad_32 sensitivity=\"1\"/></controllers></input>",
                    true},
        BadFileCase{"num huge and negative",
                    "<input><controllers num=\"-5\"/></input><input><controllers num=\"999999999999\"/></input>", true},
        BadFileCase{"malformed GUIDs",
                    "<graphic><adapter guid=\"zz-\xff\xfe-1-2-3-4-5-6-7-8-9\"/></graphic>"
                    "<audio><input_adapter guid=\"\"/></audio>",
                    true}));

TEST_F(Launcher, LoadAfterFinalizeReadsTheFileAgain)
{
    bool read = true;
    Settings(&read);
    EXPECT_FALSE(read);
    Folder().Write("savedata/UserCFG.txt", "<graphic><resolution width=\"800\" height=\"600\"/></graphic>");
    EXPECT_EQ(Settings(&read).width, 640) << "kept until finalised";
    CALL(_FinalizeCFGs)();
    LauncherSettings s = Settings(&read);
    EXPECT_TRUE(read);
    EXPECT_EQ(s.width, 800);
}

TEST_F(Launcher, TextsWithoutTerminatorFromTheLauncherAreCut)
{
    LauncherSettings s = FullSettings();
    std::memset(s.adapterName, 'n', sizeof s.adapterName);
    std::memset(s.captureDescription, 'c', sizeof s.captureDescription);
    CALL(_SaveAndCloseUserConfig)(s);
    bool read = false;
    LauncherSettings back = Settings(&read);
    EXPECT_EQ(std::string(back.adapterName), std::string(31, 'n'));
    EXPECT_EQ(std::string(back.captureDescription), std::string(99, 'c'));
}

TEST_F(Launcher, SaveWithoutTheFolderChangesNothing)
{
    std::filesystem::remove_all(Folder().Path() + "/savedata");
    LauncherSettings s = FullSettings();
    CALL(_SaveAndCloseUserConfig)(s);
    EXPECT_FALSE(Folder().Exists("savedata/UserCFG.txt"));
    bool read = true;
    EXPECT_EQ(Settings(&read).width, 2560) << "the settings stay in memory";
    EXPECT_FALSE(read);
}

TEST_F(Launcher, PadCountAboveTheTableIsWrittenAsThirtyTwo)
{
    ControllerMapping pads = FullControllers(40);
    CALL(_SaveControllerInput)(pads);
    ControllerMapping same;
    CALL(_GetControllerInput)(&same);
    EXPECT_EQ(same.padCount, 40) << "the record is kept as the launcher gave it";
    CALL(_SaveAndCloseUserConfig)(FullSettings());
    std::string text = Folder().Read("savedata/UserCFG.txt");
    EXPECT_NE(text.find("num=\"32\""), std::string::npos);
    EXPECT_NE(text.find("<Pad_31 "), std::string::npos);
    EXPECT_EQ(text.find("<Pad_32 "), std::string::npos);
}

TEST_F(Launcher, KeyboardMappingRoundTripsThroughTheExports)
{
    KeyboardMapping k = FullKeyboard();
    CALL(_SetKeyboardConifg)(k);
    KeyboardMapping back;
    CALL(_GetKeyboardConifg)(&back);
    EXPECT_EQ(std::memcmp(&k, &back, sizeof k), 0);
    CALL(_FinalizeCFGs)();
    CALL(_GetKeyboardConifg)(&back);
    EXPECT_EQ(std::memcmp(&k, &back, sizeof k), 0) << "finalising keeps the mappings";
}

} // namespace

namespace
{

// Folders, empty files and documents nested 200,000 deep in the place of each file the library
// reads: each reads as "no file", nothing crashes.
TEST_F(Launcher, HostileConfigurationFilesReadAsAbsent)
{
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<graphic>";
    const char* const paths[] = {"savedata/UserCFG.txt", "savedata/IconCFG.txt", "DefaultCFG.txt"};
    for (const std::string kind : {"folder", "empty", "nested"})
    {
        SCOPED_TRACE(kind);
        for (const char* path : paths)
        {
            std::filesystem::remove_all(Folder().Path() + "/" + path);
            if (kind == "folder")
                Folder().MakeFolder(path);
            else
                Folder().Write(path, kind == "empty" ? std::string() : deep);
        }
        Reload();
        bool read = true;
        LauncherSettings s = Settings(&read);
        EXPECT_FALSE(read);
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.iconSet, 1);
        EXPECT_EQ(CALL(_GetNumDefaultConfigs)(), 0);
    }
}

TEST_F(Launcher, SaveOverAReadOnlyFileLeavesItUnchanged)
{
    Folder().Write("savedata/UserCFG.txt", "<graphic><resolution width=\"1280\" height=\"720\"/></graphic>");
    const std::string path = Folder().Path() + "/savedata/UserCFG.txt";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    CALL(_SaveAndCloseUserConfig)(FullSettings());
    EXPECT_EQ(Folder().Read("savedata/UserCFG.txt"), "<graphic><resolution width=\"1280\" height=\"720\"/></graphic>");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    CALL(_SaveAndCloseUserConfig)(FullSettings());
    EXPECT_NE(Folder().Read("savedata/UserCFG.txt").find("width=\"2560\""), std::string::npos);
}

} // namespace
