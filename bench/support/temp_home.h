// Fresh folders for benchmark runs under the system's temporary folder,
// removed with everything in them at the end: a plain one, and one that is
// the run's SOLVENK_HOME.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class TempFolder {
public:
    // "solvenk-<name>-" and six random characters; the path stays empty when
    // the folder cannot be made.
    explicit TempFolder(const std::string& name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("solvenk-" + name + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class TempHome {
public:
    TempHome() {
        if (!folder_.path().empty()) setenv("SOLVENK_HOME", folder_.path().c_str(), 1);
    }

private:
    TempFolder folder_{"bench"};
};
