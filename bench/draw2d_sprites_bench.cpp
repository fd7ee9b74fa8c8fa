// Sprite playback: advancing many sprites per frame, and loading a file.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/sprite_player.h"
#include "tools/sprite_writer.h"

namespace {

class BenchTexture : public SpriteTexture {
public:
    std::uint32_t Width() const override { return 256; }
    std::uint32_t Height() const override { return 256; }
};

sprite_tools::SpriteFileDesc WalkerDesc() {
    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA4";
    desc.textures = {{"walker.png", 0}};
    desc.frame_count = 10;
    for (std::uint16_t frame = 0; frame < 10; ++frame) {
        desc.parts.push_back({0, frame, 0, 0, 32, 48, -16, -48});
    }
    desc.animations = {{"Walk", "s50p0-9am40,0p0-9bm-40,0"}};
    return desc;
}

void InstallFile(const std::vector<std::uint8_t>& bytes) {
    SpriteLoaderServices services;
    services.read_file = [bytes](const std::string&) {
        return std::optional<std::vector<std::uint8_t>>(bytes);
    };
    services.load_texture = [](const std::string&, int) {
        return std::make_shared<BenchTexture>();
    };
    SetSpriteLoaderServices(services);
}

// 1,000 looping sprites advanced by one 60 Hz frame.
void BM_draw2d_Advance1000Sprites(benchmark::State& state) {
    InstallFile(*sprite_tools::WriteSpriteFile(WalkerDesc()));
    std::vector<std::unique_ptr<ISprite>> sprites;
    int events = 0;
    for (int i = 0; i < 1000; ++i) {
        sprites.push_back(CreateSprite("walker", 1));
        sprites.back()->on_event = [&events](ISprite&, std::uint8_t) { return ++events, true; };
        sprites.back()->SetAnimation("walk", ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop,
                                     i * 0.001);
    }
    for (auto _ : state) UpdateAllSprites(1.0 / 60);
    benchmark::DoNotOptimize(events);
    state.SetItemsProcessed(state.iterations() * 1000);
    sprites.clear();
    SpriteData::reset_registry_for_testing();
}
BENCHMARK(BM_draw2d_Advance1000Sprites);

// Parsing a sprite file of 20 animations over 100 frames.
void BM_draw2d_ParseSpriteFile(benchmark::State& state) {
    sprite_tools::SpriteFileDesc desc = WalkerDesc();
    desc.frame_count = 100;
    for (std::uint16_t frame = 10; frame < 100; ++frame) {
        desc.parts.push_back({0, frame, 0, 0, 32, 48, -16, -48});
    }
    for (int i = 0; i < 20; ++i) {
        desc.animations.push_back({"A" + std::to_string(i), "s40p0-99m100,0a(step)"});
    }
    const std::vector<std::uint8_t> bytes = *sprite_tools::WriteSpriteFile(desc);
    InstallFile(bytes);
    for (auto _ : state) {
        SpriteData data;
        benchmark::DoNotOptimize(ParseSpriteAnimBytes(bytes, "sprite\\walker.spr", data, 1, "w"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_draw2d_ParseSpriteFile);

}  // namespace
