#include "config/shared/xml_values.h"

#include <climits>
#include <cstring>
#include <tinyxml.h>

bool XmlValues_ParseInt(const char* text, std::int32_t* out)
{
    if (text == nullptr || out == nullptr)
        return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= INT_MAX + 1LL)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    *out = static_cast<std::int32_t>(value);
    return true;
}

bool XmlValues_ReadInt(const TiXmlElement* element, const char* name, std::int32_t* out)
{
    if (element == nullptr)
        return false;
    return XmlValues_ParseInt(element->Attribute(name), out);
}

bool XmlValues_CopyText(const TiXmlElement* element, const char* name, char* field, std::size_t size)
{
    if (element == nullptr || field == nullptr || size == 0)
        return false;
    const char* text = element->Attribute(name);
    if (text == nullptr)
        return false;
    std::size_t n = std::strlen(text);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(field, text, n);
    field[n] = '\0';
    return true;
}

const TiXmlElement* XmlValues_Child(const TiXmlElement* parent, const char* name)
{
    return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}
