// Printing TinyXML documents the way the configuration files are written: one element per line,
// four spaces of indentation per level, CR LF line ends (the files' text-mode form), no byte-order
// mark, empty elements closed with " />".
//
//   std::string text = XmlWriter_Print(document);
//   XmlWriter_WriteFile("savedata/UserCFG.txt", text);   // false, and the old file kept, when it cannot be written
//
// Thread contract: pure, apart from the file written.
#pragma once

#include <string>

class TiXmlDocument;

std::string XmlWriter_Print(const TiXmlDocument& document);
// Replaces the file whole through a temporary file beside it (host/state_file.h): an interrupted or
// refused write (read-only file, folder in its place, full disk) leaves the old file as it was.
bool XmlWriter_WriteFile(const char* path, const std::string& text);
