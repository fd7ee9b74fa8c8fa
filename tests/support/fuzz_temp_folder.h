// A fresh folder for the files a fuzz target puts down, in memory where the
// system has /dev/shm (so that writes and fsync cost next to nothing), and
// removed when the target's process ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace solvenk::testing {

class FuzzTempFolder {
public:
    // `name` becomes part of the folder's name. A folder that cannot be
    // made stops the target: nothing it would test could run.
    explicit FuzzTempFolder(const char* name) {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/solvenk-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
        path_ = pattern;
    }
    ~FuzzTempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    FuzzTempFolder(const FuzzTempFolder&) = delete;
    FuzzTempFolder& operator=(const FuzzTempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace solvenk::testing
