// The program's string resources: one string-table block (ids 5000..5015, block 313) in the five
// resource languages 1031, 1033, 1034, 1036, 1040, filed with the host's resource table the first
// time anything asks for a string.
//
//   StringResources_Register();   // idempotent
//
// A block is 16 entries, each a 16-bit length followed by that many UTF-16 units.
// Thread contract: any thread (registration happens once).
#pragma once

inline constexpr unsigned kStringBlockFirstId = 5000;

void StringResources_Register();
