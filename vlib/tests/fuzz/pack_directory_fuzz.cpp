// Fuzzes the reading of a pack archive's directory. The first byte picks the
// input's shape: even, an inflated directory (a 4-byte root count, then the
// records); odd, the start of an archive file (header, info block and packed
// directory), which goes through header checks and inflation first.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/win/code_page.h"
#include "vlib/pack_index.h"
#include "vlib/zip.h"

namespace {

void Index(std::span<const std::uint8_t> directory, std::uint32_t root_count, unsigned code_page) {
    std::vector<PackRecord> records;
    if (!ParsePackDirectory(directory, root_count, &records)) return;
    PackIndex index;
    index.Merge(PackTree::Build(records, root_count, code_page), 0);
    index.Merge(PackTree::Build(records, root_count, code_page), 1);  // merging into itself
}

void Archive(std::span<const std::uint8_t> file) {
    if (file.size() < kPackHeaderSize) return;
    const SPackHeader header = ReadPackHeader(file);
    if (header.header_size < kPackHeaderSize || header.header_size + kPackInfoSize > file.size())
        return;
    const SPackInfo info = ReadPackInfo(file.subspan(header.header_size));
    const std::uint64_t start = std::uint64_t{header.header_size} + info.info_size;
    if (start > file.size() || info.packed_directory_size > file.size() - start) return;
    if (info.directory_size > std::uint64_t{info.packed_directory_size} * 1032 + 64) return;
    std::vector<std::uint8_t> directory(info.directory_size);
    _CZip zip(0);
    if (zip.start_inflate() != Z_OK) return;
    zip.set_input(file.data() + start, info.packed_directory_size);
    zip.set_output(directory.data(), directory.size());
    if (zip.flush(Z_FINISH) != Z_STREAM_END || zip.produced() != directory.size()) return;
    Index(directory, info.root_count,
          header.name_encoding ? win::kCodePageUtf8 : win::kCodePageShiftJis);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    if (data[0] & 1) {
        Archive(input);
    } else if (input.size() >= 4) {
        const std::uint32_t root_count =
            input[0] | input[1] << 8 | input[2] << 16 | std::uint32_t{input[3]} << 24;
        Index(input.subspan(4), root_count,
              (data[0] & 2) ? win::kCodePageUtf8 : win::kCodePageShiftJis);
    }
    return 0;
}
