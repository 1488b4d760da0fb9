// The configuration library's exported entry points live beside this file, each declared with
// HALVANE_CONFIG_EXPORT; everything else stays hidden.
#include "config/export.h"
