// The one allocator of blocks handed between modules (whole files, zipped
// data), shaped after LocalAlloc/LocalFree: whoever receives such a block
// frees it with LocalFree.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/win/types.h"

namespace win {

inline constexpr Uint kLmemFixed = 0x0;
inline constexpr Uint kLmemZeroInit = 0x40;

// A block of `bytes` bytes (a zero-byte request still gives a valid block);
// kLmemZeroInit clears it. Null with kErrorNotEnoughMemory on failure.
void* LocalAlloc(Uint flags, std::size_t bytes);

// Frees a block of LocalAlloc (null is allowed); always returns null.
void* LocalFree(void* block);

struct LocalDeleter {
    void operator()(void* block) const { LocalFree(block); }
};

// Owns a LocalAlloc block until release() hands it on.
template <typename T>
using LocalPtr = std::unique_ptr<T, LocalDeleter>;

}  // namespace win
