// Input: one poll of the input object with keyboard, mouse and an XInput pad,
// the input record's update after it, and reading the direction keys.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio_input/di_application.h"
#include "audio_input/input_device_adapter.h"
#include "core/input_device.h"
#include "core/input_info.h"
#include "core/key_assignment.h"
#include "platform/win/window.h"

namespace {

// Drives the input layer with a scripted host and pad instead of real devices. Two of the
// benchmarks build a rig, which installs process-wide state (the DIApplication instance and the
// core's input device pointer) and removes it on destruction. The third needs no rig, since it
// reads a plain key array.
struct input_rig_t {
    input_rig_t() {
        window = win::CreateWindowHandle(
            [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
        // The record is shared, so the axis and button written after set-up reach the same object
        // the pads hold.
        pads.controllers[0] = std::make_shared<input::ControllerRecord>();
        DIApplication::Initialize(window, host, pads);
        input = DIApplication::Instance();
        input->SetKeyboardDevice();
        input->SetMouseDevice();
        input->SetPadDevice(nullptr, 0);
        pads.controllers[0]->axes[0] = 20000;
        pads.controllers[0]->buttons[0] = true;
        vessik::core::set_input_device(&device);
    }
    // Clears the core's pointer while the device member still exists, and destroys the window last
    // because the input object was initialized with it.
    ~input_rig_t() {
        vessik::core::set_input_device(nullptr);
        DIApplication::Shutdown();
        win::DestroyWindowHandle(window);
    }

    input::ScriptedHost host;
    input::ScriptedPads pads;
    win::Hwnd window = nullptr;
    DIApplication* input = nullptr;
    vessik::di_input_device_t device;  // the input object as the core's input layer
};

void BM_InputPoll(benchmark::State& state) {
    input_rig_t rig;
    double now = 0.0;
    for (auto _ : state) {
        rig.input->input_clock() = (now += 1.0 / 60.0);
        benchmark::DoNotOptimize(rig.input->Poll());
    }
}
BENCHMARK(BM_InputPoll);

void BM_InputRecordUpdate(benchmark::State& state) {
    input_rig_t rig;
    vessik::input_info::input_inf_t info;
    // A single poll before the loop, so the timed updates do not include polling.
    rig.input->Poll();
    for (auto _ : state) {
        info.update();
        benchmark::DoNotOptimize(info.any.dir8);
    }
}
BENCHMARK(BM_InputRecordUpdate);

void BM_ReadDirectionKeys(benchmark::State& state) {
    std::array<std::uint8_t, 256> keys{};
    keys[0x69] = 0x80;
    for (auto _ : state) benchmark::DoNotOptimize(vessik::read_direction_keys(keys));
}
BENCHMARK(BM_ReadDirectionKeys);

}  // namespace
