// A fresh folder under the system's temporary folder for benchmarks that
// write save files, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win/folders.h"

class SaveFolder {
public:
    SaveFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-save-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~SaveFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    // A file in the folder, as a system path.
    std::wstring Target() const { return win::FromHostPath(path_ / "save001.dat"); }

private:
    std::filesystem::path path_;
};
