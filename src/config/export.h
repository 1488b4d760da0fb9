// Marks a function as part of the configuration library's exported interface (C linkage, the name
// exactly as the launcher asks for it). Everything not marked stays hidden.
#pragma once

#define HALVANE_CONFIG_EXPORT extern "C" __attribute__((visibility("default")))
