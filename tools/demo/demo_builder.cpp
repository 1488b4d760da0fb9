// Builds the demo installation folder from the project's own writers, so ./run.sh has content to
// boot on. Usage:
//
//   halvane-demo OUTDIR [--dao-input N] [--adapter-description TEXT] [--locale LCID]
//   halvane-demo --help
//
// What start-up reads: the user configuration ("savedata/UserCFG.txt" and the key captions), the
// profile ("profile.ini" with "DaoInput" of "GameOption", 0 unless --dao-input says otherwise), the
// run-time shader module ("module/w32/kelmar_shader_w32.dll") and the projection shader archive
// ("shader/sh_prj_w32.par"); what the boot loads: the particle shader archive ("shader/sh_ptc_all_w32.par"),
// the parameter tables ("db.par", written by tools/db), the character archive ("chara.par"), the
// two logo movies ("movie/*.sfd", written by tools/movie) and the 2D content: layouts ("2d.par"),
// font descriptions ("font.par") and the English string table (ui_demo_content.cpp).
// --adapter-description names a display adapter in the configuration instead of the one the machine
// has (tests use it for an adapter that is not present).
//
// The user configuration is written the way the outside launcher writes it: by loading the
// configuration library and calling its exports, so the game reads exactly what a player's
// launcher would leave behind.
#include "../tool_main.h"
#include "cmtp_writer.h"
#include "config/launcher_api.h"
#include "demo_lua.h"
#include "demo_tables.h"
#include "gflb_writer.h"
#include "gsgm_writer.h"
#include "host/registry/registry.h"
#include "motion_demo.h"
#include "motion_samples.h"
#include "movie_writer.h"
#include "par_writer.h"
#include "particle_shader_archive.h"
#include "platform/ini_document.h"
#include "platform/platform_allocator.h"
#include "projection_shader_archive.h"
#include "shader_blob_writer.h"
#include "sound_data_writer.h"
#include "sound_writer.h"
#include "ui_demo_content.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

template <typename Fn>
Fn* Export(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        std::fprintf(stderr, "halvane-demo: the configuration library lacks %s\n", name);
    return reinterpret_cast<Fn*>(symbol);
}

// The demo player's keyboard, as set on the launcher's key page (DirectInput codes, mouse buttons,
// -1 for none), in the action order of kActionNames: Return confirms (A), Backspace goes back (B),
// Escape is start, W A S D move, I J K L and the mouse look, the arrow keys are the direction pad.
KeyboardMapping DemoKeyboard()
{
    constexpr std::int32_t kKeys[kActionCount] = {
        0x1C, 0x0E, 0x13, 0x15, // A Return, B Backspace, X R, Y Y
        0x11, 0x1F, 0x1E, 0x20, // up W, down S, left A, right D
        0x01, 0x0F,             // start Escape, select Tab
        0x10, 0x12, 0x2C, 0x2D, // LB Q, RB E, LT Z, RT X
        0x17, 0x25, 0x24, 0x26, // right stick I, K, J, L
        0xC8, 0xD0, 0xCB, 0xCD, // direction pad: the arrow keys
    };
    KeyboardMapping mapping{};
    for (int action = 0; action < kActionCount; ++action)
    {
        mapping.keyId[action] = kKeys[action];
        mapping.mouseId[action] = -1;
    }
    mapping.mouseId[12] = 1; // LT also on the right button
    mapping.mouseId[13] = 0; // RT also on the left button
    mapping.mouseSensitivity = kDefaultSensitivity;
    return mapping;
}

// Picks 1280 x 720 when the adapter offers it, else its largest mode.
AdapterDisplayMode ChooseMode(const AdapterInfo& adapter)
{
    for (std::uint32_t i = 0; i < adapter.modeCount && i < 250; ++i)
        if (adapter.modes[i].width == 1280 && adapter.modes[i].height == 720)
            return adapter.modes[i];
    if (adapter.modeCount > 0)
        return adapter.modes[0];
    return AdapterDisplayMode{640, 480, 60};
}

struct DemoOptions
{
    fs::path root;
    int daoInput = 0;
    const char* adapterDescription = nullptr; // null: the machine's first adapter
    const char* locale = nullptr;             // null: leave the registry alone
};

// What the installer records: the language chosen at set-up, read by the program at start-up.
bool WriteLocale(const char* locale)
{
    std::u16string text;
    for (const char* c = locale; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
        {
            std::fprintf(stderr, "halvane-demo: the locale must be a number such as 1033\n");
            return false;
        }
        text.push_back(static_cast<char16_t>(*c));
    }
    HKEY key = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", &key) != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "halvane-demo: cannot open the registry\n");
        return false;
    }
    const auto bytes = static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t));
    const LSTATUS status =
        RegSetValueExW(key, u"locale", 0, REG_SZ, reinterpret_cast<const std::uint8_t*>(text.c_str()), bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        std::fprintf(stderr, "halvane-demo: cannot write the locale to the registry\n");
    return status == ERROR_SUCCESS;
}

bool WriteUserConfiguration(const fs::path& root, const DemoOptions& options)
{
    void* library = dlopen(HALVANE_CONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "halvane-demo: cannot load the configuration library: %s\n", dlerror());
        return false;
    }
    auto initialiseDirectX = Export<decltype(_InitialiseDirectX)>(library, "_InitialiseDirectX");
    auto adapterCount = Export<decltype(_GetNumberOfAdapters)>(library, "_GetNumberOfAdapters");
    auto adapterData = Export<decltype(_GetAdapterData)>(library, "_GetAdapterData");
    auto loadUserConfig = Export<decltype(_LoadUserConfig)>(library, "_LoadUserConfig");
    auto saveUserConfig = Export<decltype(_SaveAndCloseUserConfig)>(library, "_SaveAndCloseUserConfig");
    auto saveKeyCaps = Export<decltype(_SaveKeyCapData)>(library, "_SaveKeyCapData");
    auto setKeyboard = Export<decltype(_SetKeyboardConifg)>(library, "_SetKeyboardConifg");
    auto finalize = Export<decltype(_FinalizeCFGs)>(library, "_FinalizeCFGs");
    bool ok = initialiseDirectX && adapterCount && adapterData && loadUserConfig && saveUserConfig && saveKeyCaps &&
              setKeyboard && finalize;

    // The library writes relative to the working folder, as the launcher runs it in the game's folder.
    std::error_code ec;
    fs::path previous = fs::current_path(ec);
    fs::current_path(root, ec);
    if (ok && ec)
    {
        std::fprintf(stderr, "halvane-demo: cannot enter %s\n", root.c_str());
        ok = false;
    }
    if (ok && (!initialiseDirectX() || adapterCount() < 1))
    {
        std::fprintf(stderr, "halvane-demo: no display adapter to configure\n");
        ok = false;
    }
    if (ok)
    {
        static AdapterInfo adapter;
        std::memset(&adapter, 0, sizeof adapter);
        adapterData(0, &adapter);
        static LauncherSettings settings;
        bool fileRead = false;
        loadUserConfig(&settings, &fileRead);

        AdapterDisplayMode mode = ChooseMode(adapter);
        settings.width = static_cast<std::int32_t>(mode.width);
        settings.height = static_cast<std::int32_t>(mode.height);
        settings.refresh = static_cast<std::int32_t>(mode.refresh);
        std::memcpy(settings.adapterName, adapter.deviceName, sizeof settings.adapterName);
        settings.adapterName[sizeof settings.adapterName - 1] = '\0';
        const char* description =
            options.adapterDescription != nullptr ? options.adapterDescription : adapter.description;
        std::strncpy(settings.adapterDescription, description, sizeof settings.adapterDescription - 1);
        settings.adapterDescription[sizeof settings.adapterDescription - 1] = '\0';
        settings.adapterGuid = adapter.deviceIdentifier;
        settings.vendorId = static_cast<std::int32_t>(adapter.vendorId);
        settings.deviceId = static_cast<std::int32_t>(adapter.deviceId);
        settings.windowed = 1;
        // The demo plays its sound on the system's default output device.
        if (settings.soundDeviceId[0] == '\0')
            std::snprintf(settings.soundDeviceId, sizeof settings.soundDeviceId, "%s", "Default");
        setKeyboard(DemoKeyboard());
        saveUserConfig(settings);
        saveKeyCaps();
        // The save reports nothing: read the file back to know it was written.
        finalize();
        static LauncherSettings written;
        bool writtenRead = false;
        loadUserConfig(&written, &writtenRead);
        if (!writtenRead || written.width != settings.width || written.height != settings.height ||
            std::strcmp(written.adapterDescription, settings.adapterDescription) != 0)
        {
            std::fprintf(stderr, "halvane-demo: cannot write %s\n", (root / "savedata" / "UserCFG.txt").c_str());
            ok = false;
        }
        else
            std::printf("halvane-demo: user configuration %dx%d@%d on \"%s\"\n", settings.width, settings.height,
                        settings.refresh, settings.adapterDescription);
    }
    if (finalize)
        finalize();
    fs::current_path(previous, ec);
    dlclose(library);
    return ok;
}

// "profile.ini" through the profile document's own writer.
bool WriteProfile(const fs::path& root, int daoInput)
{
    static IniDocument document;
    std::memset(static_cast<void*>(&document), 0, sizeof document);
    document.allocator = PlatformAllocator_Get();
    IniSection* section = IniDocument_AddSection(&document, "GameOption");
    const std::string value = std::to_string(daoInput);
    bool ok = section != nullptr && IniSection_SetKey(section, "DaoInput", value.c_str()) != nullptr;
    if (ok)
    {
        std::string text(Ini_TextSize(&document) + 1, '\0');
        const std::int64_t written = Ini_FormatText(&document, text.data(), text.size());
        ok = written >= 0;
        if (ok)
        {
            text.resize(static_cast<std::size_t>(written));
            std::ofstream out(root / "profile.ini", std::ios::binary);
            out << text;
            ok = static_cast<bool>(out);
        }
    }
    Ini_Close(&document);
    if (!ok)
        std::fprintf(stderr, "halvane-demo: cannot write profile.ini\n");
    return ok;
}

// The run-time shader module, copied to where the program looks for it.
bool InstallShaderModule(const fs::path& root)
{
    std::error_code ec;
    const fs::path folder = root / "module" / "w32";
    fs::create_directories(folder, ec);
    fs::copy_file(HALVANE_SHADER_MODULE, folder / "kelmar_shader_w32.dll", fs::copy_options::overwrite_existing, ec);
    if (ec)
    {
        std::fprintf(stderr, "halvane-demo: cannot install the shader module: %s\n", ec.message().c_str());
        return false;
    }
    return true;
}

bool WriteProjectionShaders(const fs::path& root)
{
    std::string error;
    if (!ProjectionShaderArchive_Write((root / "shader" / "sh_prj_w32.par").string(), &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot write the projection shader archive: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The particle shader archive that the boot loads while the splash plays.
bool WriteParticleShaders(const fs::path& root)
{
    std::string error;
    if (!ParticleShaderArchive_Write((root / "shader" / "sh_ptc_all_w32.par").string(), &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot write the particle shader archive: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The character archive the boot mounts last: the demo's player character's motion bank and motions.
bool WriteCharacterArchive(const fs::path& root)
{
    std::vector<ParWriterFile> files;
    files.push_back({"pl_aren/pl_aren.mma", motionw::SampleBank(12), false});
    files.push_back({"pl_aren/pl_aren.mmo", motionw::SampleMotionFile({100, 101}), false});
    ParWriterOptions options;
    options.compress = true;
    std::vector<std::uint8_t> archive;
    std::string error;
    if (!ParWriter_Build(files, options, &archive, &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot build chara.par: %s\n", error.c_str());
        return false;
    }
    std::ofstream out(root / "chara.par", std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-demo: cannot write chara.par\n");
        return false;
    }
    return true;
}

// The two logo movies of the splash: two seconds each at 24 frames per second.
bool WriteLogoMovies(const fs::path& root)
{
    const struct
    {
        const char* name;
        std::uint32_t colour;
    } movies[] = {{"logo_brel_studio", 0xFFC08030}, {"hd_orvo_logo_us1012", 0xFF3060C0}};
    for (const auto& movie : movies)
    {
        MovieWriterSpec spec{64, 36, 24, {}};
        MovieWriter_LogoFrames(&spec, 48, movie.colour);
        MovieWriterSound sound;
        sound.samples = MovieWriter_Tone(movie.colour == 0xFFC08030 ? 392.0f : 523.0f, 2.0f, 48000, 0.25f);
        std::string error;
        if (!MovieWriter_WriteFileWithSound((root / "movie" / (std::string(movie.name) + ".sfd")).string(), spec,
                                            &sound, &error))
        {
            std::fprintf(stderr, "halvane-demo: cannot write the logo movie %s: %s\n", movie.name, error.c_str());
            return false;
        }
    }
    return true;
}

// The parameter tables, packed as the parameter archive the boot mounts under "db".
bool WriteParameterTables(const fs::path& root)
{
    std::vector<std::uint8_t> archive;
    std::string error;
    if (!DbDemo_Archive(false, &archive, &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot build db.par: %s\n", error.c_str());
        return false;
    }
    std::ofstream out(root / "db.par", std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-demo: cannot write db.par\n");
        return false;
    }
    return true;
}

// "motion.par": the 39 motion banks, the face file and the walking cycles the motion manager loads at
// boot, and a few motion files of the first banks.
bool WriteMotionArchive(const fs::path& root)
{
    std::vector<ParWriterFile> files;
    for (motionw::DemoFile& file : motionw::DemoMotionFiles())
        files.push_back(ParWriterFile{file.path, std::move(file.bytes), false});
    std::vector<std::uint8_t> archive;
    std::string error;
    if (!ParWriter_Build(files, ParWriterOptions{}, &archive, &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot build motion.par: %s\n", error.c_str());
        return false;
    }
    std::ofstream out(root / "motion.par", std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-demo: cannot write motion.par\n");
        return false;
    }
    return true;
}

// The sound content the boot waits for: the effect bank "sound/se.par" with the demo's cue sheets,
// the stream and AIX kit archives and the sound definitions "sound/sounddef.bin".
bool WriteSoundContent(const fs::path& root)
{
    std::error_code ec;
    fs::create_directories(root / "sound", ec);
    CueSpec step;
    step.id = 0x0D;
    step.pcm = SoundWriter_Tone(220.0f, 0.2f, 48000, 0.4f);
    step.text = "near-10,far-50,#demo";
    CueSpec chime;
    chime.id = 0x01;
    chime.pcm = SoundWriter_Tone(660.0f, 0.5f, 48000, 0.3f);
    CueSpec loop;
    loop.id = 0x02;
    loop.loops = true;
    loop.pcm = SoundWriter_Tone(110.0f, 1.0f, 48000, 0.2f);
    loop.controls = {"DISTANCE_SLOW"};
    const std::vector<std::uint8_t> sheet = CueSheetWriter_Build({step, chime, loop});
    std::vector<ParWriterFile> files;
    files.push_back({"se_common.csb", sheet, false});
    ParWriterOptions options;
    std::vector<std::uint8_t> bank;
    std::string error;
    if (!ParWriter_Build(files, options, &bank, &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot build sound/se.par: %s\n", error.c_str());
        return false;
    }
    const std::vector<std::uint8_t> stream = KitArchiveWriter_Build({{"se_common_stream.csb", sheet}});
    const std::vector<std::uint8_t> aix = KitArchiveWriter_Build({{"logo.aix", sheet}});
    SoundDefSpec common;
    common.id = 0x30;
    common.name = "se_common";
    common.subRecords = {{0x0D, 0, 0xFFFF, 0}, {0x01, 5, 0xFFFF, 0}, {0x02, 0, 0xFFFF, 0}};
    common.last = 0;
    const std::vector<std::uint8_t> definitions = SoundDefWriter_Build(3, {common});
    const std::pair<const char*, const std::vector<std::uint8_t>*> outputs[] = {{"sound/se.par", &bank},
                                                                                {"sound/stream.cpk", &stream},
                                                                                {"sound/aix.cpk", &aix},
                                                                                {"sound/sounddef.bin", &definitions}};
    for (const auto& [name, data] : outputs)
    {
        std::ofstream out(root / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
        if (!out)
        {
            std::fprintf(stderr, "halvane-demo: cannot write %s\n", name);
            return false;
        }
    }
    return true;
}

// A 16 x 16 uncompressed A8R8G8B8 DDS of one colour with a lighter one-pixel rim, so the faces of a
// box stand apart without lighting.
std::vector<std::uint8_t> DemoBoxTexture(std::uint32_t colour)
{
    constexpr std::uint32_t kSize = 16;
    std::vector<std::uint8_t> dds(128 + kSize * kSize * 4, 0);
    auto put = [&](std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            dds[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, 0x20534444u);   // "DDS "
    put(4, 124);           // header size
    put(8, 0x100Fu);       // caps, height, width, pitch, pixel format
    put(12, kSize);        // height
    put(16, kSize);        // width
    put(20, kSize * 4);    // pitch
    put(76, 32);           // pixel format size
    put(80, 0x41u);        // RGB with alpha
    put(88, 32);           // bits per pixel
    put(92, 0x00FF0000u);  // red mask
    put(96, 0x0000FF00u);  // green mask
    put(100, 0x000000FFu); // blue mask
    put(104, 0xFF000000u); // alpha mask
    put(108, 0x1000u);     // texture
    std::uint32_t rim = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        rim |= std::min<std::uint32_t>(((colour >> shift) & 0xFF) + 0x50, 0xFF) << shift;
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
        {
            const bool edge = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
            put(128 + (y * kSize + x) * 4, edge ? rim : colour);
        }
    return dds;
}

// The install scene's archive "gamedata_install.par" with its six models, big-endian as the authored
// files are: small boxes of the sizes of the floor, the hand-held terminal, its monitor, the hand,
// the button and the front monitor, their textures and the camera motion "_cmt_cam_.cmt". The scene
// reads them through the archive's mount.
bool WriteInstallModels(const fs::path& root)
{
    // Half sizes and the place in the room (authored models carry their world placement): the floor
    // under everything, the terminal standing at the centre with its monitor and button on its face,
    // the hand beside it and the front monitor further back.
    struct Shape
    {
        const char* file;
        float x, y, z;
        float cx, cy, cz;
        const char* texture;
        std::uint32_t colour; // of the texture's inside, 0xAARRGGBB; its rim is lighter
    };
    static constexpr Shape kShapes[] = {
        {"o_mit_yuka_pda", 2.0f, 0.02f, 2.0f, 0.0f, -0.02f, 0.0f, "yuka", 0xFF5A4A3Cu},
        {"PCPH90000_sai_sp_pda", 0.12f, 0.2f, 0.03f, 0.0f, 0.2f, 0.0f, "pda", 0xFF303438u},
        {"pda_moni_01", 0.1f, 0.08f, 0.005f, 0.0f, 0.26f, -0.035f, "pda_moni", 0xFF2080C0u},
        {"c_aman_brann_hand", 0.05f, 0.1f, 0.03f, 0.17f, 0.12f, 0.0f, "hand", 0xFFD0A080u},
        {"pda_button", 0.01f, 0.01f, 0.005f, 0.0f, 0.09f, -0.035f, "pda_button", 0xFFC02020u},
        {"temae_moni", 0.4f, 0.3f, 0.02f, 0.0f, 0.3f, 1.2f, "temae_moni", 0xFF808890u},
    };
    std::error_code ec;
    // A folder of loose files left by an older demo would shadow nothing but confuse a reader.
    fs::remove_all(root / "gamedata_install", ec);
    // The effect every material of these models names, loaded from the shader folder by name.
    fs::create_directories(root / "shader" / "w32", ec);
    const std::vector<std::uint8_t> effect = ShaderBlob_NamedEffect("h_o1x", "GSP3NVTX1");
    std::ofstream effectFile(root / "shader" / "w32" / "h_o1x.fxo", std::ios::binary);
    effectFile.write(reinterpret_cast<const char*>(effect.data()), static_cast<std::streamsize>(effect.size()));
    if (!effectFile)
    {
        std::fprintf(stderr, "halvane-demo: cannot write the models' effect\n");
        return false;
    }
    std::vector<ParWriterFile> files;
    for (const Shape& shape : kShapes)
    {
        std::string obj;
        for (int corner = 0; corner < 8; ++corner)
            obj += "v " + std::to_string(shape.cx + ((corner & 1) != 0 ? shape.x : -shape.x)) + " " +
                   std::to_string(shape.cy + ((corner & 2) != 0 ? shape.y : -shape.y)) + " " +
                   std::to_string(shape.cz + ((corner & 4) != 0 ? shape.z : -shape.z)) + "\n";
        obj += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl " + std::string(shape.texture) + "\n";
        // The six faces, counter-clockwise seen from outside.
        obj += "f 1/1 3/4 4/3 2/2\nf 5/1 6/2 8/3 7/4\nf 1/1 2/2 6/3 5/4\n"
               "f 3/1 7/2 8/3 4/4\nf 1/1 5/2 7/3 3/4\nf 2/1 4/2 8/3 6/4\n";
        GsgmModel model;
        model.name = shape.file;
        std::string error;
        std::vector<std::uint8_t> image;
        const bool read = GsgmModel_FromObj(obj, &model, &error);
        if (read && std::strcmp(shape.file, "c_aman_brann_hand") == 0)
        {
            // The hand's skeleton: the wrist beside the terminal and the thumb "oya1_l_n" that holds
            // it, a little in front and turned six degrees about the view axis; the scene places the
            // terminal there.
            const float wrist[3] = {0.17f, 0.05f, 0.0f};
            const float wristTurn[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            const float thumb[3] = {-0.15f, -0.03f, -0.035f};
            const float thumbTurn[4] = {0.0f, 0.0f, 0.05233596f, 0.9986295f};
            const std::uint32_t w = GsgmModel_AddNode(&model, "te_l_n", 0, wrist, wristTurn);
            GsgmModel_AddNode(&model, "oya1_l_n", static_cast<std::int32_t>(w), thumb, thumbTurn);
        }
        if (read)
            image = GsgmWriter_Build(model, GsgmWriteOptions{.bigEndian = true, .version = 0x3000A}, &error);
        if (image.empty())
        {
            std::fprintf(stderr, "halvane-demo: cannot build %s.gmd: %s\n", shape.file, error.c_str());
            return false;
        }
        files.push_back({std::string(shape.file) + ".gmd", std::move(image), false});
        files.push_back({std::string(shape.texture) + ".dds", DemoBoxTexture(shape.colour), false});
    }
    // The PDA's pages with their top layers, and the language and "installing" overlays of every
    // language: one flat colour each, shaded by page so a page turn shows; the layers drawn over the
    // page let most of it through.
    const char* const pages[] = {"toppage", "weather", "tokyo",    "breakwater", "rifle",   "nanomachine",
                                 "shop",    "robo",    "robo_ai",  "asa",        "shibuya", "roppongi",
                                 "car",     "sushi",   "inst_fix", "plain"};
    std::uint32_t shade = 0;
    for (const char* page : pages)
    {
        const std::uint32_t colour = 0xFF206040u + (shade++ * 0x000A0C06u);
        files.push_back({std::string(page) + ".dds", DemoBoxTexture(colour), false});
        if (std::strcmp(page, "plain") != 0)
            files.push_back({std::string(page) + "_top.dds",
                             DemoBoxTexture(((colour | 0x00303030u) & 0x00FFFFFFu) | 0x40000000u), false});
    }
    const char* const overlays[] = {
        "japan.dds",      "english.dds",         "german.dds",          "french.dds",          "spanish.dds",
        "italian.dds",    "inst_fix_top_ge.dds", "inst_fix_top_fr.dds", "inst_fix_top_sp.dds", "inst_fix_top_it.dds",
        "installing.dds", "installing_g.dds",    "installing_f.dds",    "installing_s.dds",    "installing_i.dds"};
    for (const char* overlay : overlays)
        files.push_back({overlay, DemoBoxTexture(0x30E0E0E0u), false});
    // The camera: a look-at track of five seconds at 30 keys a second, closing in on the terminal.
    CmtpTrackSpec camera{1.0f, 4u, {}};
    constexpr int kCameraKeys = 151;
    for (int k = 0; k < kCameraKeys; ++k)
    {
        const float t = static_cast<float>(k) / static_cast<float>(kCameraKeys - 1);
        camera.keys.push_back(
            {0.06f * (1.0f - t), 0.42f - 0.06f * t, -0.78f + 0.16f * t, 0.66f, 0.0f, 0.16f + 0.02f * t, 0.0f, 0.0f});
    }
    files.push_back({"_cmt_cam_.cmt", CmtpWriter_Build({camera}, true, 0x20000), false});
    std::vector<std::uint8_t> archive;
    std::string error;
    if (!ParWriter_Build(files, ParWriterOptions{}, &archive, &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot build gamedata_install.par: %s\n", error.c_str());
        return false;
    }
    std::ofstream out(root / "gamedata_install.par", std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-demo: cannot write gamedata_install.par\n");
        return false;
    }
    return true;
}

// The global flag table the game state loads at start: a few flags of the demo, big-endian as the
// authored files are.
bool WriteGlobalFlags(const fs::path& root)
{
    GflbSpec spec;
    spec.flags = {{"demo_boot_seen", 0x01000000},
                  {"demo_tutorial_done", 0x01000001},
                  {"demo_stage_clear", 0x01000002},
                  {"demo_menu_unlocked", 0x02000000}};
    for (const GflbFlagSpec& flag : spec.flags)
        spec.listOrder.push_back(flag.name);
    const std::vector<std::uint8_t> block = GflbWriter_Build(spec, true, 0x10001);
    std::ofstream out(root / "global_flags.gfl", std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-demo: cannot write global_flags.gfl\n");
        return false;
    }
    return true;
}

constexpr const char* kDemoUsage =
    "usage: halvane-demo OUTDIR [--dao-input N] [--adapter-description TEXT] [--locale LCID]\n";

constexpr const char* kDemoHelp =
    "\n"
    "Writes a small installation folder that Halvane boots on: savedata/UserCFG.txt and the key\n"
    "captions (through the configuration library, as the launcher writes them), profile.ini, the\n"
    "shader module, the projection and particle shader archives, the parameter tables (db.par), the\n"
    "character archive (chara.par), the motion archive (motion.par), the two logo movies (movie/*.sfd),\n"
    "global_flags.gfl, the Lua scripts (lua.par, lua/sys.par, lua/seq.par), the 2D layouts (2d.par), the\n"
    "font descriptions (font.par), string_tbl/string_tbl_en.stb and the sound archives and definitions\n"
    "(sound/).\n"
    "OUTDIR is created when missing.\n"
    "  --dao-input N               \"DaoInput\" of the profile's \"GameOption\" (a whole number, 0 by default)\n"
    "  --adapter-description TEXT  names this adapter in the configuration instead of the machine's\n"
    "  --locale LCID               records the installation language (1031, 1033, 1036, 1040 or 3082)\n";

// A whole decimal number, nothing before or after it.
bool ParseWholeNumber(const char* text, long low, long high, long* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// 0 when the options are usable, 2 after printing why they are not (or the help, with exit 0 after).
int ParseOptions(int argc, char** argv, DemoOptions* options, bool* helpShown)
{
    *helpShown = false;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            std::fputs(kDemoUsage, stdout);
            std::fputs(kDemoHelp, stdout);
            *helpShown = true;
            return 0;
        }
        if (option.empty() || option[0] != '-')
        {
            if (folder != nullptr)
            {
                std::fprintf(stderr, "halvane-demo: one output folder only (\"%s\" and \"%s\")\n", folder, argv[i]);
                return 2;
            }
            folder = argv[i];
            continue;
        }
        if (option != "--dao-input" && option != "--adapter-description" && option != "--locale")
        {
            std::fprintf(stderr, "halvane-demo: unknown option %s\n", argv[i]);
            return 2;
        }
        if (i + 1 >= argc)
        {
            std::fprintf(stderr, "halvane-demo: %s needs a value\n", argv[i]);
            return 2;
        }
        const char* value = argv[++i];
        long number = 0;
        if (option == "--dao-input")
        {
            if (!ParseWholeNumber(value, INT_MIN, INT_MAX, &number))
            {
                std::fprintf(stderr, "halvane-demo: --dao-input \"%s\" is not a whole number\n", value);
                return 2;
            }
            options->daoInput = static_cast<int>(number);
        }
        else if (option == "--adapter-description")
            options->adapterDescription = value;
        else
        {
            if (!ParseWholeNumber(value, 0, INT_MAX, &number))
            {
                std::fprintf(stderr, "halvane-demo: --locale \"%s\" is not a number such as 1033\n", value);
                return 2;
            }
            options->locale = value;
        }
    }
    if (folder == nullptr)
    {
        std::fputs(kDemoUsage, stderr);
        return 2;
    }
    options->root = fs::absolute(folder);
    return 0;
}

int Run(int argc, char** argv)
{
    DemoOptions options;
    bool helpShown = false;
    if (const int usage = ParseOptions(argc, argv, &options, &helpShown); usage != 0 || helpShown)
        return usage;
    const fs::path& root = options.root;
    std::error_code ec;
    fs::create_directories(root / "savedata", ec);
    if (ec)
    {
        std::fprintf(stderr, "halvane-demo: cannot create %s: %s\n", (root / "savedata").c_str(), ec.message().c_str());
        return 1;
    }
    if (!WriteUserConfiguration(root, options) || !WriteProfile(root, options.daoInput) || !InstallShaderModule(root) ||
        !WriteProjectionShaders(root) || !WriteParticleShaders(root) || !WriteParameterTables(root) ||
        !WriteCharacterArchive(root) || !WriteLogoMovies(root) || !WriteGlobalFlags(root) ||
        !WriteMotionArchive(root) || !DemoLua_Write(root) || !UiDemo_Write(root) || !WriteSoundContent(root) ||
        !WriteInstallModels(root) || (options.locale != nullptr && !WriteLocale(options.locale)))
        return 1;
    std::printf("halvane-demo: content in %s\n", root.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-demo", Run, argc, argv);
}
