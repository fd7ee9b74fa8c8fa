// The scenario player's frame: each frame the top script process turns the
// player's mouse, keyboard, pad and wheel input into advances, cancels and
// skips, ends click and auto waits, and runs one step of the scenario script
// when nothing waits; the presentation reset when another process covers
// the scenario; the key auto-repeat of the player's own windows. Main thread.
#pragma once

#include <array>
#include <cstdint>

// The input the frame reads, taken once per frame from the input layer.
// Newly pressed means down now and not down in the previous poll.
struct frame_input_t {
    std::array<std::uint8_t, 256> keys{};  // 0x80 held, by virtual key
    std::array<std::uint8_t, 256> previous_keys{};
    std::array<bool, 2> mouse{};  // 0 left, 1 right
    std::array<bool, 2> previous_mouse{};
    std::array<bool, 8> pad{};  // pad buttons 0 to 7
    std::array<bool, 8> previous_pad{};
    std::int32_t axis_x = 0;  // the stick, -axis_range..axis_range
    std::int32_t axis_y = 0;
    std::int32_t axis_range = 0;
    std::int32_t wheel_delta = 0;  // of this frame
    std::int32_t wheel_threshold = 0;
    double repeat_delay = 0.5;  // seconds
    double repeat_interval = 0.04;
    bool main_window_active = true;
    // Another window of the program (a dialog) is the active one.
    bool other_window_active = false;
    bool cursor_inside = false;  // the cursor lies in the client area
    // Client pixels; the lowest value while the main window is inactive.
    std::int32_t cursor_x = INT32_MIN;
    std::int32_t cursor_y = INT32_MIN;
    std::int32_t mouse_dx = 0;  // the mouse's movement since the previous poll
    std::int32_t mouse_dy = 0;
    // A direction key (arrows, numpad 2, 4, 6, 8) or the stick pushed was
    // newly pressed or auto-repeated in this poll (held between repeats: no).
    bool direction_fired = false;
    // The key configuration's assigned down, decide and cancel keys; 0 none.
    std::uint8_t down_key = 0;
    std::uint8_t decide_key = 0;
    std::uint8_t cancel_key = 0;

    bool Held(int key) const { return key != 0 && (keys[key & 0xFF] & 0x80) != 0; }
    bool Pressed(int key) const { return Held(key) && (previous_keys[key & 0xFF] & 0x80) == 0; }
    bool MousePressed(int button) const { return mouse[button] && !previous_mouse[button]; }
    bool PadPressed(int button) const { return pad[button] && !previous_pad[button]; }
    // Max(1, 90 % of the axis range): where the stick counts as pushed.
    std::int32_t StickThreshold() const;
    // Forgets this frame's new presses, as a fresh poll after a consumed
    // input does.
    void Consume();
};

// The input layer's state: keys, mouse buttons 0 and 1, pad buttons 0 to 7,
// the stick merged with the D-pad, the wheel, the cursor and the key
// configuration's keys. Another active window is never reported (the
// program's dialogs do not say so yet).
frame_input_t CurrentFrameInput();

// The auto-repeat of a held key: the first press acts at once, the next after
// the repeat delay, then one per repeat interval.
class KeyRepeat {
public:
    // The key to act on this frame (0 none) for the key held now (0 none).
    int Update(double dt, int key, double repeat_delay, double repeat_interval);

private:
    bool first_press_ = true;
    double timer_ = 0.0;
    std::uint16_t last_key_ = 0;
};

// Whether the scripts have blocked the player's input (a system flag).
bool InputBlocked();
// Whether the wheel now stands for a page advance: the game window is
// active, the wheel sum lies below minus the input layer's wheel threshold
// and the wheel lock has run out. Text laid out meanwhile is not typed. The
// sum returns to rest once an advance uses it, so the next page types again.
bool WheelAdvanceHeld();
// Brings the effect camera and lights up to date, then advances every effect
// of the effect engine by dt seconds (nothing without an effect engine).
void AdvanceSceneEffects(double dt);
// Stops the voices when the "VoiceSkip" setting says a skipped page ends
// its voice.
void StopVoicesOnSkip();

// One frame of the player with `dt` seconds. Due characters of the typing
// queue are drawn through their own draw function. Touch areas and the
// links' pad keys are checked, and no script step runs while a decided
// link's animation plays. Before a script step the read-text flags of a new
// page are saved and the variable viewer, when open, refreshes; in
// diagnostic mode the viewer opens on its access word. The background voice
// channels play and the layers advance at its end, always; then the save
// snapshot's calm test runs on what they show and a load a script asked for
// runs.
void AdvanceScenarioFrame(double dt, frame_input_t input);
// AdvanceScenarioFrame with the input layer's state.
void AdvanceScenarioFrame(double dt);

// Draws the scene (the layers, the effects and the curtain), refreshes the
// live capture, then the backlog window, the button bar's states and the
// auto/skip mode indicator, the message windows' frames while they have
// lines to show with the button bar, then the page-wait mark.
void DrawScenarioFrame();

// Clears what the scenario shows: the layers (only when `full`, and not when
// the keep-layers flag was set, which this clears), the message windows, the
// button bar's sprites, the backlog fonts, the page-wait mark and the typing
// queue, the links and (when `full`) the touch records.
void ResetPresentation(bool full);
