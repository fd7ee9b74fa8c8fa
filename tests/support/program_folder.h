// A program folder of the test's own, "program" under the test's
// SOLVENK_HOME: while the object lives, the file layer's packs and path
// tables start empty and name files under it; the executable's folder comes
// back when it goes. For test executables that link the file layer.
#pragma once

#include <filesystem>

#include "core/product.h"
#include "platform/win/folders.h"
#include "tests/support/temp_home.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace solvenk::testing {

class ScopedProgramFolder {
public:
    ScopedProgramFolder() : path_(TempHome() / "program") {
        std::filesystem::create_directories(path_);
        win::OverrideProgramFolder(path_);
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
    }
    ~ScopedProgramFolder() {
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
    }
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace solvenk::testing
