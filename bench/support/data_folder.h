// A program folder of a benchmark's own with data files, for the benchmarks
// that load game data tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/temp_home.h"
#include "core/product.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "platform/win/folders.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

// A program folder of the benchmark's own with data files (removed at the
// end), the path tables set up over it and the tables forgotten.
class DataFolder {
public:
    DataFolder() {
        std::filesystem::create_directories(folder_.path() / "data");
        win::OverrideProgramFolder(folder_.path());
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        Forget();
    }
    ~DataFolder() {
        Forget();
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // The folder on the host, for resources outside "data".
    const std::filesystem::path& root() const { return folder_.path(); }

    // Writes "data\<name>.dat" and returns its path on the host.
    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path path = folder_.path() / "data" / (name + ".dat");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

private:
    static void Forget() {
        battle_config().unload();
        info::unload_master_tables();
    }

    TempFolder folder_{"data-bench"};
};
