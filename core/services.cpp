// Registration of the layers above the core, with the idle implementations
// that stand in while none is registered.

#include "core/draw_device.h"
#include "core/input_device.h"
#include "core/seam.h"
#include "core/shell.h"

namespace vessik::core {
namespace {

// The result a call reports without an input object.
constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);

// Stands in for an absent input layer: no key or button is down, nothing is captured and no
// message is consumed.
class idle_input_t final : public input_device_i {
public:
    // Polls are still counted, so poll_counter moves on although the key states stay 0.
    void poll() override { ++polls_; }
    void refresh(bool) override {}
    bool take_input_changed() override { return false; }
    // As a signed value kFail is negative, so a sign test on the result sees a failure.
    std::int32_t set_acquire(std::uint32_t, bool) override { return kFail; }
    bool process_message(win::Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t&) override {
        return false;
    }
    std::int32_t poll_counter() const override { return polls_; }
    void advance_clock(double) override {}
    std::uint8_t key_state(int, bool) const override { return 0; }
    std::uint8_t pad_button_state(int, bool) const override { return 0; }
    unsigned mouse_capture_flags() const override { return 0; }
    std::uint32_t mouse_key_flags() const override { return 0; }
    // The snapshot is left unwritten, so a caller must check the result before reading it.
    bool read_snapshot(input_snapshot_t&) const override { return false; }
    void clear_sound_cache() override {}

private:
    std::int32_t polls_ = 0;
};

// Active and never pausing on inactivity, this shell gives a scene no reason to stop.
class idle_shell_t final : public shell_i {
public:
    bool main_window_active() const override { return true; }
    bool pause_when_inactive() const override { return false; }
    // Zero differs from kPresentIntervalImmediate, so the idle answer does not ask for vertical
    // sync off.
    std::uint32_t presentation_interval() const override { return 0; }
    int point_filter_setting() const override { return 0; }
    // The empty braces take the defaults of game_area_t, a picture from (0, 0) to (1280, 720).
    game_area_t game_area() const override { return {}; }
    void post_command(int) override {}
    void set_cursor_state(int) override {}
    // Positions carry an added 0.5, so this is client pixel (0, 0).
    pointer_position_t system_pointer() const override { return {0.5, 0.5, true}; }
};

class idle_draw_device_t final : public draw_device_i {
public:
    // False comes with the output value untouched, as in capture_blend below.
    bool get_sampler_state(int, int, std::uint32_t&) override { return false; }
    void set_sampler_state(int, int, std::uint32_t) override {}
    void clear(std::span<const rect_t>, std::uint32_t, std::uint32_t, float,
               std::uint32_t) override {}
    void set_world_transform(const graphic::matrix_t&) override {}
    bool capture_blend(blend_state_t&) override { return false; }
    void restore_blend(const blend_state_t&) override {}
    void apply_blend_preset(int) override {}
};

// The idle objects stand before the seams that point at them. Statics of one source file are
// destroyed in reverse order, so each idle object outlives its seam as seam_t requires.
idle_input_t idle_input;
idle_shell_t idle_shell;
idle_draw_device_t idle_draw_device;
seam_t<input_device_i> input_seam{"core input device", &idle_input};
seam_t<shell_i> shell_seam_{"core shell", &idle_shell};
seam_t<draw_device_i> draw_device_seam_{"core draw device", &idle_draw_device};

}  // namespace

void set_input_device(input_device_i* device) {
    input_seam.set(device);
}
// The seam has an idle object, so get() is not null here and callers need no test, before
// registration or after set_input_device(nullptr). A reference kept across set_input_device still
// names the earlier device, so fetch it again after a change.
input_device_i& input_device() {
    return *input_seam.get();
}
const seam_base_t& input_device_seam() {
    return input_seam;
}

void set_shell(shell_i* shell) {
    shell_seam_.set(shell);
}
// Falls back to idle_shell in the same way, so the reference is valid with no shell registered.
shell_i& shell() {
    return *shell_seam_.get();
}
const seam_base_t& shell_seam() {
    return shell_seam_;
}

void set_draw_device(draw_device_i* device) {
    draw_device_seam_.set(device);
}
// With no device registered, drawing calls land in idle_draw_device and have no effect.
draw_device_i& draw_device() {
    return *draw_device_seam_.get();
}
const seam_base_t& draw_device_seam() {
    return draw_device_seam_;
}

}  // namespace vessik::core
