// Printing TinyXML documents the way the configuration files are written: one element per line,
// four spaces of indentation per level, CR LF line ends (the files' text-mode form), no byte-order
// mark, empty elements closed with " />".
//
//   std::string text = XmlWriter_Print(document);
//   XmlWriter_WriteFile("savedata/UserCFG.txt", text);   // false when the file cannot be written
//
// Thread contract: pure, apart from the file written.
#pragma once

#include <string>

class TiXmlDocument;

std::string XmlWriter_Print(const TiXmlDocument& document);
// Writes the whole text or nothing useful: a partial write leaves a file the readers reject.
bool XmlWriter_WriteFile(const char* path, const std::string& text);
