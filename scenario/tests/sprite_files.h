// Sprite files without pictures for the scenario tests (one frame with the
// given anchor points and the animations named), in a fresh program folder
// on a 1280 x 720 screen.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "graphics/sprites/sprite_player.h"

#include "platform/win/folders.h"
#include "tests/support/program_folder.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

// Writes the sprite `name` into the program folder `program`.
inline void AddSpriteFile(const std::filesystem::path& program, const std::string& name,
                          std::vector<std::uint32_t> points,
                          const std::vector<std::string>& animations) {
    sprite_tools::SpriteFileDesc desc;
    desc.frame_count = 1;
    desc.frame_points = {std::move(points)};
    for (const std::string& animation : animations) desc.animations.push_back({animation, "p0"});
    const std::string path = CPathTable::Get(path_category::kSprite, name.c_str());
    const std::filesystem::path host = program / win::ToRelativeHostPath(path);
    std::filesystem::create_directories(host.parent_path());
    const auto bytes = *sprite_tools::WriteSpriteFile(desc);
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// An anchor point as the sprite file stores it.
inline std::uint32_t SpritePointValue(std::int16_t x, std::int16_t y) {
    return static_cast<std::uint16_t>(x) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(y))
                                               << 16;
}

class SpriteFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace();
        CPathTable::Init(L"");
        app::content_rect() = {};
        app::base_screen_size() = {1280, 720};
    }
    void TearDown() override {
        reset_sprites_for_testing();
        app::base_screen_size() = {1280, 720};
        folder_.reset();
    }
    void AddSprite(const std::string& name, std::vector<std::uint32_t> points,
                   const std::vector<std::string>& animations) {
        AddSpriteFile(folder_->path(), name, std::move(points), animations);
    }

    std::optional<solvenk::testing::ScopedProgramFolder> folder_;
};
