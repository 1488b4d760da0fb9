// Packs the built-in texture images as the program carries them: each DDS file compressed into one
// SLLZ block, the blocks back to back, with a table of their sizes; and writes that as the C++ source
// compiled into the program (src/platform/draw/builtin_texture_data.cpp).
//
//   BuiltinTexturePack pack = BuiltinTexturePack_Build(BuiltinTextureArt_BuildAll());
//   std::string source = BuiltinTexturePack_Source(pack);
//
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BuiltinTexturePack
{
    std::vector<std::uint32_t> sizes; // bytes of each SLLZ block
    std::vector<std::uint8_t> bytes;  // the blocks back to back
};

BuiltinTexturePack BuiltinTexturePack_Build(const std::vector<std::vector<std::uint8_t>>& images);
std::string BuiltinTexturePack_Source(const BuiltinTexturePack& pack);

// The same source for another packed table: the leading comment, the header it includes and the
// prefix of its three names (prefix + "PackedSizes", "PackedBytes", "Packed"; the count constant is
// prefix + "Count").
struct BuiltinPackSourceNames
{
    std::string comment;
    std::string header;
    std::string prefix;
};
std::string BuiltinPack_Source(const BuiltinTexturePack& pack, const BuiltinPackSourceNames& names);
