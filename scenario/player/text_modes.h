// Whether the player asks to skip text this frame: the skip toggle, a held
// Ctrl key, the skip key or pad button 2, unless the game window is paused
// while inactive or the scripts block skipping or input.
#pragma once

// The input the decision reads, taken once per frame.
struct skip_inputs_t {
    bool ctrl_down = false;         // the Ctrl key is down now
    bool window_active = true;      // the game window is the active window
    bool skip_key_pressed = false;  // the skip key went down this frame
    bool pad_skip_held = false;     // pad button 2 is held
};

// The input state of the running program: Ctrl, the key configuration's
// skip key and the pad skip.
skip_inputs_t CurrentSkipInputs();

// Reads the system flags DisableCtrlSkip (cleared once Ctrl is up),
// CancelLoadSkip, DisableSkip and DisableInput, the "PauseInactive" setting
// and the player's skip toggle.
bool IsSkipRequested(const skip_inputs_t& inputs);
