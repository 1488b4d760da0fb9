#include "config/shared/xml_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

namespace xml_file
{

// TinyXML opens an element at '<' followed by a letter, '_' or any byte from 127 up.
bool StartsElementName(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

bool StartsWith(const char* at, const char* end, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return static_cast<std::size_t>(end - at) >= n && std::memcmp(at, prefix, n) == 0;
}

// Position just after `terminator` from `at`, or `end` when it never comes.
const char* SkipPast(const char* at, const char* end, const char* terminator)
{
    const std::size_t n = std::strlen(terminator);
    for (; static_cast<std::size_t>(end - at) >= n; ++at)
        if (std::memcmp(at, terminator, n) == 0)
            return at + n;
    return end;
}

// Reads the whole regular file at `path` into `text` (at most kXmlFileMaxBytes).
XmlFileStatus ReadRegularFile(const char* path, std::string* text)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? XmlFileStatus::Missing : XmlFileStatus::Unreadable;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::size_t>(info.st_size) > kXmlFileMaxBytes)
    {
        close(fd);
        return XmlFileStatus::Unreadable;
    }
    text->resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text->size())
    {
        const ssize_t n = read(fd, text->data() + done, text->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool shortRead = done < text->size();
    close(fd);
    if (shortRead)
        return XmlFileStatus::Unreadable;
    return XmlFileStatus::Loaded;
}

// Line ends as TinyXML's own file loader leaves them: CR LF and a lone CR become LF.
void NormalizeLineEnds(std::string* text)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < text->size(); ++i)
    {
        char c = (*text)[i];
        if (c == '\r')
        {
            c = '\n';
            if (i + 1 < text->size() && (*text)[i + 1] == '\n')
                ++i;
        }
        (*text)[out++] = c;
    }
    text->resize(out);
}

} // namespace xml_file

bool XmlFile_DepthWithin(const char* text, std::size_t size, int maxDepth)
{
    using namespace xml_file;
    const char* at = text;
    const char* const end = text + size;
    int depth = 0;
    while (at < end)
    {
        at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
        if (at == nullptr)
            break;
        if (StartsWith(at, end, "<!--"))
            at = SkipPast(at + 4, end, "-->");
        else if (StartsWith(at, end, "<![CDATA["))
            at = SkipPast(at + 9, end, "]]>");
        else if (StartsWith(at, end, "</"))
        {
            depth = depth > 0 ? depth - 1 : 0;
            at = SkipPast(at + 2, end, ">");
        }
        else if (at + 1 < end && StartsElementName(static_cast<unsigned char>(at[1])))
        {
            // An element's tag: quoted attribute values may hold '>' or "/>".
            const char* p = at + 1;
            bool closed = false;
            bool empty = false;
            while (p < end && !closed)
            {
                if (*p == '"' || *p == '\'')
                {
                    const char* q =
                        static_cast<const char*>(std::memchr(p + 1, *p, static_cast<std::size_t>(end - p - 1)));
                    p = q != nullptr ? q + 1 : end;
                }
                else if (*p == '>')
                {
                    closed = true;
                    empty = p[-1] == '/';
                    ++p;
                }
                else
                    ++p;
            }
            if (!empty && ++depth > maxDepth)
                return false;
            at = p;
        }
        else
            at = SkipPast(at + 1, end, ">"); // declaration, DTD or anything else the parser skips
    }
    return true;
}

XmlFileStatus XmlFile_Load(const char* path, TiXmlDocument* document)
{
    using namespace xml_file;
    if (path == nullptr || document == nullptr)
        return XmlFileStatus::Missing;
    std::string text;
    const XmlFileStatus read = ReadRegularFile(path, &text);
    if (read != XmlFileStatus::Loaded)
        return read;
    NormalizeLineEnds(&text);
    if (!XmlFile_DepthWithin(text.data(), text.size(), kXmlFileMaxDepth))
        return XmlFileStatus::Invalid;
    document->Clear();
    document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return document->Error() ? XmlFileStatus::Invalid : XmlFileStatus::Loaded;
}

const char* XmlFile_StatusText(XmlFileStatus status)
{
    switch (status)
    {
    case XmlFileStatus::Loaded:
        return "loaded";
    case XmlFileStatus::Missing:
        return "not found";
    case XmlFileStatus::Unreadable:
        return "not readable";
    case XmlFileStatus::Invalid:
        break;
    }
    return "not a valid configuration";
}
