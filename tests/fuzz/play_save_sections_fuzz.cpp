// Fuzz target: the play save's section readers over arbitrary section bytes. The first byte picks
// the reader and the version, the rest is the section (an exact-size copy, so a read past it is
// caught by the sanitizer). Every reader must stop at the section's end and never overrun a record.
#include "game/play_save_sections.h"
#include "stage/stage_object.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const std::uint8_t selector = data[0];
    std::vector<std::uint8_t> section(data + 1, data + size);
    const std::uint32_t version = (selector & 0x80) != 0 ? 0x10004 : 0x10003;
    SaveStream stream = SaveStream_Begin(section.data(), static_cast<std::uint32_t>(section.size()), version);
    StageObjectSave object;
    switch (selector & 0x7)
    {
    case 0:
        PlaySave_GetNamed(&stream, &object.named);
        if (std::memchr(object.named.name, 0, sizeof object.named.name) == nullptr)
            __builtin_trap();
        break;
    case 1:
        PlaySave_GetRecordVersioned(&stream, object.versioned, version);
        break;
    case 2:
        PlaySave_GetRecord30(&stream, object.record30);
        break;
    case 3:
        PlaySave_GetRecord7(&stream, object.record7);
        break;
    default:
        // A run of records as a section holds them.
        PlaySave_GetNamed(&stream, &object.named);
        PlaySave_GetRecordVersioned(&stream, object.versioned, version);
        PlaySave_GetRecord30(&stream, object.record30);
        SaveStream_ReadVec4(&stream, &object.transform1);
        break;
    }
    if (SaveStream_Offset(stream) > section.size())
        __builtin_trap();
    return 0;
}
