// LocalAlloc over the C heap.
#include "platform/win/local_alloc.h"

#include <cstdlib>

#include "platform/win/last_error.h"

namespace win {

void* LocalAlloc(Uint flags, std::size_t bytes) {
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    const std::size_t size = bytes == 0 ? 1 : bytes;
    void* block = (flags & kLmemZeroInit) ? std::calloc(size, 1) : std::malloc(size);
    if (block == nullptr) SetLastError(kErrorNotEnoughMemory);
    return block;
}

void* LocalFree(void* block) {
    std::free(block);
    // Lets a caller free and clear its pointer in one assignment.
    return nullptr;
}

}  // namespace win
