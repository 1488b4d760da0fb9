#include "net/temp_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

char g_tempText[kTempTextBytes];

} // namespace

const char* Str_FormatTemp(const char* format, ...)
{
    std::memset(g_tempText, 0, sizeof g_tempText);
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_tempText, sizeof g_tempText, format, args);
    va_end(args);
    return g_tempText;
}
