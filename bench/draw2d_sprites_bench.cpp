// Sprite playback: advancing many sprites per frame, drawing them placed in
// the 3D scene, and loading a file.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "core/product.h"
#include "graphics/d3d_application.h"
#include "graphics/d3d_texture.h"
#include "graphics/sprite_player.h"
#include "platform/gpu/recording_backend.h"
#include "platform/win/folders.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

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
        // One part per frame. The offsets derive from the size: -16 is half of 32 and -48 is all
        // of 48, putting the origin at the middle of the bottom edge.
        desc.parts.push_back({0, frame, 0, 0, 32, 48, -16, -48});
    }
    desc.animations = {{"Walk", "s50p0-9am40,0p0-9bm-40,0"}};
    return desc;
}

// A texture of the device's texture cache.
class BenchDeviceTexture : public SpriteTexture {
public:
    // Borrows the pointer and never releases it, so the creator must keep the texture alive as
    // long as wrappers are in use.
    explicit BenchDeviceTexture(D3DTexture* texture) : texture_(texture) {}
    std::uint32_t Width() const override { return texture_->texture_width; }
    std::uint32_t Height() const override { return texture_->texture_height; }
    D3DTexture* DeviceTexture() const override { return texture_; }

private:
    D3DTexture* texture_;
};

// Writes `bytes` as the sprite file "walker" of a program folder of its own
// (removed at the end); textures are `device_texture` when given, else
// textures of no device.
class WalkerFile final : public SpriteTextureSource {
public:
    explicit WalkerFile(const std::vector<std::uint8_t>& bytes,
                        D3DTexture* device_texture = nullptr)
        : device_texture_(device_texture) {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable
        // string; folder_ stays empty if it fails.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-sprite-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
            std::filesystem::create_directories(folder_ / "sprite");
            // The temporary stream closes at the end of this statement, so the bytes are flushed
            // before anything can open the file.
            std::ofstream(folder_ / "sprite" / "walker.spr", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        // The override comes before the path tables are reset and initialised, so Init runs with
        // the new folder in place.
        win::OverrideProgramFolder(folder_);
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        SetSpriteTextureSource(this);
    }
    // Unregisters the raw this pointer first. The error_code overload keeps a failed removal from
    // throwing out of the destructor.
    ~WalkerFile() override {
        SetSpriteTextureSource(nullptr);
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    // The global texture source holds this object's address and the destructor deletes the folder,
    // so a copy would tear both down twice.
    WalkerFile(const WalkerFile&) = delete;
    WalkerFile& operator=(const WalkerFile&) = delete;

    std::shared_ptr<SpriteTexture> LoadTexture(const std::string&, int) override {
        if (device_texture_ != nullptr)
            return std::make_shared<BenchDeviceTexture>(device_texture_);
        return std::make_shared<BenchTexture>();
    }

private:
    std::filesystem::path folder_;
    D3DTexture* device_texture_;
};

// 1,000 looping sprites advanced by one 60 Hz frame.
void BM_draw2d_Advance1000Sprites(benchmark::State& state) {
    const WalkerFile file(*sprite_tools::WriteSpriteFile(WalkerDesc()));
    std::vector<std::unique_ptr<ISprite>> sprites;
    int events = 0;
    for (int i = 0; i < 1000; ++i) {
        sprites.push_back(CreateSprite("walker", 1));
        // The comma operator counts the event and then returns true. The lambda refers to the
        // local counter, so the sprites are cleared before it goes out of scope.
        sprites.back()->on_event = [&events](ISprite&, std::uint8_t) { return ++events, true; };
        // The last argument runs from 0 to 0.999, so the sprites don't move through the animation
        // in lockstep.
        sprites.back()->SetAnimation("walk", ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop,
                                     i * 0.001);
    }
    for (auto _ : state) UpdateAllSprites(1.0 / 60);
    benchmark::DoNotOptimize(events);
    state.SetItemsProcessed(state.iterations() * 1000);
    sprites.clear();
    // The next benchmark writes different bytes under the same name, walker, so no registry entry
    // may carry over.
    SpriteData::reset_registry_for_testing();
}
BENCHMARK(BM_draw2d_Advance1000Sprites);

// 1,000 sprites of two parts drawn placed in the 3D scene per frame on the
// recording device: upright (argument 0), or lit and fitted to the ground
// (argument 1).
void BM_draw3d_Draw1000Sprites(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    // The lambda shares ownership of the backend, so the records cleared in the loop are those of
    // the device in use.
    gpu::SetBackendFactory([backend](std::string*) { return backend; });
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = 1280;
    d3d_present_parameters.back_buffer_height = 720;
    D3DTexture* texture = nullptr;
    // The order matters: short-circuiting means the texture is only created once the device has
    // been set.
    if (!LoadDirect3D9Ex(false) ||
        D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) != gpu::kOk ||
        gpu::Failed(
            CreateEmptyTexture(&texture, 64, 64, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged))) {
        state.SkipWithError("no device");
        return;
    }
    const gpu::Viewport viewport{0, 0, 1280, 720, 0, 1};
    D3D_SetViewport(&viewport);
    D3D_SetPerspective(std::numbers::pi_v<float> / 4, 16.0f / 9, 1, 100);
    D3D_SetView({0, 6, -12}, {0, 0, 0}, {0, 1, 0});
    D3D_UpdateCamera();
    gpu::Light light;
    light.diffuse = {1, 1, 1, 1};
    light.direction[1] = -1;
    d3d_app->device->SetLight(0, &light);
    d3d_app->device->LightEnable(0, 1);

    sprite_tools::SpriteFileDesc desc = WalkerDesc();
    desc.magic = "SPA5";
    for (std::uint16_t frame = 0; frame < 10; ++frame) {
        // Spans -56 to -40 vertically, overlapping the top 8 units of the first part, which starts
        // at -48.
        desc.parts.push_back({0, frame, 32, 0, 16, 16, -8, -56});  // a second part
    }
    const WalkerFile file(*sprite_tools::WriteSpriteFile(desc), texture);
    const std::uint32_t extra =
        state.range(0) != 0 ? ISprite::kLit | ISprite::kGroundFit : std::uint32_t{0};
    std::vector<std::unique_ptr<ISprite>> sprites;
    for (int i = 0; i < 1000; ++i) {
        sprites.push_back(CreateSprite("walker", 1));
        ISprite& sprite = *sprites.back();
        sprite.SetAnimation("walk", ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop, 0);
        // Added after SetAnimation, which takes its own flags, so these join the playing flags.
        sprite.play_flags |= extra;
        // A grid of 40 columns by 25 rows: sprite 999 has column 39 and row 24, giving x = 9.5 and
        // z = 12.
        sprite.position[0] = static_cast<float>(i % 40) * 0.5f - 10;
        sprite.position[2] = static_cast<float>(i / 40) * 0.5f;
    }
    // One scene spans the whole loop, which keeps its opening and closing out of the timing.
    d3d_app->device->BeginScene();
    for (auto _ : state) {
        for (const auto& sprite : sprites) sprite->Draw3D(5);
        // Without this the records would pile up over the iterations; its cost is part of the
        // measured time.
        backend->ClearRecords();
    }
    d3d_app->device->EndScene();
    state.SetItemsProcessed(state.iterations() * 1000);
    // Teardown runs from user to owner: sprites and registry, then the texture their wrappers
    // borrow, then the device, then the factory's share of the backend.
    sprites.clear();
    SpriteData::reset_registry_for_testing();
    texture->Release();
    reset_d3d_application_for_testing();
    gpu::SetBackendFactory({});
}
BENCHMARK(BM_draw3d_Draw1000Sprites)->Arg(0)->Arg(1);

// Parsing a sprite file of 20 animations over 100 frames.
void BM_draw2d_ParseSpriteFile(benchmark::State& state) {
    sprite_tools::SpriteFileDesc desc = WalkerDesc();
    desc.frame_count = 100;
    // WalkerDesc already supplies frames 0 to 9, so this brings the total to 100 parts, one per
    // frame.
    for (std::uint16_t frame = 10; frame < 100; ++frame) {
        desc.parts.push_back({0, frame, 0, 0, 32, 48, -16, -48});
    }
    for (int i = 0; i < 20; ++i) {
        // These are appended after Walk, so the file holds 21 animations.
        desc.animations.push_back({"A" + std::to_string(i), "s40p0-99m100,0a(step)"});
    }
    const std::vector<std::uint8_t> bytes = *sprite_tools::WriteSpriteFile(desc);
    const WalkerFile file(bytes);
    for (auto _ : state) {
        // A fresh SpriteData each time keeps results from accumulating; its construction and
        // destruction are timed along with the parse.
        SpriteData data;
        benchmark::DoNotOptimize(ParseSpriteAnimBytes(bytes, "sprite\\walker.spr", data, 1, "w"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_draw2d_ParseSpriteFile);

}  // namespace
