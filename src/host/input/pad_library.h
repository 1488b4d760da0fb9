// The optional pad library of PlayStation-type pads ("libpad.dll"). It is not part of this host:
// loading it answers "absent", which callers treat as an ordinary configuration (those pads are
// then read through DirectInput). The calls exist so that the loader's path through them is real.
//
//   HostPadLibrary* lib = HostPadLibrary_Load("libpad.dll");
//   if (lib == nullptr) ... fall back
//   auto init = reinterpret_cast<int (*)(std::uint32_t)>(HostPadLibrary_Resolve(lib, "cellPadInit"));
//   HostPadLibrary_Unload(lib);
//
// A file of that name in the working folder is loaded as a run-time module when present, so a
// test could provide one; none ships. Thread contract: any thread.
#pragma once

struct HostPadLibrary;

// Null when the library cannot be loaded (the normal answer on this host).
HostPadLibrary* HostPadLibrary_Load(const char* fileName);
// Null when the entry point is missing or the library is null.
void* HostPadLibrary_Resolve(HostPadLibrary* library, const char* name);
void HostPadLibrary_Unload(HostPadLibrary* library);
// The reason of the last failed load ("not found", ...), for diagnostics.
const char* HostPadLibrary_LastError();
