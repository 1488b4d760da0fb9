#include "ui_demo_content.h"

#include "font_writer.h"
#include "layout_writer.h"
#include "par_writer.h"
#include "strb_writer.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace ui_demo_content_cpp
{

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::fprintf(stderr, "halvane-demo: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

bool WriteArchive(const std::filesystem::path& path, const std::vector<ParWriterFile>& files)
{
    std::vector<std::uint8_t> archive;
    std::string error;
    if (!ParWriter_Build(files, ParWriterOptions{}, &archive, &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot build %s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    return WriteBytes(path, archive);
}

// A loading background: a full-screen panel fading from black, a bar that grows over the pattern
// and a text box for the loading message. No textures, so it is ready as soon as it is attached.
std::vector<std::uint8_t> LoadingBackground(std::uint32_t tint)
{
    LayoutSpec spec;
    spec.canvasWidth = 1152;
    spec.canvasHeight = 720;
    LayoutElementSpec& element = spec.parts.emplace_back().elements.emplace_back();
    element.patterns = {{0, 60}, {1, 30}};
    LayoutNodeSpec panel = LayoutNode_Plain(1, 1152, 720, 2);
    for (LayoutTrackSet& set : panel.tracks)
    {
        set[kSurbTrackTranslateX] = LayoutTrack_Float(576.0f);
        set[kSurbTrackTranslateY] = LayoutTrack_Float(360.0f);
        for (std::uint32_t corner = kSurbTrackCorner0; corner <= kSurbTrackCorner3; ++corner)
            set[corner] = LayoutTrack_Word(tint);
    }
    panel.tracks[0][kSurbTrackColor] =
        LayoutTrack_Keys({LayoutKey_Blend(0, 0x00FFFFFFu, 1.0f / 30.0f, 0xFFFFFFFFu)}, 60);
    LayoutNodeSpec bar = LayoutNode_Plain(2, 400, 8, 2);
    bar.tracks[0][kSurbTrackTranslateY] = LayoutTrack_Float(300.0f);
    bar.tracks[0][kSurbTrackScaleX] = LayoutTrack_Keys({LayoutKey_Linear(0, 0.0f, 1.0f / 60.0f)}, 60);
    LayoutNodeSpec text = LayoutNode_Plain(3, 600, 40, 2);
    text.tracks[0][kSurbTrackTranslateY] = LayoutTrack_Float(250.0f);
    text.hasTextStyle = true;
    text.textStyle.alignment = 4; // centre of the middle line
    panel.children = {bar, text};
    element.roots = {panel};
    return LayoutWriter_Build(spec, true);
}

bool WriteLayouts(const std::filesystem::path& root)
{
    const std::uint32_t tints[6] = {0xFF402010u, 0xFF103020u, 0xFF201040u, 0xFF303030u, 0xFF104040u, 0xFF402040u};
    std::vector<ParWriterFile> files;
    for (int i = 0; i < 6; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "load_back%02d.sbb", i + 1);
        files.push_back({name, LoadingBackground(tints[i]), false});
    }
    return WriteArchive(root / "2d.par", files);
}

bool WriteFonts(const std::filesystem::path& root)
{
    std::vector<FontDescSpec> fonts(4);
    const char* names[4] = {"mincho", "gothic", "kelmar", "kigou"};
    for (int i = 0; i < 4; ++i)
        fonts[i].name = names[i];
    // Glyph textures are not part of the demo yet: the descriptions alone.
    return WriteArchive(root / "font.par", {{"font.fpf", FontWriter_Descriptions(fonts, true), false}});
}

bool WriteStringTable(const std::filesystem::path& root)
{
    std::vector<StrbMessageSpec> messages = {
        StrbText(1, "Now loading"), StrbText(2, "[[COLOR:RED]]Ready[[COLOR:WHITE]]"), StrbText(3, "Press any button")};
    StrbOptions options;
    options.bigEndian = true;
    return WriteBytes(root / "string_tbl" / "string_tbl_en.stb", StrbWriter_Build(messages, options));
}

} // namespace ui_demo_content_cpp

bool UiDemo_Write(const std::filesystem::path& root)
{
    return ui_demo_content_cpp::WriteLayouts(root) && ui_demo_content_cpp::WriteFonts(root) &&
           ui_demo_content_cpp::WriteStringTable(root);
}
