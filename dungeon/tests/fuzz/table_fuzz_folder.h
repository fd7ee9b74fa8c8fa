// The program folder the table fuzz targets write their data file into,
// made once per run.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/product.h"
#include "platform/win/folders.h"
#include "tests/support/fuzz_temp_folder.h"
#include "vlib/path_table.h"

namespace dungeon_fuzz {

// Writes the bytes as the loose data file "data/<name>.dat".
inline void WriteTable(const char* name, const std::uint8_t* data, std::size_t size) {
    static const solvenk::testing::FuzzTempFolder home("dungeon-table-fuzz");
    static const std::filesystem::path folder = [] {
        setenv("SOLVENK_HOME", home.path().c_str(), 1);
        const std::filesystem::path program = home.path() / "program";
        std::filesystem::create_directories(program / "data");
        win::OverrideProgramFolder(program);
        CPathTable::Init(product::kKeyPathW);
        return program / "data";
    }();
    std::ofstream out(folder / (std::string(name) + ".dat"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace dungeon_fuzz
