// What the program tests read and keep: the program's log under a home
// folder (the test's own unless told), and pictures written to the test's
// output folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/image.h"
#include "tests/support/temp_home.h"

namespace solvenk::testing {

// The program's log under `home` as far as it is written (UTF-16 units
// narrowed by dropping their zero bytes: the lines the tests look for are
// ASCII); empty when there is none yet.
inline std::string ProgramLogText(const std::filesystem::path& home = TempHome()) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home, ignored)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text;
        for (char c; in.get(c);)
            if (c != 0) text += c;
        return text;
    }
    return {};
}

// Keeps 32-bit pixels (alpha ignored) as a PNG file in the test's output
// folder; a picture that cannot be encoded is skipped.
inline void SaveTestPng(const std::uint32_t* pixels, int width, int height,
                        const std::string& name) {
    std::vector<std::uint8_t> bytes;
    if (gpu::Failed(gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels,
                                     static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height), /*alpha=*/false, &bytes)))
        return;
    const std::filesystem::path folder = std::filesystem::current_path() / "test_output";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace solvenk::testing
