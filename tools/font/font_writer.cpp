#include "font_writer.h"

#include "block_writer.h"
#include "core/name_key.h"

#include <cstring>

std::vector<std::uint8_t> FontWriter_Descriptions(const std::vector<FontDescSpec>& fonts, bool bigEndian)
{
    BlockWriter w(bigEndian);
    w.Header("FPRF", 1);
    w.U32(static_cast<std::uint32_t>(fonts.size()));
    w.U32(0);
    for (const FontDescSpec& font : fonts)
    {
        NameKey key{};
        NameKey_FromString(font.name.c_str(), &key);
        w.U16(key.sum);
        w.Raw(key.name, sizeof key.name);
        for (std::size_t i = 0; i < 32; ++i)
            w.U32(i < font.blockWords.size() ? font.blockWords[i] : 0);
        w.U64(font.pageMask);
        w.U8(static_cast<std::uint8_t>(font.blockWords.size() < 32 ? font.blockWords.size() : 32));
        w.U8(font.fixedAscii ? 1 : 0);
        w.U8(font.proportionalAscii ? 1 : 0);
        w.U8(font.metrics ? 1 : 0);
        w.U32(0);
    }
    w.FinishSize();
    return w.Take();
}

std::vector<std::uint8_t> FontWriter_Metrics(const std::vector<std::uint8_t>& advances, bool bigEndian)
{
    BlockWriter w(bigEndian);
    w.Header("FNTP", 1);
    for (std::size_t i = 0; i < 256; ++i)
        w.U8(i < advances.size() ? advances[i] : 0);
    w.FinishSize();
    return w.Take();
}
