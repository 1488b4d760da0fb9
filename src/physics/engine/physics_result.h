// Result codes of the physics engine beyond the common ones (core/result.h).
#pragma once

#include "core/result.h"

inline constexpr HRESULT E_PHYSICS_EMPTY = static_cast<HRESULT>(0x800710D8u); // empty broad phase, missing joint body
