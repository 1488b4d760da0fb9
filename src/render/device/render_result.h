// Result codes of the device layer beyond the shared ones of core/result.h: an empty wrapper, a
// wrapper that already holds an object, and a device in an unexpected state.
//
//   if (object->texture != nullptr) return CO_E_ALREADYINITIALIZED;
//
// Thread contract: constants.
#pragma once

#include "core/result.h"

inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = static_cast<HRESULT>(0x800401F1u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
