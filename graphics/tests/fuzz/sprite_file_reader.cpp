// Feeds arbitrary bytes to the sprite-animation file loader, with texture
// and sound sources that always succeed so that every section is reached.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/sprites/sprite_file.h"

namespace {

class FuzzTexture : public SpriteTexture {
public:
    std::uint32_t Width() const override { return 64; }
    std::uint32_t Height() const override { return 64; }
};

class FuzzSound : public SpriteSound {
public:
    void Play() override {}
};

// Every texture and sound a file names exists.
class FuzzSources final : public SpriteTextureSource, public SpriteSoundSource {
public:
    std::shared_ptr<SpriteTexture> LoadTexture(const std::string&, int) override {
        return std::make_shared<FuzzTexture>();
    }
    std::shared_ptr<SpriteSound> CreateSound(std::string_view) override {
        return std::make_shared<FuzzSound>();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzSources sources;
    static const bool installed = [] {
        SetSpriteTextureSource(&sources);
        SetSpriteSoundSource(&sources);
        return true;
    }();
    (void)installed;
    SpriteData sprite;
    if (ParseSpriteAnimBytes({data, size}, "sprite\\fuzz.spr", sprite, 1, "fuzz")) {
        // Walk what was loaded so that a wrong index shows up here.
        for (const SpriteAnimation& animation : sprite.animations) {
            std::size_t word = animation.first_command;
            while (word < sprite.commands.size() && sprite.commands[word] != kSpriteWordEnd) ++word;
            if (word >= sprite.commands.size()) __builtin_trap();
        }
        for (const SpritePart& part : sprite.parts) {
            if (!sprite.textures[part.texture]) __builtin_trap();
        }
    }
    return 0;
}
