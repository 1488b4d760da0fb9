#include "config/xml_writer.h"

#include "host/state_file.h"

#include <memory>
#include <tinyxml.h>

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
    return path != nullptr && HostFile_WriteAtomically(path, text);
}
