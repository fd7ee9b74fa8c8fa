// Sprite playback: advancing many sprites per frame, drawing them placed in
// the 3D scene (on the recording device, and lit against unlit on OpenGL),
// and loading a file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/support/paired_timing.h"
#include "bench/support/temp_home.h"
#include "core/product.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/gpu/gl_baseline.h"
#include "platform/gpu/recording_backend.h"
#include "platform/win/folders.h"
#include "tools/sprite_writer.h"
#include "vlib/path_table.h"

namespace {

// A texture with a size and nothing behind it. DeviceTexture is not overridden, so it serves the
// benchmarks that advance or parse sprites without drawing them.
class BenchTexture : public SpriteTexture {
public:
    std::uint32_t Width() const override { return 256; }
    std::uint32_t Height() const override { return 256; }
};

// The walking sprite that the benchmarks here start from. It is returned by value, so a caller can
// extend its own copy: SpriteScene adds a second part to each frame, and the parse benchmark goes
// on to 100 frames.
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

// A texture of the device's texture cache.
class BenchDeviceTexture : public SpriteTexture {
public:
    explicit BenchDeviceTexture(D3DTexture* texture) : texture_(texture) {}
    std::uint32_t Width() const override { return texture_->texture_width; }
    std::uint32_t Height() const override { return texture_->texture_height; }
    D3DTexture* DeviceTexture() const override { return texture_; }

private:
    // Held without taking or dropping a reference; SpriteScene owns the texture and releases it
    // only after the sprites and the file are gone.
    D3DTexture* texture_;
};

// Writes `bytes` as the sprite file "walker" of a program folder of its own
// (removed at the end); textures are `device_texture` when given, else
// textures of no device.
class WalkerFile final : public SpriteTextureSource {
public:
    // The file is written before the program folder is moved, and the path tables are reset before
    // Init, so that look-ups made for an earlier folder do not linger. `bytes` is needed only
    // during the call.
    explicit WalkerFile(const std::vector<std::uint8_t>& bytes,
                        D3DTexture* device_texture = nullptr)
        : device_texture_(device_texture) {
        // With an empty path, "sprite" would be a relative folder and the file would land in the
        // working directory, so nothing is written.
        if (!folder_.path().empty()) {
            std::filesystem::create_directories(folder_.path() / "sprite");
            std::ofstream(folder_.path() / "sprite" / "walker.spr", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        win::OverrideProgramFolder(folder_.path());
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        SetSpriteTextureSource(this);
    }
    // Withdraws the texture source before the object dies, then drops the tables and the folder
    // override. The folder itself is a member, so it outlives this body and is still there while
    // the override is undone.
    ~WalkerFile() override {
        SetSpriteTextureSource(nullptr);
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
    }
    // The constructor registers this object's own address as the texture source; a copy's
    // destructor would clear that registration while the first object still relied on it.
    WalkerFile(const WalkerFile&) = delete;
    WalkerFile& operator=(const WalkerFile&) = delete;

    // Name and number are ignored: each request gets a new wrapper, and with a device texture
    // given, all wrappers point at that one texture.
    std::shared_ptr<SpriteTexture> LoadTexture(const std::string&, int) override {
        if (device_texture_ != nullptr)
            return std::make_shared<BenchDeviceTexture>(device_texture_);
        return std::make_shared<BenchTexture>();
    }

private:
    TempFolder folder_{"sprite-bench"};
    D3DTexture* device_texture_;
};

// 1,000 looping sprites advanced by one 60 Hz frame.
void BM_draw2d_Advance1000Sprites(benchmark::State& state) {
    const WalkerFile file(*sprite_tools::WriteSpriteFile(WalkerDesc()));
    std::vector<std::unique_ptr<ISprite>> sprites;
    int events = 0;
    for (int i = 0; i < 1000; ++i) {
        sprites.push_back(CreateSprite("walker", 1));
        // The comma expression counts the event and then returns true. `events` is captured by
        // reference, so the sprites must not run after it is gone.
        sprites.back()->on_event = [&events](ISprite&, std::uint8_t) { return ++events, true; };
        // The last argument runs from 0 to 0.999 over the sprites, so that they do not all start
        // alike.
        sprites.back()->SetAnimation("walk", ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop,
                                     i * 0.001);
    }
    // The update takes only the time step and finds the sprites itself; the vector just keeps them
    // alive.
    for (auto _ : state) UpdateAllSprites(1.0 / 60);
    benchmark::DoNotOptimize(events);
    state.SetItemsProcessed(state.iterations() * 1000);
    // The sprites go before the registry is reset, and both before `file` withdraws its texture
    // source at the end of the function.
    sprites.clear();
    SpriteData::reset_registry_for_testing();
}
BENCHMARK(BM_draw2d_Advance1000Sprites);

// A device with the camera over the ground, one white light from above, and
// 1,000 sprites of two parts placed on the ground, upright or lit and fitted
// to the ground.
class SpriteScene {
public:
    // Goes from back end to device, texture, camera, light, file and sprites, each step needing
    // those before it. On false, whatever was made so far is left to the destructor.
    bool Start(std::shared_ptr<gpu::Backend> backend) {
        gpu::SetBackendFactory([backend](std::string*) { return backend; });
        d3d_present_parameters = {};
        d3d_present_parameters.back_buffer_width = 1280;
        d3d_present_parameters.back_buffer_height = 720;
        d3d_present_parameters.back_buffer_format = gpu::kFmtA8R8G8B8;
        if (!LoadDirect3D9Ex(false) ||
            D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) != gpu::kOk ||
            gpu::Failed(
                CreateEmptyTexture(&texture_, 64, 64, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged)))
            return false;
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
            desc.parts.push_back({0, frame, 32, 0, 16, 16, -8, -56});  // a second part
        }
        // Must stand before the first MakeSprite, which looks up "walker" by name.
        file_ = std::make_unique<WalkerFile>(*sprite_tools::WriteSpriteFile(desc), texture_);
        // Each index makes an unlit and a lit sprite on the same spot, so the two sets differ only
        // in their flags. Draw shows one set of 1,000 at a time.
        for (int i = 0; i < 1000; ++i) {
            unlit_.push_back(MakeSprite(i, 0));
            lit_.push_back(MakeSprite(i, ISprite::kLit | ISprite::kGroundFit));
        }
        return true;
    }

    // Takes things down from user to used: sprites, registry, file, texture, device, then the
    // factory, which holds the back end. It also works after a failed Start, when the lists are
    // empty and the texture may be null.
    ~SpriteScene() {
        unlit_.clear();
        lit_.clear();
        SpriteData::reset_registry_for_testing();
        file_.reset();
        if (texture_ != nullptr) texture_->Release();
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
    }

    // Nothing advances the sprites between calls, so the timing covers drawing alone.
    void Draw(bool lit) {
        for (const auto& sprite : lit ? lit_ : unlit_) sprite->Draw3D(5);
    }

private:
    static std::unique_ptr<ISprite> MakeSprite(int i, std::uint32_t extra_flags) {
        auto sprite = CreateSprite("walker", 1);
        sprite->SetAnimation("walk", ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop, 0);
        // Added after SetAnimation, so that the flags passed there are kept.
        sprite->play_flags |= extra_flags;
        // Lays a grid of 40 columns and 25 rows, half a unit apart, x from -10 to 9.5 and z from 0
        // to 12. Sprite 85 is in column 5, row 2: x = -7.5, z = 1.
        sprite->position[0] = static_cast<float>(i % 40) * 0.5f - 10;
        sprite->position[2] = static_cast<float>(i / 40) * 0.5f;
        return sprite;
    }

    D3DTexture* texture_ = nullptr;
    std::unique_ptr<WalkerFile> file_;
    std::vector<std::unique_ptr<ISprite>> unlit_, lit_;
};

// 1,000 sprites drawn per frame on the recording device: upright (argument
// 0), or lit and fitted to the ground (argument 1).
void BM_draw3d_Draw1000Sprites(benchmark::State& state) {
    auto backend = std::make_shared<gpu::RecordingBackend>();
    SpriteScene scene;
    if (!scene.Start(backend)) {
        state.SkipWithError("no device");
        return;
    }
    d3d_app->device->BeginScene();
    for (auto _ : state) {
        scene.Draw(state.range(0) != 0);
        // Keeps the recorded draws from piling up over the iterations; its cost is part of the
        // measured time.
        backend->ClearRecords();
    }
    d3d_app->device->EndScene();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_draw3d_Draw1000Sprites)->Arg(0)->Arg(1);

// Frames of 1,000 lit, ground-fitted sprites on the OpenGL back end
// off-screen, cleared, presented and finished, beside frames of the same
// sprites upright and unlit (`ratio` is lit over unlit).
void BM_draw3d_Draw1000LitSpritesOpenGl(benchmark::State& state) {
    std::string why;
    auto backend = gpu::CreateOpenGlBackend(&why);
    SpriteScene scene;
    // A missing back end is caught first, so Start never receives null.
    if (!backend || !scene.Start(backend)) {
        state.SkipWithError(("no OpenGL device: " + why).c_str());
        return;
    }
    gpu::Device& device = *d3d_app->device;
    const auto frame = [&](bool lit) {
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000, 1, 0);
        device.BeginScene();
        scene.Draw(lit);
        device.EndScene();
        device.Present(nullptr, nullptr, nullptr, nullptr);
        // Waits for the GL work, so that a frame's time includes the drawing and not only its
        // submission.
        gpu::FinishCurrentGlWork();
    };
    // Shaders compile before timing.
    frame(true);
    frame(false);
    PairedTiming timing;
    timing.Run(
        state, [&] { frame(true); }, [&] { frame(false); });
    timing.Report(state, "unlit", 1000, "sprites");
}
BENCHMARK(BM_draw3d_Draw1000LitSpritesOpenGl)->UseManualTime()->Unit(benchmark::kMillisecond);

// Parsing a sprite file of 20 animations over 100 frames.
void BM_draw2d_ParseSpriteFile(benchmark::State& state) {
    sprite_tools::SpriteFileDesc desc = WalkerDesc();
    desc.frame_count = 100;
    // Frames 0 to 9 already have their part from WalkerDesc, so this adds 90 and makes 100.
    for (std::uint16_t frame = 10; frame < 100; ++frame) {
        desc.parts.push_back({0, frame, 0, 0, 32, 48, -16, -48});
    }
    for (int i = 0; i < 20; ++i) {
        // A0 to A19 join the "Walk" animation already in the description.
        desc.animations.push_back({"A" + std::to_string(i), "s40p0-99m100,0a(step)"});
    }
    const std::vector<std::uint8_t> bytes = *sprite_tools::WriteSpriteFile(desc);
    const WalkerFile file(bytes);
    for (auto _ : state) {
        // A fresh object each time, so no parse builds on an earlier result; making and destroying
        // it is timed too.
        SpriteData data;
        benchmark::DoNotOptimize(ParseSpriteAnimBytes(bytes, "sprite\\walker.spr", data, 1, "w"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_draw2d_ParseSpriteFile);

}  // namespace
