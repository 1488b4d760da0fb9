// The debugger output channel: texts a program writes for an attached debugger. Here they go to
// standard error and are kept (the last 64) so tests can see them.
//
//   OutputDebugStringA("\nWARNING: INPUT! ...\n");
//   OutputDebugStringW(u"Failed to Get RegistryData\n");
//   std::vector<std::string> seen = HostDebug_Messages();   // UTF-8
//
// Thread contract: any thread.
#pragma once

#include <string>
#include <vector>

void OutputDebugStringA(const char* text);
void OutputDebugStringW(const char16_t* text);

// The kept messages, oldest first (wide texts converted to UTF-8), and clearing them.
std::vector<std::string> HostDebug_Messages();
void HostDebug_ClearMessages();
