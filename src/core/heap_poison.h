// Internal to the heaps and pools: AddressSanitizer poisoning of free memory and block headers.
//
// In the test preset (HALVANE_ASAN_POISON) every free payload and every block header is poisoned, so
// a use after free or a write just before a block inside our own heaps is caught. The allocator code
// that reads headers and free-list links is compiled without address checks (HEAP_RAW) and unpoisons
// exactly what it hands out.
#pragma once

#include <cstddef>

#if defined(HALVANE_ASAN_POISON)
#if defined(__SANITIZE_ADDRESS__)
#define HALVANE_HEAP_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVANE_HEAP_POISONING 1
#endif
#endif
#endif

#if defined(HALVANE_HEAP_POISONING)
#include <sanitizer/asan_interface.h>
#define HEAP_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define HEAP_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define HEAP_POISON(address, size) ((void)(address), (void)(size))
#define HEAP_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

#define HEAP_RAW __attribute__((no_sanitize("address")))
