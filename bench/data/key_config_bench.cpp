// The key configuration's work per battle step on the defaults: every
// binding polled once and consume_all, with Space going down and up in turn
// (so the shared records arm and fire), counted for allocations; and the key
// file's save (through a flushed temporary file, beside the bare flushed
// write of the same bytes) and load.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/support/allocation_count.h"
#include "bench/support/paired_timing.h"
#include "bench/support/temp_home.h"
#include "core/input_device.h"
#include "data/keys/key_config.h"
#include "data/keys/key_config_file.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

using namespace vessik::data;

// The input layer's tables, with Space held on every other poll.
class scripted_input_t final : public vessik::core::input_device_i {
public:
    // The old state is kept before Space toggles, so key_state can show both sides of an edge. The
    // first poll reads 0 before and 0x80 now, the second 0x80 before and 0 now.
    void poll() override {
        previous_ = keys_;
        keys_[0x20] = keys_[0x20] != 0 ? 0 : 0x80;
    }
    void refresh(bool) override {}
    bool take_input_changed() override { return false; }
    std::int32_t set_acquire(std::uint32_t, bool) override { return 0; }
    bool process_message(win::Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t&) override {
        return false;
    }
    std::int32_t poll_counter() const override { return 0; }
    void advance_clock(double) override {}
    std::uint8_t key_state(int key, bool previous) const override {
        // Guards the array index: a key outside 0 to 255 reads as up.
        if (key < 0 || key > 255) return 0;
        return previous ? previous_[static_cast<std::size_t>(key)]
                        : keys_[static_cast<std::size_t>(key)];
    }
    std::uint8_t pad_button_state(int, bool) const override { return 0; }
    unsigned mouse_capture_flags() const override { return 0; }
    std::uint32_t mouse_key_flags() const override { return 0; }
    bool read_snapshot(vessik::core::input_snapshot_t&) const override { return false; }
    void clear_sound_cache() override {}

private:
    std::array<std::uint8_t, 256> keys_{}, previous_{};
};

// Each iteration is one step in a fixed order: the device advances, every binding reads the new
// state, then consume_all runs. A press and its release therefore take two iterations.
void BM_KeyConfigBattleStep(benchmark::State& state) {
    scripted_input_t input;
    // The device is registered by address and lives on this stack, so it must be unregistered
    // before the function returns.
    vessik::core::set_input_device(&input);
    KEYCFG config;
    config.set_defaults();
    const input_enable_t enable = input_enable_t::from_flag(true);
    std::int64_t fired = 0;
    // Read after the defaults are set, so that only the loop's allocations are counted.
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        input.poll();
        config.for_each_binding([&](std::int32_t, overlapable_t& binding) {
            fired += binding.poll(enable, false).fired;
        });
        benchmark::DoNotOptimize(config.consume_all(true));
    }
    state.counters["allocations/step"] =
        static_cast<double>(BenchAllocationCount() - before) / double(state.iterations());
    // An average over all steps, of which only every other one has Space going down.
    state.counters["fired/step"] = double(fired) / double(state.iterations());
    vessik::core::set_input_device(nullptr);
}
BENCHMARK(BM_KeyConfigBattleStep)->Unit(benchmark::kNanosecond);

void BM_KeyConfigSave(benchmark::State& state) {
    TempHome home;
    CPathTable::Init(L"");
    KEYCFG config;
    config.set_defaults();
    // Encoded once, ahead of the timing, so the bare side pays for the file write alone.
    const std::vector<std::uint8_t> bytes = key_file_bytes(config);
    // A sibling of the key file: both writes go to the same folder, and neither replaces the
    // other's file.
    const std::wstring bare_path = std::wstring(KEYCFG::file_path().c_str()) + L".bare";
    PairedTiming timing;
    timing.Run(
        state, [&] { benchmark::DoNotOptimize(config.save()); },
        [&] {
            benchmark::DoNotOptimize(SaveFileBuffer(bare_path.c_str(), bytes.data(),
                                                    static_cast<win::Dword>(bytes.size()), true));
        });
    timing.Report(state, "bare_save");
    // The path tables outlast this function, so they are reset rather than left set up for the
    // next benchmark.
    reset_path_tables_for_testing();
}
// Both lambdas run under one benchmark loop, so the loop's own clock would mix them; the time is
// supplied by hand instead.
BENCHMARK(BM_KeyConfigSave)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_KeyConfigLoad(benchmark::State& state) {
    TempHome home;
    CPathTable::Init(L"");
    KEYCFG config;
    config.set_defaults();
    // Puts a key file in the temporary home before timing, so every load has one to read.
    config.save();
    for (auto _ : state) benchmark::DoNotOptimize(config.load());
    reset_path_tables_for_testing();
}
BENCHMARK(BM_KeyConfigLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
