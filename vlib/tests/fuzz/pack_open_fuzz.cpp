// Fuzzes pack archives through OpenPack itself: the input is put down as an
// archive file and opened as at start-up. When it mounts, the target reads
// the archive's directory the same way to learn its names, then looks every
// entry up and reads it whole, in part and by size only, into buffers of
// exactly the size asked for. The first byte picks the input's shape: odd,
// the archive file itself; even, the archive with its directory unpacked
// (see PackUnpacked), so that mutations reach the records and the data
// rather than breaking the directory's deflate stream.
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
#include "platform/win/byte_writer.h"
#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/event.h"
#include "platform/win/folders.h"
#include "tests/support/fuzz_temp_folder.h"
#include "vlib/pack.h"
#include "vlib/pack_index.h"
#include "vlib/zip.h"

namespace {

// Entries are read up to this many bytes, to keep runs fast.
constexpr win::Dword kMaxRead = 1 << 16;
constexpr std::size_t kMaxEntries = 64;

// The archive's file, in a folder of its own.
const std::filesystem::path& ArchivePath() {
    static const solvenk::testing::FuzzTempFolder folder("pack-fuzz");
    static const std::filesystem::path path = [] {
        log_enabled = 0;  // refusals log a line each; the log is not under test
        win::SetDebugOutputSink([](std::wstring_view) {});
        return folder.path() / "fuzz.pak";
    }();
    return path;
}

// The archive file from its unpacked form: header, info, a 16-bit directory
// length, the inflated directory, then the data area. The header and info
// sizes take their plain values and the directory sizes are filled in here.
std::vector<std::uint8_t> PackUnpacked(std::span<const std::uint8_t> in) {
    if (in.size() < kPackHeaderSize + kPackInfoSize + 2) return {};
    SPackHeader header = ReadPackHeader(in);
    header.header_size = kPackHeaderSize;
    SPackInfo info = ReadPackInfo(in.subspan(kPackHeaderSize));
    info.info_size = kPackInfoSize;
    const std::span<const std::uint8_t> rest = in.subspan(kPackHeaderSize + kPackInfoSize);
    const std::size_t length = std::min<std::size_t>(rest[0] | rest[1] << 8, rest.size() - 2);
    const std::span<const std::uint8_t> directory = rest.subspan(2, length);
    const std::span<const std::uint8_t> data_area = rest.subspan(2 + length);
    _CZip zip(0);
    if (zip.start_deflate(Z_DEFAULT_COMPRESSION) != Z_OK) return {};
    std::vector<std::uint8_t> packed(zip.deflate_bound(length) + 16);
    zip.set_input(directory.data(), length);
    zip.set_output(packed.data(), packed.size());
    if (zip.flush(Z_FINISH) != Z_STREAM_END) return {};
    packed.resize(zip.produced());
    info.directory_size = static_cast<std::uint32_t>(length);
    info.packed_directory_size = static_cast<std::uint32_t>(packed.size());
    win::ByteWriter out;
    WritePackHeader(header, out);
    WritePackInfo(info, out);
    std::vector<std::uint8_t> file = out.Take();
    file.insert(file.end(), packed.begin(), packed.end());
    file.insert(file.end(), data_area.begin(), data_area.end());
    return file;
}

// The archive's directory as OpenPack reads it, indexed on its own; false
// when it does not read (OpenPack has refused such an archive).
bool ReadIndex(std::span<const std::uint8_t> file, PackIndex* index) {
    if (file.size() < kPackHeaderSize) return false;
    const SPackHeader header = ReadPackHeader(file);
    if (header.header_size < kPackHeaderSize ||
        std::uint64_t{header.header_size} + kPackInfoSize > file.size()) {
        return false;
    }
    const SPackInfo info = ReadPackInfo(file.subspan(header.header_size));
    const std::uint64_t start = std::uint64_t{header.header_size} + info.info_size;
    if (start > file.size() || info.packed_directory_size > file.size() - start) return false;
    // Never a null output buffer, which zlib refuses even for no output.
    std::vector<std::uint8_t> directory(std::max<std::uint32_t>(info.directory_size, 1));
    _CZip zip(0);
    if (zip.start_inflate() != Z_OK) return false;
    zip.set_input(file.data() + start, info.packed_directory_size);
    zip.set_output(directory.data(), info.directory_size);
    if (zip.flush(Z_FINISH) != Z_STREAM_END || zip.produced() != info.directory_size) return false;
    std::vector<PackRecord> records;
    if (!ParsePackDirectory(std::span(directory).first(info.directory_size), info.root_count,
                            &records)) {
        return false;
    }
    const unsigned code_page =
        header.name_encoding != 0 ? win::kCodePageUtf8 : win::kCodePageThreadAnsi;
    index->Merge(PackTree::Build(records, info.root_count, code_page), 0);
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

void Walk(const PackIndex& index, std::uint32_t folder, const std::wstring& prefix, bool exact,
          std::size_t* entries) {
    bool empty = true;
    index.ForEachChild(folder, [&](std::uint32_t child) {
        empty = false;
        if (*entries >= kMaxEntries) return;
        const SPackNode& node = index.node(child);
        const std::wstring key(node.key);
        const std::wstring path = prefix + key;
        const bool exact_name = exact && PlainName(key);
        if (index.IsFolder(child)) {
            Walk(index, child, path + L"\\", exact_name, entries);
        } else {
            ++*entries;
            ReadEntry(path, node, exact_name);
        }
    });
    // Wildcards find something whenever the folder has an entry.
    SPackFind find;
    if (FindPackEntry(find, (prefix + L"*").c_str()) == empty && exact) __builtin_trap();
    FindPackEntry(find, (prefix + L"?*").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    std::vector<std::uint8_t> packed;
    if (!(data[0] & 1)) {
        packed = PackUnpacked(input);
        if (packed.empty()) return 0;
    }
    const std::span<const std::uint8_t> file = (data[0] & 1) ? input : std::span(packed);
    const std::filesystem::path& path = ArchivePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    reset_packs_for_testing();
    auto event = win::CreateEvent(/*manual_reset=*/true, /*initial_state=*/false);
    const bool opened = OpenPack(win::FromHostPath(path).c_str(), event);
    if (event->Wait(win::kInfinite) != win::kWaitObject0) __builtin_trap();
    if (!opened) return 0;
    PackIndex index;
    if (!ReadIndex(file, &index)) __builtin_trap();  // OpenPack read it
    std::size_t entries = 0;
    Walk(index, PackIndex::kRoot, L"", true, &entries);
    reset_packs_for_testing();
    return 0;
}
