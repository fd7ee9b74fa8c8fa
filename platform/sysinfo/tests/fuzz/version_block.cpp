// Fuzzes the version-block lookup and the /proc and os-release readers: any
// bytes give an answer or a refusal, never a read outside the input, and a
// found value lies inside the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/sysinfo/memory_status.h"
#include "platform/sysinfo/os_version.h"
#include "platform/sysinfo/version_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that the sanitizers see any overread.
    const std::vector<std::uint8_t> block(data, data + size);
    static const wchar_t* const kQueries[] = {
        L"\\", L"\\VarFileInfo\\Translation", L"\\StringFileInfo\\041104b0\\ProductName",
        L"\\StringFileInfo\\041104b0\\FileDescription", L"\\\\x\\\\"};
    for (const wchar_t* query : kQueries) {
        const win::Byte* value = nullptr;
        win::Uint length = 0;
        if (win::VerQueryValue(block.data(), static_cast<win::Dword>(block.size()), query, &value,
                               &length)) {
            if (value < block.data() || value > block.data() + block.size()) std::abort();
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(block.data()), block.size());
    sysinfo::MemoryStatus status;
    sysinfo::ParseMeminfo(text, &status);
    sysinfo::CaptionFromOsRelease(text);
    int major, minor, build;
    sysinfo::ParseReleaseNumbers(text, &major, &minor, &build);
    return 0;
}
