#include "config/xml_writer.h"

#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

std::string XmlWriter_Print(const TiXmlDocument& document)
{
    auto printer = std::make_unique<TiXmlPrinter>();
    printer->SetIndent("    ");
    printer->SetLineBreak("\r\n");
    document.Accept(printer.get());
    return printer->Str();
}

bool XmlWriter_WriteFile(const char* path, const std::string& text)
{
    // A new file rather than a truncated one: file systems that flush a truncated file's data on
    // close (to protect the usual replace-by-truncate pattern) would make every save wait for the
    // disk. Either way the old contents are gone once the write starts.
    unlink(path);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
