// The title's pad and button translation: once a frame the pad stick, the
// wheel and the buttons become the window messages the title's mouse and key
// handling understands, the input guard waits for everything to be released,
// and the frame step is sped up while fast-forward is held.
#pragma once

#include <array>
#include <cstdint>

// What one frame of translation reads of the input layer.
struct title_frame_input_t {
    std::array<std::uint8_t, 256> keys{};  // virtual keys, 0x80 held
    std::array<std::uint8_t, 256> previous_keys{};
    // 0 left, 1 right, 2 middle, 3 fourth, 4 fifth.
    std::array<bool, 5> mouse{}, previous_mouse{};
    std::array<bool, 8> pad{}, previous_pad{};
    bool has_pad = false;
    std::int32_t stick_x = 0, stick_y = 0;  // the stick merged with the D-pad
    std::int32_t axis_range = 0;            // the stick's largest value
    std::int32_t wheel = 0;                 // this frame's wheel movement
    bool wheel_on = false;                  // the wheel setting with a positive threshold
    double repeat_delay = 0.5, repeat_interval = 0.04;
    bool control_held = false;  // asked of the system now
};

// The input layer's state now; empty without an input layer.
title_frame_input_t CurrentTitleInput();

// Steps of the stick (and wheel) with their repeat timers.
class TitlePadRepeat {
public:
    struct steps_t {
        int horizontal = 0, vertical = 0;  // -1, 0 or +1
    };
    steps_t Step(const title_frame_input_t& input, double dt);

private:
    double timers_[2] = {0, 0};
    bool first_press_[2] = {true, true};
};

// Translates one frame: clears the guard when all is released, posts the
// key and mouse messages to the main window and returns the frame's
// effective step (dt, or ten times dt while fast-forward is held).
double TranslateTitleInput(const title_frame_input_t& input, TitlePadRepeat& repeat, double dt);
