// The save slots: the slot table's refresh over 111 slot files of 100 KB
// each, beside reading and unzipping the same files bare (the baseline); and
// SaveGameData of a 200 KB save image into a normal slot, beside the zipped
// write of the same image (the baseline); and a load page: the ten slots'
// thumbnails read and made into textures as the load menu shows a page,
// beside reading the ten files bare (the baseline).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/paired_timing.h"
#include "bench/support/recording_device_folder.h"
#include "bench/support/temp_home.h"
#include "core/log.h"
#include "core/product.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/image.h"
#include "platform/win/folders.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_table.h"
#include "scenario/saves/slot_thumbnail_texture.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

// The save folder of the run's own, with the log off.
class SaveHome {
public:
    SaveHome() {
        CPathTable::Init(product::kKeyPathW);
        log_enabled = 0;
    }

private:
    TempHome home_;
};

// A save whose data area of `bytes` barely compresses, as game data does not.
save_data_t SaveOf(std::size_t bytes) {
    save_data_t save;
    save.header.marker = -1;
    save.header.caption = "bench";
    save.data.resize(bytes);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : save.data) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return save;
}

void BM_RefreshSaveSlots111Files100KB(benchmark::State& state) {
    static SaveHome home;
    const save_data_t save = SaveOf(100 * 1024);
    std::vector<std::wstring> paths;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        paths.push_back(SaveSlotPath(slot, L".dat"));
        WriteSaveFile(paths.back().c_str(), save, false);
    }
    PairedTiming timing;
    timing.Run(
        state, [] { RefreshSaveSlots(true); },
        [&paths] {
            for (const std::wstring& path : paths) {
                save_data_t read;
                benchmark::DoNotOptimize(ReadSaveFile(path.c_str(), read));
            }
        });
    timing.Report(state, "bare_read_unzip", kSlotCount, "files");
    reset_save_slots_for_testing();
    reset_slot_table_for_testing();
}
BENCHMARK(BM_RefreshSaveSlots111Files100KB)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveGameData200KB(benchmark::State& state) {
    static SaveHome home;
    main_save_data() = SaveOf(200 * 1024);
    const std::wstring bare = SaveFilePath(50);
    PairedTiming timing;
    timing.Run(
        state, [] { benchmark::DoNotOptimize(SaveGameData(kSaveCommandBase + 1, true)); },
        [&bare] { benchmark::DoNotOptimize(WriteSaveFile(bare.c_str(), main_save_data(), true)); });
    timing.Report(state, "bare_zipped_write");
    reset_save_slots_for_testing();
    reset_save_game_for_testing();
}
BENCHMARK(BM_SaveGameData200KB)->UseManualTime()->Unit(benchmark::kMillisecond);

// The ten 256 x 144 thumbnails of the load menu's first page on the recording
// device.
class LoadPageFolder : public RecordingDeviceFolder {
public:
    LoadPageFolder() : RecordingDeviceFolder("load-page") {
        log_enabled = 0;
        std::vector<std::uint32_t> pixels(256 * 144);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
        std::vector<std::uint8_t> bitmap;
        gpu::EncodeImage(gpu::ImageFileFormat::kBmp, pixels.data(), 256, 144, /*alpha=*/false,
                         &bitmap);
        for (int slot = 0; slot < kSlotsPerPage; ++slot) {
            paths.push_back(SaveSlotPath(slot, L".bmp"));
            WriteThumbnailFile(paths.back().c_str(), static_cast<std::uint32_t>(slot),
                               "「ここは、どこかな。」", bitmap, false);
        }
    }
    static constexpr int kSlotsPerPage = 10;
    std::vector<std::wstring> paths;
};

void BM_LoadPageTenThumbnails(benchmark::State& state) {
    static LoadPageFolder folder;
    PairedTiming timing;
    timing.Run(
        state,
        [] {
            for (int slot = 0; slot < LoadPageFolder::kSlotsPerPage; ++slot) {
                slot_thumbnail_picture_t picture;
                benchmark::DoNotOptimize(ReadSlotThumbnailPicture(slot, picture));
                if (picture.texture != nullptr) picture.texture->Release();
            }
        },
        [] {
            for (const std::wstring& path : folder.paths)
                benchmark::DoNotOptimize(LoadWholeFile(path.c_str()));
        });
    timing.Report(state, "bare_read", LoadPageFolder::kSlotsPerPage, "thumbnails");
}
BENCHMARK(BM_LoadPageTenThumbnails)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
