// Feeds mutated save images to the reader of a slot's data file and to what
// a load takes from it: the header, the data area with its variable block
// and the replay block. The first byte says whether the rest is the file
// as it lies on disk (odd) or the unpacked image, which is zipped first
// (even). Nothing may read past the file, every kept part must lie within
// it, and an image built from what was read must read back the same.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/folders.h"
#include "scenario/saves/save_slot_file.h"
#include "script/script_variables.h"
#include "tests/support/fuzz_temp_folder.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

constexpr int kSlot = 5;

// The slot's data file in a folder of this run's own, made once.
const std::wstring& SlotFile() {
    static const solvenk::testing::FuzzTempFolder home("save-slot-fuzz");
    static const std::wstring file = [] {
        setenv("SOLVENK_HOME", home.path().c_str(), 1);
        CPathTable::Init(product::kKeyPathW);
        const std::wstring path = SaveSlotPath(kSlot, L".dat");
        std::filesystem::create_directories(win::ToHostPath(path).parent_path());
        return path;
    }();
    return file;
}

// What a load reads of the object: the variables of its block and the
// replay records, each inside its own part.
void CheckLoadedParts(const save_data_t& save) {
    if (const std::optional<std::size_t> block = VariableBlockLength(save.data)) {
        if (*block > save.data.size()) __builtin_trap();
        script_var_map_t cells;
        LoadScriptVariables(cells, {save.data.data(), *block});
        for (const auto& [name, cell] : cells)
            if (name.size() >= *block) __builtin_trap();
    }
    if (const std::optional<replay_block_t> replay = ParseReplayBlock(save.replay)) {
        if (12 + 8 * replay->records.size() > save.replay.size()) __builtin_trap();
        const std::vector<std::uint8_t> rebuilt =
            BuildReplayBlock(replay->page_counter, replay->records);
        if (ParseReplayBlock(rebuilt) != replay) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    if (size == 0) return 0;
    const std::wstring& path = SlotFile();
    const bool as_file = (data[0] & 1) != 0;
    const std::uint8_t* bytes = data + 1;
    const auto count = static_cast<win::Dword>(size - 1);
    if (as_file) {
        std::ofstream out(win::ToHostPath(path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    } else if (!SaveZippedFile(path.c_str(), bytes, count, /*flush=*/false)) {
        __builtin_trap();
    }
    save_data_t save;
    if (!ReadSaveFile(path.c_str(), save)) return 0;
    if (save.header.product_code.size() > 64 || save.header.caption.size() > 64 ||
        save.header.script.size() > 32 || save.header.label.size() > 32)
        __builtin_trap();
    if (!as_file) {
        // Every part lies within the image it came from.
        if (208 + 4 + save.data.size() + (save.replay.empty() ? 0 : 4 + save.replay.size()) > count)
            __builtin_trap();
    }
    CheckLoadedParts(save);
    // What was read, written back, reads back the same (texts cut to their
    // fields as the writer cuts them).
    save_data_t written = save;
    written.header.product_code.resize(
        std::min<std::size_t>(written.header.product_code.size(), 63));
    written.header.caption.resize(std::min<std::size_t>(written.header.caption.size(), 63));
    written.header.script.resize(std::min<std::size_t>(written.header.script.size(), 31));
    written.header.label.resize(std::min<std::size_t>(written.header.label.size(), 31));
    save_data_t again;
    if (!ParseSaveImage(BuildSaveImage(written), again)) __builtin_trap();
    written.header.length = again.header.length;
    if (again.header != written.header || again.data != written.data ||
        again.replay != written.replay)
        __builtin_trap();
    return 0;
}
