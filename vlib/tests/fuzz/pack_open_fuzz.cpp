// Fuzzes pack archives through OpenPack itself: any bytes are put down as an
// archive file and opened as at start-up. When it mounts, the target reads
// the archive's directory the same way to learn its names, then looks every
// entry up and reads it whole, in part and by size only, into buffers of
// exactly the size asked for.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/event.h"
#include "platform/win/folders.h"
#include "vlib/pack.h"
#include "vlib/pack_index.h"
#include "vlib/zip.h"

namespace {

// Entries are read up to this many bytes, to keep runs fast.
constexpr win::Dword kMaxRead = 1 << 16;
constexpr std::size_t kMaxEntries = 64;

// The archive's file, in a fresh folder in memory where the system has one;
// removed when the process ends.
const std::filesystem::path& ArchivePath() {
    static const std::filesystem::path path = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/solvenk-pack-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr) __builtin_trap();
        log_enabled = 0;  // refusals log a line each; the log is not under test
        win::SetDebugOutputSink([](std::wstring_view) {});
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(ArchivePath().parent_path(), error);
        });
        return std::filesystem::path(made) / "fuzz.pak";
    }();
    return path;
}

// The archive's directory as OpenPack reads it, indexed on its own; false
// when it does not read (OpenPack has refused such an archive).
bool ReadIndex(std::span<const std::uint8_t> file, PackDirectory* root) {
    if (file.size() < kPackHeaderSize) return false;
    const SPackHeader header = ReadPackHeader(file);
    if (header.header_size < kPackHeaderSize ||
        std::uint64_t{header.header_size} + kPackInfoSize > file.size()) {
        return false;
    }
    const SPackInfo info = ReadPackInfo(file.subspan(header.header_size));
    const std::uint64_t start = std::uint64_t{header.header_size} + info.info_size;
    if (start > file.size() || info.packed_directory_size > file.size() - start) return false;
    std::vector<std::uint8_t> directory(info.directory_size);
    _CZip zip(0);
    if (zip.start_inflate() != Z_OK) return false;
    zip.set_input(file.data() + start, info.packed_directory_size);
    zip.set_output(directory.data(), directory.size());
    if (zip.flush(Z_FINISH) != Z_STREAM_END || zip.produced() != directory.size()) return false;
    std::vector<PackRecord> records;
    // No data limit: the names are wanted even where OpenPack's limit differs.
    if (!ParsePackDirectory(directory, info.root_count, ~std::uint64_t{0}, &records)) return false;
    const unsigned code_page =
        header.name_encoding != 0 ? win::kCodePageUtf8 : win::kCodePageThreadAnsi;
    BuildPackIndex(records, info.root_count, *root, 0, code_page);
    return true;
}

// A name the lookup can be asked for exactly: no separator, no wildcard.
bool PlainName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"\\*?") == std::wstring::npos;
}

void ReadEntry(const std::wstring& path, const SPackNode& node, bool exact_name) {
    SPackFind find;
    const bool found = FindPackEntry(find, path.c_str());
    if (exact_name && (!found || find.size != node.entry.size)) __builtin_trap();
    if (!found) return;
    win::Dword read = 0;
    if (!ReadPackEntry(path.c_str(), nullptr, 0, &read) ||
        read != static_cast<win::Dword>(find.size)) {
        __builtin_trap();
    }
    const auto whole = static_cast<win::Dword>(std::min<std::uint64_t>(find.size, kMaxRead));
    for (win::Dword count : {whole, whole / 2, win::Dword{1}}) {
        auto buffer = std::make_unique<std::uint8_t[]>(std::max<win::Dword>(count, 1));
        read = 0xFFFFFFFFu;
        if (ReadPackEntry(path.c_str(), buffer.get(), count, &read) &&
            read != std::min<std::uint64_t>(count, find.size)) {
            __builtin_trap();
        }
    }
}

void Walk(const PackDirectory& directory, const std::wstring& prefix, bool exact,
          std::size_t* entries) {
    for (const auto& [key, node] : directory) {
        if (*entries >= kMaxEntries) return;
        const std::wstring path = prefix + key;
        const bool exact_name = exact && PlainName(key);
        if (node.children) {
            Walk(*node.children, path + L"\\", exact_name, entries);
        } else {
            ++*entries;
            ReadEntry(path, node, exact_name);
        }
    }
    // Wildcards find something whenever the folder has an entry.
    SPackFind find;
    if (FindPackEntry(find, (prefix + L"*").c_str()) == directory.empty() && exact)
        __builtin_trap();
    FindPackEntry(find, (prefix + L"?*").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& path = ArchivePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    reset_packs_for_testing();
    auto event = win::CreateEvent(/*manual_reset=*/true, /*initial_state=*/false);
    const bool opened = OpenPack(win::FromHostPath(path).c_str(), event);
    if (event->Wait(win::kInfinite) != win::kWaitObject0) __builtin_trap();
    if (!opened) return 0;
    PackDirectory root;
    if (!ReadIndex(std::span(data, size), &root)) __builtin_trap();  // OpenPack read it
    std::size_t entries = 0;
    Walk(root, L"", true, &entries);
    reset_packs_for_testing();
    return 0;
}
