// Feeds mutated bitmap files to the reader of a slot's thumbnail: the bytes
// are written as the slot's thumbnail file and read back with its record
// taken out. A thumbnail it accepts must have kept its text within the
// record and lost exactly the record's bytes; nothing may read past the file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/folders.h"
#include "scenario/saves/save_slot_file.h"
#include "tests/support/fuzz_temp_folder.h"
#include "vlib/path_table.h"

namespace {

constexpr int kSlot = 3;

// The slot's thumbnail path in a folder of this run's own, made once.
const std::filesystem::path& ThumbnailFile() {
    static const solvenk::testing::FuzzTempFolder home("thumbnail-fuzz");
    static const std::filesystem::path file = [] {
        setenv("SOLVENK_HOME", home.path().c_str(), 1);
        CPathTable::Init(product::kKeyPathW);
        const std::filesystem::path path = win::ToHostPath(SaveSlotPath(kSlot, L".bmp"));
        std::filesystem::create_directories(path.parent_path());
        return path;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    {
        std::ofstream out(ThumbnailFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    thumbnail_t thumbnail;
    if (ReadSlotThumbnail(kSlot, thumbnail) == 0) {
        if (thumbnail.text.size() > kThumbnailTextLimit) __builtin_trap();
        if (thumbnail.bitmap.size() + kThumbnailRecordSize != size) __builtin_trap();
    } else if (!thumbnail.text.empty() || !thumbnail.bitmap.empty()) {
        __builtin_trap();
    }
    return 0;
}
