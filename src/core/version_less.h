// Version records of six 16-bit fields (major first), ordered field by field.
//
//   if (Version_Less(saved, current)) Upgrade(...);
//
// Thread contract: pure function.
#pragma once

#include <cstdint>

struct Version6
{
    std::uint16_t fields[6];
};

// Lexicographic: the first field that differs decides; equal versions are not less.
constexpr bool Version_Less(const Version6& a, const Version6& b)
{
    for (int i = 0; i < 6; ++i)
        if (a.fields[i] != b.fields[i])
            return a.fields[i] < b.fields[i];
    return false;
}
static_assert(Version_Less({{1, 2, 3, 4, 5, 6}}, {{1, 2, 4, 0, 0, 0}}) &&
                  !Version_Less({{1, 2, 3, 4, 5, 6}}, {{1, 2, 3, 4, 5, 6}}),
              "the first differing field decides");
