// Figures: one frame of 500 sprite figures running, each advanced through its
// player and idle queue and then prepared (appearance factors, projection and
// placement of its part), as a scene's advancer and render lists do.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/recording_device_folder.h"
#include "figure/figure.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/gpu/image.h"
#include "tools/doc_json_reader.h"
#include "tools/sprite_writer.h"

namespace {

// Creates the missing parent folders first, because opening the stream does not make them. The
// stream is a temporary, so the file is flushed and closed when the statement ends and can be read
// straight afterwards. An existing file is replaced.
void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void BM_AdvanceAndPrepare500Figures(benchmark::State& state) {
    RecordingDeviceFolder folder("figure_frame");
    if (!folder.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    // A walker of eight 100 ms frames in one variant, and its figure data:
    // STAND and BASIC idle, RUN with a callback event every 0.4 s.
    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA4";
    desc.textures = {{"walker.png", 0}};
    desc.frame_count = 8;
    // One 16 by 16 part per frame, all cut from the same corner of the one picture, so the frames
    // differ only in their number.
    for (std::uint16_t frame = 0; frame < 8; ++frame)
        desc.parts.push_back({0, frame, 0, 0, 16, 16, -8, -16});
    // RUN lasts 8 x 100 ms = 0.8 s, while the two idle motions hold frame 0.
    desc.animations = {{"STAND_00", "s100p0"}, {"BASIC_00", "s100p0"}, {"RUN_00", "s100p0-7"}};
    Write(folder.folder() / "sprite" / "walker.spr", *sprite_tools::WriteSpriteFile(desc));
    const std::vector<std::uint32_t> pixels(16 * 16, 0xFFFF8000u);
    std::vector<std::uint8_t> picture;
    gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 16, 16, /*alpha=*/true, &picture);
    Write(folder.folder() / "sprite" / "walker.png", picture);
    std::vector<std::uint8_t> data;
    std::string error;
    json_to_doc(R"({"s": {"walker": {"STAND": [[8, "STAND"]], "BASIC": [[8, "BASIC"]],
                    "RUN": {".A": [[8, "RUN"]], ".E": [[1, 0.4, 1, 0.0]]}}}})",
                {}, data, error);
    Write(folder.folder() / "data" / "btPuppet.dat", data);

    D3D_SetPerspective(0.8f, 16.0f / 9, 1.0f, 500.0f);
    D3D_SetView({0, 30, -60}, {0, 0, 0}, {0, 1, 0});
    D3D_UpdateCamera();
    vessik::render::view_record_t& view = vessik::render::shared_view_record();
    // The record is filled after the camera calls above, so that it takes the values they leave;
    // the eye repeats the one given to D3D_SetView.
    view.viewport = d3d_app->viewport;
    view.view_projection = d3d_app->view_projection;
    view.eye = {0, 30, -60};

    constexpr int kFigures = 500;
    vessik::core::scene_3d_t host;
    std::vector<std::shared_ptr<vessik::puppet_t>> figures;
    int playing = 0;
    for (int i = 0; i < kFigures; ++i) {
        auto figure = vessik::puppet_t::make(&host, 'S', "walker", 1.0f, 0, false);
        // A grid of 25 columns and 20 rows, two units apart: figure 499 stands at x = 24 * 2 - 25
        // = 23, z = 19 * 2 = 38.
        figure->raw->base = {static_cast<float>(i % 25) * 2 - 25, 0,
                             static_cast<float>(i / 25) * 2};
        figure->raw->holder->yaw = 0.1f * static_cast<float>(i);
        playing += figure->play("RUN").played ? 1 : 0;
        figures.push_back(figure);
    }
    vessik::advance_info_t info;
    info.advancing = true;
    // At this step a 100 ms sprite frame spans six iterations and the whole run 48, so many
    // iterations change no frame.
    info.dt = 1.0 / 60;
    for (auto _ : state) {
        // Every figure is advanced before the first is prepared, so the two stages run as separate
        // sweeps.
        for (const auto& figure : figures) figure->raw->advance(info);
        for (const auto& figure : figures) figure->raw->prepare(&view);
        benchmark::DoNotOptimize(figures.front()->raw->draw_alpha);
    }
    state.counters["figures"] = kFigures;
    state.counters["playing"] = playing;  // figures whose sprite took the motion
    state.SetItemsProcessed(state.iterations() * kFigures);
    // The figures go before the sprite state they may use is reset. The view record is shared, so
    // it is emptied for whatever runs next in this process.
    figures.clear();
    view = {};
    reset_sprites_for_testing();
}
BENCHMARK(BM_AdvanceAndPrepare500Figures)->Unit(benchmark::kMicrosecond);

}  // namespace
