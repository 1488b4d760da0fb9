#include "host/registry/registry.h"

#include "host/com/utf.h"
#include "host/environment.h"
#include "host/state_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace registry_cpp
{

struct Value
{
    std::uint32_t type = REG_SZ;
    std::u16string text;
    std::uint32_t number = 0;
};

// Keys by full path ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), compared in upper case; values by name
// in upper case, keeping the name as first written.
struct KeyRecord
{
    std::string path; // as first written
    std::map<std::string, std::pair<std::string, Value>> values;
};
using Hive = std::map<std::string, KeyRecord>;

std::mutex g_lock;
std::map<HKEY, std::string> g_open; // handle -> key path (upper case)
HKEY g_nextHandle = 0x1000;

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

const char* RootName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    return nullptr;
}

std::string FilePath()
{
    return Host_HomeFolder() + "/registry.reg";
}

std::string Unquote(const std::string& text, std::size_t& pos)
{
    // text[pos] is the opening quote; returns the content and leaves pos after the closing quote.
    std::string out;
    for (++pos; pos < text.size() && text[pos] != '"'; ++pos)
    {
        if (text[pos] == '\\' && pos + 1 < text.size())
            ++pos;
        out += text[pos];
    }
    if (pos < text.size())
        ++pos;
    return out;
}

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n' || c == '\r')
            c = ' ';
        out += c;
    }
    return out + "\"";
}

// Lines that do not follow the format are skipped: the file is ours, but a hand edit must not
// take the registry down.
Hive LoadHive()
{
    Hive hive;
    std::ifstream in(FilePath(), std::ios::binary);
    std::string line;
    KeyRecord* current = nullptr;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        {
            std::string path = line.substr(1, line.size() - 2);
            KeyRecord& key = hive[Upper(path)];
            if (key.path.empty())
                key.path = path;
            current = &key;
            continue;
        }
        if (current == nullptr || line.empty() || line[0] != '"')
            continue;
        std::size_t pos = 0;
        std::string name = Unquote(line, pos);
        if (pos >= line.size() || line[pos] != '=')
            continue;
        ++pos;
        Value value;
        if (pos < line.size() && line[pos] == '"')
        {
            value.type = REG_SZ;
            value.text = HostUtf_8To16(Unquote(line, pos));
        }
        else if (line.compare(pos, 6, "dword:") == 0)
        {
            char* end = nullptr;
            unsigned long number = std::strtoul(line.c_str() + pos + 6, &end, 16);
            if (end == line.c_str() + pos + 6)
                continue;
            value.type = REG_DWORD;
            value.number = static_cast<std::uint32_t>(number);
        }
        else
            continue;
        current->values[Upper(name)] = {name, value};
    }
    return hive;
}

bool SaveHive(const Hive& hive)
{
    std::ostringstream text;
    for (const auto& [upper, key] : hive)
    {
        text << '[' << key.path << "]\n";
        for (const auto& [valueUpper, named] : key.values)
        {
            text << Quote(named.first) << '=';
            if (named.second.type == REG_DWORD)
            {
                char number[16];
                std::snprintf(number, sizeof number, "dword:%08x", named.second.number);
                text << number << '\n';
            }
            else
                text << Quote(HostUtf_16To8(named.second.text)) << '\n';
        }
        text << '\n';
    }
    return HostFile_MakeFolders(Host_HomeFolder()) && HostFile_WriteAtomically(FilePath(), text.str());
}

std::string KeyPath(HKEY root, const char16_t* subKey)
{
    const char* rootName = RootName(root);
    if (rootName == nullptr)
        return {};
    std::string path = rootName;
    std::string sub = subKey != nullptr ? HostUtf_16To8(subKey) : std::string();
    while (!sub.empty() && sub.back() == '\\')
        sub.pop_back();
    if (!sub.empty())
        path += "\\" + sub;
    return path;
}

// Resolves a handle or a root to an upper-case key path; empty when the handle is not open.
std::string HandlePath(HKEY key)
{
    if (const char* root = RootName(key))
        return root;
    auto it = g_open.find(key);
    return it != g_open.end() ? it->second : std::string();
}

HKEY NewHandle(const std::string& upperPath)
{
    HKEY handle = g_nextHandle++;
    g_open[handle] = upperPath;
    return handle;
}

} // namespace registry_cpp

LSTATUS RegOpenKeyExW(HKEY root, const char16_t* subKey, std::uint32_t /*options*/, std::uint32_t /*access*/, HKEY* out)
{
    if (out == nullptr)
        return ERROR_INVALID_PARAMETER;
    *out = 0;
    std::lock_guard<std::mutex> guard(registry_cpp::g_lock);
    std::string base = registry_cpp::HandlePath(root);
    if (base.empty())
        return ERROR_INVALID_HANDLE;
    std::string path = base;
    if (subKey != nullptr && *subKey != 0)
    {
        path.push_back('\\');
        path.append(HostUtf_16To8(subKey));
    }
    path = registry_cpp::Upper(path);
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    registry_cpp::Hive hive = registry_cpp::LoadHive();
    bool exists = registry_cpp::RootName(root) != nullptr && (subKey == nullptr || *subKey == 0);
    for (const auto& [upper, key] : hive)
        if (upper.compare(0, path.size(), path) == 0 && (upper.size() == path.size() || upper[path.size()] == '\\'))
            exists = true;
    if (!exists)
        return ERROR_FILE_NOT_FOUND;
    *out = registry_cpp::NewHandle(path);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY root, const char16_t* subKey, HKEY* out)
{
    if (out == nullptr)
        return ERROR_INVALID_PARAMETER;
    *out = 0;
    std::string path = registry_cpp::KeyPath(root, subKey);
    if (path.empty())
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(registry_cpp::g_lock);
    registry_cpp::Hive hive = registry_cpp::LoadHive();
    registry_cpp::KeyRecord& key = hive[registry_cpp::Upper(path)];
    if (key.path.empty())
    {
        key.path = path;
        if (!registry_cpp::SaveHive(hive))
            return ERROR_ACCESS_DENIED;
    }
    *out = registry_cpp::NewHandle(registry_cpp::Upper(path));
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, const char16_t* name, std::uint32_t* /*reserved*/, std::uint32_t* type,
                         std::uint8_t* data, std::uint32_t* size)
{
    std::lock_guard<std::mutex> guard(registry_cpp::g_lock);
    auto open = registry_cpp::g_open.find(key);
    if (open == registry_cpp::g_open.end())
        return ERROR_INVALID_HANDLE;
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;
    registry_cpp::Hive hive = registry_cpp::LoadHive();
    auto record = hive.find(open->second);
    if (record == hive.end())
        return ERROR_FILE_NOT_FOUND;
    auto value = record->second.values.find(registry_cpp::Upper(name != nullptr ? HostUtf_16To8(name) : std::string()));
    if (value == record->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    const registry_cpp::Value& v = value->second.second;
    std::vector<std::uint8_t> bytes;
    if (v.type == REG_DWORD)
    {
        bytes.resize(4);
        std::memcpy(bytes.data(), &v.number, 4);
    }
    else
    {
        bytes.resize((v.text.size() + 1) * 2);
        std::memcpy(bytes.data(), v.text.c_str(), bytes.size());
    }
    if (type != nullptr)
        *type = v.type;
    if (size == nullptr)
        return ERROR_SUCCESS;
    std::uint32_t capacity = *size;
    *size = static_cast<std::uint32_t>(bytes.size());
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (capacity < bytes.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, const char16_t* name, std::uint32_t /*reserved*/, std::uint32_t type,
                       const std::uint8_t* data, std::uint32_t size)
{
    std::lock_guard<std::mutex> guard(registry_cpp::g_lock);
    auto open = registry_cpp::g_open.find(key);
    if (open == registry_cpp::g_open.end())
        return ERROR_INVALID_HANDLE;
    registry_cpp::Value v;
    v.type = type;
    if (type == REG_DWORD)
    {
        if (data == nullptr || size != 4)
            return ERROR_INVALID_PARAMETER;
        std::memcpy(&v.number, data, 4);
    }
    else if (type == REG_SZ)
    {
        if (data == nullptr && size != 0)
            return ERROR_INVALID_PARAMETER;
        std::u16string text(size / 2, u'\0');
        if (size >= 2)
            std::memcpy(text.data(), data, text.size() * 2);
        text = text.c_str(); // up to the terminator
        v.text = text;
    }
    else
        return ERROR_INVALID_PARAMETER;
    registry_cpp::Hive hive = registry_cpp::LoadHive();
    auto record = hive.find(open->second);
    if (record == hive.end())
        return ERROR_FILE_NOT_FOUND;
    std::string valueName = name != nullptr ? HostUtf_16To8(name) : std::string();
    record->second.values[registry_cpp::Upper(valueName)] = {valueName, v};
    return registry_cpp::SaveHive(hive) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegDeleteValueW(HKEY key, const char16_t* name)
{
    std::lock_guard<std::mutex> guard(registry_cpp::g_lock);
    auto open = registry_cpp::g_open.find(key);
    if (open == registry_cpp::g_open.end())
        return ERROR_INVALID_HANDLE;
    registry_cpp::Hive hive = registry_cpp::LoadHive();
    auto record = hive.find(open->second);
    if (record == hive.end() ||
        record->second.values.erase(registry_cpp::Upper(name != nullptr ? HostUtf_16To8(name) : "")) == 0)
        return ERROR_FILE_NOT_FOUND;
    return registry_cpp::SaveHive(hive) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegCloseKey(HKEY key)
{
    std::lock_guard<std::mutex> guard(registry_cpp::g_lock);
    return registry_cpp::g_open.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int HostRegistry_OpenKeyCount()
{
    std::lock_guard<std::mutex> guard(registry_cpp::g_lock);
    return static_cast<int>(registry_cpp::g_open.size());
}

std::string HostRegistry_FilePath()
{
    return registry_cpp::FilePath();
}

bool HostRegistry_SetString(HKEY root, const std::u16string& subKey, const std::u16string& name,
                            const std::u16string& value)
{
    HKEY key = 0;
    if (RegCreateKeyExW(root, subKey.c_str(), &key) != ERROR_SUCCESS)
        return false;
    LSTATUS status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const std::uint8_t*>(value.c_str()),
                                    static_cast<std::uint32_t>((value.size() + 1) * 2));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool HostRegistry_DeleteKey(HKEY root, const std::u16string& subKey)
{
    std::string path = registry_cpp::Upper(registry_cpp::KeyPath(root, subKey.c_str()));
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> guard(registry_cpp::g_lock);
    registry_cpp::Hive hive = registry_cpp::LoadHive();
    bool removed = false;
    for (auto it = hive.begin(); it != hive.end();)
    {
        if (it->first.compare(0, path.size(), path) == 0 &&
            (it->first.size() == path.size() || it->first[path.size()] == '\\'))
        {
            it = hive.erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed && registry_cpp::SaveHive(hive);
}
