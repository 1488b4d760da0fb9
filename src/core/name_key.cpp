#include "core/name_key.h"

#include <cstring>

void NameKey_FromString(const char* text, NameKey* out)
{
    *out = NameKey_Make(text);
}

bool NameKey_Less(const NameKey& a, const NameKey& b)
{
    if (a.sum != b.sum)
        return a.sum < b.sum;
    for (int i = 0; i < kNameKeyLength; ++i)
    {
        auto ca = static_cast<signed char>(a.name[i]);
        auto cb = static_cast<signed char>(b.name[i]);
        if (ca != cb)
            return ca < cb;
    }
    return false;
}

bool NameKey_Equal(const NameKey& a, const NameKey& b)
{
    return std::memcmp(&a, &b, sizeof(NameKey)) == 0;
}
