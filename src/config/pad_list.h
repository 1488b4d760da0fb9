// The game controllers the launcher may assign: up to 32 DirectInput controllers in enumeration
// order, with their inputs, their last polled state and a force-feedback effect. Xbox 360 and
// PlayStation 3 controllers are only flagged, never listed (the game reads them its own way).
//
//   PadList_Enumerate(window);        // from _InitialiseDirectInput; appends after listed pads
//   _PollPad();                       // every listed pad
//   PadPressInfo press; _GetPadPressInfo(&press, 0);   // the input held on pad 0
//
// Thread contract: the launcher's thread only.
#pragma once

#include "host/com/guid.h"

// Stores the window, clears both flags and enumerates the attached controllers (needs the
// DirectInput interface); false when the enumeration call fails.
bool PadList_Enumerate(void* window);
// Zeroes the records and the count; with the interface, clears the flags and enumerates again.
void PadList_Reset();
// Releases every device and effect (library unload).
void PadList_Shutdown();

// Whether the management service names this product as an XInput controller ("IG_" in its device
// id with matching vendor and product ids). False when the service is unavailable.
bool IsXInputProduct(const GUID& productGuid);
