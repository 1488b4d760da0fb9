#include "net/room_settings.h"

#include <cstring>
#include <iconv.h>

namespace roomsettings
{

// One conversion with glibc's iconv; stops quietly at the first character it cannot convert.
std::size_t Convert(const char* to, const char* from, const char* input, std::size_t inputBytes, char* output,
                    std::size_t outputBytes)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    char* in = const_cast<char*>(input);
    char* out = output;
    std::size_t inLeft = inputBytes;
    std::size_t outLeft = outputBytes;
    iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    return outputBytes - outLeft;
}

} // namespace roomsettings

std::string RoomName_ToUtf8(const char16_t* name)
{
    if (name == nullptr)
        return {};
    std::size_t units = 0;
    while (units < kRoomNameUnits && name[units] != 0)
        ++units;
    char out[kRoomNameUnits * 4 + 4];
    std::size_t bytes =
        roomsettings::Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(name), units * 2, out, sizeof out);
    return std::string(out, bytes);
}

int RoomName_FromUtf8(const char* text, char16_t* name)
{
    std::memset(name, 0, sizeof(char16_t) * kRoomNameUnits);
    if (text == nullptr)
        return 0;
    // iconv converts whole characters only, so an output of 31 units never ends inside a pair.
    std::size_t bytes = roomsettings::Convert("UTF-16LE", "UTF-8", text, std::strlen(text),
                                              reinterpret_cast<char*>(name), (kRoomNameUnits - 1) * 2);
    return static_cast<int>(bytes / 2);
}

std::string Utf8_CutBytes(const char* text, std::size_t maxBytes)
{
    if (text == nullptr)
        return {};
    std::size_t length = strnlen(text, maxBytes + 1);
    if (length <= maxBytes)
        return std::string(text, length);
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text, cut);
}
