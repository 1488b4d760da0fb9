// The texture-list archive: a whole-image archive whose root folder holds "0000list.txt" and DDS
// textures; the list numbers the textures, and each texture is handed to a texture set of the 2D UI
// under its list number.
//
//   FileRequest* r = TextureListArchive_Request("ui/menu_tex.par", 3);   // texture set 3
//
// "0000list.txt": lines end at CR or LF (a run of them is one line end). Line 1 is the number of
// names (decimal), line 2 is ignored, each following line up to that number is a texture path whose
// file name (folders dropped) is stored lower-cased for A-Z. A line longer than 127 characters is
// refused: its number keeps an empty name that no texture matches, so the later numbers stay right.
// The list must come before the textures in the folder: a DDS met without a list fails the parse.
// Thread contract: the parse runs on the loader's thread without its lock.
#pragma once

#include "resource/archive_request.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kTextureListLineMax = 127;

class TextureListArchiveRequest : public ParArchiveRequest
{
public:
    // Heap TEMP, AllocHigh, no name; MountKeepDevice, entry state 13, priority 0x3FFF.
    TextureListArchiveRequest(const char* path, std::int32_t setIndex);
    HRESULT Parse(void* image, std::uint32_t size) override;
    // Frees the name table, then the archive destruction.
    void Destroy(std::uint32_t deleteFlag) override;

    char** nameTable = nullptr; // blocks of the 2D heap
    std::int32_t nameCount = -1;
    std::int32_t setIndex = 0;
};

TextureListArchiveRequest* TextureListArchive_Request(const char* path, std::int32_t setIndex);

// Parses a texture list into the request's name table (replacing none: the table must be empty).
// Always succeeds; a count of 0 leaves no table.
void TextureList_Parse(TextureListArchiveRequest* request, const char* text, std::size_t length);
// The list number of a name (exact comparison), or -1.
std::int32_t TextureList_Find(const TextureListArchiveRequest* request, const char* name);
