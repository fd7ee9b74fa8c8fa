// Sprite test fixture: sprite files written by the sprite writer and served
// from memory, with textures and sounds that count themselves.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/sprite_file.h"
#include "graphics/sprite_player.h"
#include "graphics/sprite_services.h"
#include "tools/sprite_writer.h"

namespace sprite_testing {

// A static inside an inline function is one object for the whole program, so each source file that
// includes this header sees the same count.
inline int& LiveTextures() {
    static int count = 0;
    return count;
}

// Raises the live count when built and lowers it when destroyed, so a test can tell whether a
// texture was really released.
class FakeTexture : public SpriteTexture {
public:
    explicit FakeTexture(std::string path) : path(std::move(path)) { ++LiveTextures(); }
    ~FakeTexture() override { --LiveTextures(); }
    std::uint32_t Width() const override { return 256; }
    std::uint32_t Height() const override { return 256; }
    std::string path;
};

// Notes its name in a list it does not own; the list has to outlive the sound.
class FakeSound : public SpriteSound {
public:
    explicit FakeSound(std::string name, std::vector<std::string>* played)
        : name(std::move(name)), played(played) {}
    void Play() override { played->push_back(name); }
    std::string name;
    std::vector<std::string>* played;
};

// Installs loader services over an in-memory file table; cleans up the
// registry and the sprite list on destruction.
class SpriteFiles {
public:
    // The services capture this object's address, so it must stay where it is, uncopied, until its
    // destructor has installed the device services again.
    SpriteFiles() {
        SpriteLoaderServices services;
        services.sprite_path = [](std::string_view name) {
            return "sprite\\" + std::string(name) + ".spr";
        };
        services.read_file =
            [this](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
            // Looks up the lower-case path and returns a copy of the bytes; an unknown path gives
            // an empty optional instead of an empty file.
            const auto found = files.find(Lower(path));
            if (found == files.end()) return std::nullopt;
            return found->second;
        };
        services.load_texture = [this](const std::string& path,
                                       int levels) -> std::shared_ptr<SpriteTexture> {
            // Noted before the failure check, so a path containing "missing" is listed although
            // its load returns null.
            loaded_textures.push_back(path);
            last_mip_levels = levels;
            if (path.find("missing") != std::string::npos) return nullptr;
            return std::make_shared<FakeTexture>(path);
        };
        services.create_sound = [this](std::string_view name) -> std::shared_ptr<SpriteSound> {
            // Null stands for a sound that cannot be made: either there is no sound device or the
            // name is "broken".
            if (!sound_device || name == "broken") return nullptr;
            return std::make_shared<FakeSound>(std::string(name), &played);
        };
        // Reads the member at each call, so a test can change it after construction.
        services.mip_map = [this] { return mip_map; };
        SetSpriteLoaderServices(services);
    }
    // Sprites go first, then the registered sprite data, while the tables and lists that the
    // services and sounds point to are still alive; members are destroyed only after this body.
    ~SpriteFiles() {
        reset_sprites_for_testing();
        SpriteData::reset_registry_for_testing();
        SetSpriteLoaderServices(DeviceSpriteLoaderServices());
    }

    // Writes the description as sprite\<name>.spr.
    void Add(const std::string& name, const sprite_tools::SpriteFileDesc& desc) {
        // Stores under the same lower-case key that reading uses; adding a name again replaces the
        // earlier file. The writer's result is dereferenced unchecked, so the description must be
        // one it can write.
        files[Lower("sprite\\" + name + ".spr")] = *sprite_tools::WriteSpriteFile(desc);
    }

    // Paths resolve without regard to case, as on the game's file layer.
    static std::string Lower(std::string path) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 0x7F become where char is signed.
        for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return path;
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
            // Each frame gets a 16 x 16 part at offset (-8, -16), so it spans -8 to 8 across and
            // -16 to 0 down: centred on the position and standing on it.
            desc.parts.push_back({0, static_cast<std::uint16_t>(frame), 0, 0, 16, 16, -8, -16});
        }
        desc.animations = std::move(animations);
        return desc;
    }

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> loaded_textures;
    std::vector<std::string> played;
    int last_mip_levels = 0;
    bool sound_device = true;
    bool mip_map = false;
};

}  // namespace sprite_testing
