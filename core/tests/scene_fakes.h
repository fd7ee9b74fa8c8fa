// Test doubles of the layers above the core (input, shell, draw device) and a
// fixture that installs them and resets the core's process-wide state.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "core/draw_device.h"
#include "core/draw_state.h"
#include "core/input_device.h"
#include "core/process.h"
#include "core/scene_core.h"
#include "core/shell.h"
#include "core/skip_input.h"
#include "core/toplevel_menu.h"
#include "tests/support/manual_clock.h"

namespace vessik::testing {

// Doubles whose public fields are both the input and the record of a test: a test sets keys, areas
// or settings, the core reads them through its interfaces, and what the core asks for is collected
// in counters and vectors. SceneTest owns one of each and hands the core plain pointers to them.
// SetUp clears the core's kept state before installing them, and the destructor withdraws them
// before clearing it again.
class fake_input_t final : public core::input_device_i {
public:
    // Saves the current states as the previous ones before calling on_poll, so a callback can set
    // the keys of the new poll. If it sets a key to 0x80 on poll 1, that poll reads as a fresh
    // press; if the key is left alone, poll 2 has 0x80 in both arrays and reads as held.
    void poll() override {
        previous_keys = keys;
        previous_pads = pads;
        ++polls;
        if (on_poll) on_poll(polls);
    }
    void refresh(bool) override { ++refreshes; }
    bool take_input_changed() override { return false; }
    std::int32_t set_acquire(std::uint32_t, bool) override { return 0; }
    bool process_message(win::Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t&) override {
        return false;
    }
    std::int32_t poll_counter() const override { return polls; }
    void advance_clock(double dt) override { clock += dt; }
    std::uint8_t key_state(int key, bool previous) const override {
        if (key < 0 || key > 255) return 0;
        return previous ? previous_keys[key] : keys[key];
    }
    // The index counts from 0 to 127, one less than the button numbers that pad_button_held()
    // takes. Anything outside reads as released instead of running off the array.
    std::uint8_t pad_button_state(int index, bool previous) const override {
        if (index < 0 || index > 127) return 0;
        return previous ? previous_pads[index] : pads[index];
    }
    unsigned mouse_capture_flags() const override { return capture; }
    std::uint32_t mouse_key_flags() const override { return mouse_keys; }
    bool read_snapshot(core::input_snapshot_t& out) const override {
        out = snapshot;
        out.keys = keys;
        out.previous_keys = previous_keys;
        return true;
    }
    void clear_sound_cache() override { ++sound_cache_clears; }

    std::array<std::uint8_t, 256> keys{}, previous_keys{};
    std::array<std::uint8_t, 128> pads{}, previous_pads{};
    std::int32_t polls = 0;
    int refreshes = 0;
    int sound_cache_clears = 0;
    double clock = 0.0;
    unsigned capture = 0;
    std::uint32_t mouse_keys = 0;      // MK_ bits of the mouse buttons held
    core::input_snapshot_t snapshot;   // all but the keys, which come from above
    std::function<void(int)> on_poll;  // called with the poll count after each poll
};

class fake_shell_t final : public core::shell_i {
public:
    bool main_window_active() const override { return active; }
    bool pause_when_inactive() const override { return pause_inactive; }
    std::uint32_t presentation_interval() const override { return interval; }
    int point_filter_setting() const override { return point_filter; }
    core::game_area_t game_area() const override { return area; }
    void post_command(int command) override { commands.push_back(command); }
    void set_cursor_state(int state) override { cursor_states.push_back(state); }
    core::pointer_position_t system_pointer() const override { return cursor; }

    core::pointer_position_t cursor{0.5, 0.5, true};  // client pixels + 0.5
    bool active = true;
    bool pause_inactive = false;
    std::uint32_t interval = 0;
    int point_filter = 1;
    core::game_area_t area;
    std::vector<int> commands;
    std::vector<int> cursor_states;
};

class recording_device_t final : public core::draw_device_i {
public:
    // With readable off the call fails and leaves value untouched. A state that was never written
    // reads as 0.
    bool get_sampler_state(int stage, int type, std::uint32_t& value) override {
        if (!readable) return false;
        value = samplers[{stage, type}];
        return true;
    }
    // Counts writes that repeat the present value too, so a test can tell whether redundant writes
    // were made.
    void set_sampler_state(int stage, int type, std::uint32_t value) override {
        samplers[{stage, type}] = value;
        ++sampler_writes;
    }
    void clear(std::span<const core::rect_t> rects, std::uint32_t flags, std::uint32_t colour,
               float, std::uint32_t) override {
        // Copies the rectangles, since the span refers to memory of the caller that may be gone
        // when a test looks. The depth and stencil values are not recorded.
        clears.push_back({std::vector<core::rect_t>(rects.begin(), rects.end()), flags, colour});
    }
    void set_world_transform(const graphic::matrix_t& matrix) override { worlds.push_back(matrix); }
    bool capture_blend(core::blend_state_t& state) override {
        state = blend;
        return true;
    }
    void restore_blend(const core::blend_state_t& state) override {
        blend = state;
        // Puts the restore in the same list as the presets, so a test can check where it falls
        // among them.
        presets.push_back(-2);
    }
    void apply_blend_preset(int preset) override { presets.push_back(preset); }

    struct clear_t {
        std::vector<core::rect_t> rects;
        std::uint32_t flags;
        std::uint32_t colour;
    };
    bool readable = true;
    std::map<std::pair<int, int>, std::uint32_t> samplers;
    int sampler_writes = 0;
    std::vector<clear_t> clears;
    std::vector<graphic::matrix_t> worlds;
    core::blend_state_t blend;
    std::vector<int> presets;  // applied presets; -2 marks a restore
};

// Installs the doubles; resets the core's globals before and after a test.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        core::set_input_device(&input);
        core::set_shell(&shell);
        core::set_draw_device(&device);
    }
    // Runs after the members of derived fixtures are gone.
    ~SceneTest() override {
        // The doubles are members of this class and still exist while this body runs, so the
        // core's pointers stay valid until they are nulled below. The list is emptied even when
        // the check fails, so one test's leftovers do not reach the next.
        EXPECT_TRUE(ProcessList().empty()) << "a test left processes on the list";
        ProcessList().clear();
        core::set_input_device(nullptr);
        core::set_shell(nullptr);
        core::set_draw_device(nullptr);
        reset();
    }
    // Touches the core's kept state and not the fields of the doubles, so a test can call it
    // halfway and have values decided on first use worked out again.
    static void reset() {
        core::reset_scene_core_for_testing();
        core::reset_skip_input_for_testing();
        reset_toplevel_menus_for_testing();
        reset_default_filter_for_testing();
        graphic::reset_filter_2d_for_testing();
    }

    fake_input_t input;
    fake_shell_t shell;
    recording_device_t device;
    solvenk::testing::ManualClock clock;
};

}  // namespace vessik::testing
