// The silent replay of the scenario: after a load it runs the script again
// up to the saved page, or forward to its next interaction, with the sounds
// silent and every layer animation played to its end. Main thread only.
#pragma once

#include <cstdint>

// What the replay asks of the subsystems around the scenario core. The
// default one runs the script host's step, advances the layers, silences the
// sounds through the device's master level and reads the top-level menus'
// stack and the choice and link state. No system flag blocks the next-stop
// replay, so it never counts as blocked.
class scenario_replay_i {
public:
    virtual ~scenario_replay_i() = default;
    // Whether the script host exists, whether it still has a call frame,
    // and one step of the scenario script.
    virtual bool host_ready() = 0;
    virtual bool script_running() = 0;
    virtual void run_script_step() = 0;
    // Plays the layer animations on by `seconds`.
    virtual void advance_layers(double seconds) = 0;
    // The sound cache's master level (hundredths of a decibel); the store
    // does not re-apply it to playing sounds, the restore does.
    virtual std::int32_t master_sound_level() = 0;
    virtual void store_master_sound_level(std::int32_t level) = 0;
    virtual void restore_master_sound_level(std::int32_t level) = 0;
    // Plays the recorded music (or stops the music without a record) and
    // starts the recorded looping sounds again.
    virtual void replay_music_and_sounds() = 0;
    // Whether a top-level menu or a save or load menu is open, a choice is
    // offered, links are active or the next-stop replay is blocked.
    virtual bool menu_open() = 0;
    virtual bool choice_active() = 0;
    virtual bool links_active() = 0;
    virtual bool next_stop_blocked() = 0;
};
// The one in use; never null. Null puts the default back.
scenario_replay_i& scenario_replay();
void set_scenario_replay(scenario_replay_i* replay);

inline constexpr std::int32_t kSilentSoundLevel = -10000;
inline constexpr double kReplayLayerStep = 0.1;  // seconds

// Ends the current page's click wait as a reader would, runs one script
// step, then plays every layer animation that step started to its end.
void ReplayStep();
// Replays to the page counter the load restored, stopping early at an
// interaction or when the script ends; false without a script host. A
// counter of 0 does nothing.
bool ReplayToSavedPage();
// Replays forward until the script meets an interaction; false (nothing
// done) unless a script process is on top and nothing else asks for input.
bool ReplayToNextStop();
