// Fuzzes restoring a ZF container, and checks that whatever it restores packs
// and restores again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "platform/win/local_alloc.h"
#include "vlib/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;  // failures log a line each; the file is not under test
    if (size > 0xFFFFFFFFu) return 0;
    win::Dword restored_size = 0;
    win::LocalPtr<std::uint8_t> restored(
        static_cast<std::uint8_t*>(ZipToByte(data, static_cast<win::Dword>(size), &restored_size)));
    if (!restored) return 0;
    win::Dword total = 0;
    win::LocalPtr<std::uint8_t> again(
        static_cast<std::uint8_t*>(ByteToZip(1, restored.get(), restored_size, &total)));
    if (!again) std::abort();
    win::Dword round_size = 0;
    win::LocalPtr<std::uint8_t> round(
        static_cast<std::uint8_t*>(ZipToByte(again.get(), total, &round_size)));
    if (!round || round_size != restored_size ||
        std::memcmp(round.get(), restored.get(), restored_size) != 0) {
        std::abort();
    }
    return 0;
}
