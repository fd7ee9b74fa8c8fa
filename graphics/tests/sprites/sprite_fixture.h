// Sprite test fixture: sprite files written by the sprite writer into a
// program folder, with textures and sounds that count themselves.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_values.h"
#include "core/product.h"
#include "graphics/sprites/sprite_file.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/win/folders.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_home.h"
#include "tools/sprite_writer.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace sprite_testing {

inline int& LiveTextures() {
    static int count = 0;
    return count;
}

class FakeTexture : public SpriteTexture {
public:
    explicit FakeTexture(std::string path) : path(std::move(path)) { ++LiveTextures(); }
    ~FakeTexture() override { --LiveTextures(); }
    std::uint32_t Width() const override { return 256; }
    std::uint32_t Height() const override { return 256; }
    std::string path;
};

class FakeSound : public SpriteSound {
public:
    explicit FakeSound(std::string name, std::vector<std::string>* played)
        : name(std::move(name)), played(played) {}
    void Play() override { played->push_back(name); }
    std::string name;
    std::vector<std::string>* played;
};

// Sprite files written into a program folder of the test's own, read through
// the path tables and the file layer, with textures and sounds that count
// themselves; cleans up the registry, the sprite list and the folder's state
// on destruction.
class SpriteFiles : public SpriteTextureSource, public SpriteSoundSource {
public:
    SpriteFiles() {
        settings_values().MipMap = 0;
        SetSpriteTextureSource(this);
        SetSpriteSoundSource(this);
    }
    ~SpriteFiles() override {
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        SetSpriteTextureSource(nullptr);
        SetSpriteSoundSource(nullptr);
        settings_values() = {};
    }
    SpriteFiles(const SpriteFiles&) = delete;
    SpriteFiles& operator=(const SpriteFiles&) = delete;

    std::shared_ptr<SpriteTexture> LoadTexture(const std::string& path, int levels) override {
        loaded_textures.push_back(path);
        last_mip_levels = levels;
        if (path.find("missing") != std::string::npos) return nullptr;
        return std::make_shared<FakeTexture>(path);
    }
    std::shared_ptr<SpriteSound> CreateSound(std::string_view name) override {
        if (!sound_device || name == "broken") return nullptr;
        return std::make_shared<FakeSound>(std::string(name), &played);
    }

    // Writes the description as sprite\<name>.spr.
    void Add(const std::string& name, const sprite_tools::SpriteFileDesc& desc) {
        Write("sprite\\" + name + ".spr", *sprite_tools::WriteSpriteFile(desc));
    }
    // Writes a file at a system path relative to the program folder.
    void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path host = program_ / win::ToRelativeHostPath(path);
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A one-texture file with one part per frame and the given animations.
    static sprite_tools::SpriteFileDesc Simple(
        std::vector<sprite_tools::AnimationRecord> animations, const char* magic = "SPA4",
        int frames = 20) {
        sprite_tools::SpriteFileDesc desc;
        desc.magic = magic;
        desc.textures = {{"tex.png", 0}};
        desc.frame_count = static_cast<std::int16_t>(frames);
        for (int frame = 0; frame < frames; ++frame) {
            desc.parts.push_back({0, static_cast<std::uint16_t>(frame), 0, 0, 16, 16, -8, -16});
        }
        desc.animations = std::move(animations);
        return desc;
    }

    std::vector<std::string> loaded_textures;
    std::vector<std::string> played;
    int last_mip_levels = 0;
    bool sound_device = true;

private:
    const solvenk::testing::ScopedProgramFolder folder_;
    const std::filesystem::path program_ = folder_.path();
};

}  // namespace sprite_testing
