// State files of the online service stand-in: the account, the achievements and the inbox.
#include "host/environment.h"
#include "host/online/online_internal.h"
#include "host/state_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hostonline
{

namespace
{

// Reads a whole small file; false when missing, unreadable or larger than the limit.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string* text, bool* missing)
{
    *missing = false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        *missing = errno == ENOENT;
        return false;
    }
    std::string data;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (data.size() > limit)
            return false;
    }
    *text = std::move(data);
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool IsPersona(const std::string& text)
{
    if (text.empty() || text.size() > kMaxPersonaBytes)
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

void Warn(const std::string& file, std::size_t line, const char* what)
{
    std::fprintf(stderr, "online service: %s line %zu: %s\n", file.c_str(), line, what);
}

std::string AccountText(const Account& account)
{
    std::string text;
    text += "steam_id=" + std::to_string(account.steamId) + "\n";
    text += "persona=" + account.persona + "\n";
    text += std::string("logged_on=") + (account.loggedOn ? "1" : "0") + "\n";
    text += "country=" + account.country + "\n";
    for (const Friend& f : account.friends)
        text += "friend=" + std::to_string(f.id) + " " + f.persona + "\n";
    return text;
}

} // namespace

bool ParseUint64(const std::string& text, std::uint64_t* value)
{
    if (text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    errno = 0;
    unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    *value = parsed;
    return true;
}

bool IsAchievementName(const char* name)
{
    if (name == nullptr)
        return false;
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length)
    {
        char c = name[length];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok || length >= 127)
            return false;
    }
    return length > 0;
}

std::string HomeFolder(const State& state)
{
    return state.home.empty() ? Host_HomeFolder() : state.home;
}

std::string StateFolder()
{
    return HomeFolder(GetState()) + "/online";
}

Account DefaultAccount()
{
    Account account;
    // A stable individual id for this user folder, in the service's individual-account range.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : HomeFolder(GetState()))
        hash = (hash ^ c) * 16777619u;
    account.steamId = 0x0110000100000000ull | ((hash & 0x7FFFFFFFu) | 1u);
    const char* user = std::getenv("USER");
    account.persona = user != nullptr && IsPersona(user) ? user : "Player";
    return account;
}

void ParseAccountText(const std::string& text, const std::string& source, Account* account)
{
    std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
        {
            Warn(source, i + 1, "not a key=value line");
            continue;
        }
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        std::uint64_t number = 0;
        if (key == "steam_id")
        {
            if (ParseUint64(value, &number) && number != 0)
                account->steamId = number;
            else
                Warn(source, i + 1, "steam_id is not a non-zero decimal number");
        }
        else if (key == "persona")
        {
            if (IsPersona(value))
                account->persona = value;
            else
                Warn(source, i + 1, "persona is empty, too long or holds control characters");
        }
        else if (key == "logged_on")
        {
            if (value == "0" || value == "1")
                account->loggedOn = value == "1";
            else
                Warn(source, i + 1, "logged_on is not 0 or 1");
        }
        else if (key == "country")
        {
            if (value.size() == 2 && std::isupper(static_cast<unsigned char>(value[0])) &&
                std::isupper(static_cast<unsigned char>(value[1])))
                account->country = value;
            else
                Warn(source, i + 1, "country is not two capital letters");
        }
        else if (key == "friend")
        {
            std::size_t space = value.find(' ');
            std::string id = value.substr(0, space);
            std::string persona = space == std::string::npos ? std::string() : value.substr(space + 1);
            if (account->friends.size() >= kMaxFriends)
                Warn(source, i + 1, "too many friends; the rest are ignored");
            else if (ParseUint64(id, &number) && number != 0 && IsPersona(persona))
                account->friends.push_back(Friend{number, persona});
            else
                Warn(source, i + 1, "friend is not \"<id> <persona>\"");
        }
        else
        {
            Warn(source, i + 1, "unknown key");
        }
    }
}

Account LoadOrCreateAccount()
{
    std::string folder = StateFolder();
    std::string path = folder + "/account.txt";
    Account account = DefaultAccount();
    std::string text;
    bool missing = false;
    if (!ReadSmallFile(path, kMaxStateFileBytes, &text, &missing))
    {
        if (!missing)
        {
            std::fprintf(stderr, "online service: %s cannot be read; using the defaults\n", path.c_str());
            return account;
        }
        if (!HostFile_MakeFolders(folder) || !HostFile_WriteAtomically(path, AccountText(account)))
            std::fprintf(stderr, "online service: %s cannot be written; the account is not kept\n", path.c_str());
        return account;
    }
    ParseAccountText(text, path, &account);
    return account;
}

std::set<std::string> LoadAchievements(std::uint32_t appId)
{
    std::string path = StateFolder() + "/stats_" + std::to_string(appId) + ".txt";
    std::set<std::string> names;
    std::string text;
    bool missing = false;
    if (!ReadSmallFile(path, kMaxStateFileBytes, &text, &missing))
    {
        if (!missing)
            std::fprintf(stderr, "online service: %s cannot be read; no achievements\n", path.c_str());
        return names;
    }
    std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("achievement=", 0) == 0 && IsAchievementName(line.c_str() + 12))
            names.insert(line.substr(12));
        else
            Warn(path, i + 1, "not an achievement=<name> line");
    }
    return names;
}

bool SaveAchievements(std::uint32_t appId, const std::set<std::string>& names)
{
    std::string folder = StateFolder();
    std::string text;
    for (const std::string& name : names)
        text += "achievement=" + name + "\n";
    return HostFile_MakeFolders(folder) &&
           HostFile_WriteAtomically(folder + "/stats_" + std::to_string(appId) + ".txt", text);
}

int ParseInboxText(State& state, const std::string& text, const std::string& fileName)
{
    int refused = 0;
    std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        std::stringstream words(lines[i]);
        std::string kind;
        std::string a;
        std::string b;
        std::string extra;
        words >> kind >> a >> b >> extra;
        if (kind.empty() || kind[0] == '#')
            continue;
        std::uint64_t lobby = 0;
        std::uint64_t friendId = 0;
        if (kind == "lobby_join_requested" && ParseUint64(a, &lobby) && lobby != 0 && ParseUint64(b, &friendId) &&
            extra.empty())
        {
            QueueLocked(state, kCallbackGameLobbyJoinRequested, GameLobbyJoinRequested{lobby, friendId});
        }
        else if (kind == "overlay_activated" && (a == "0" || a == "1") && b.empty())
        {
            QueueLocked(state, kCallbackGameOverlayActivated,
                        GameOverlayActivated{static_cast<std::uint8_t>(a == "1")});
        }
        else
        {
            Warn(fileName, i + 1, "not an inbox event");
            ++refused;
        }
    }
    return refused;
}

void DrainInboxLocked(State& state)
{
    std::string folder = StateFolder() + "/inbox";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name.find(".tmp") == std::string::npos)
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        std::string path = folder + "/" + name;
        struct stat info
        {
        };
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        std::string text;
        bool missing = false;
        if (!ReadSmallFile(path, kMaxInboxFileBytes, &text, &missing))
        {
            if (!missing)
                std::fprintf(stderr, "online service: inbox file %s is unreadable or larger than %zu bytes; dropped\n",
                             path.c_str(), kMaxInboxFileBytes);
        }
        else
        {
            ParseInboxText(state, text, path);
        }
        unlink(path.c_str());
    }
}

} // namespace hostonline
