// Background music: one wave file at a time through one sound, streamed
// through a 256 KB ring by a worker thread when it does not fit, played once,
// looped, or as an intro followed by a looping second part ("bgm03a.wav" then
// "bgm03b.wav"). Driven through the hidden "MUSIC" window: messages sent on
// the main thread play, stop, pause, set the volume and ask the elapsed time;
// a 50 ms timer on the window runs volume fades.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/window.h"

class DSSound;

namespace sound {

inline constexpr std::uint32_t kBgmPlay = 0x400;  // wParam mode 0/1/2, lParam path
inline constexpr std::uint32_t kBgmStop = 0x401;
inline constexpr std::uint32_t kBgmPause = 0x402;    // wParam 1 pause, 0 resume
inline constexpr std::uint32_t kBgmVolume = 0x403;   // wParam 0..10000
inline constexpr std::uint32_t kBgmElapsed = 0x404;  // result: ms since playing began

inline constexpr std::uint32_t kBgmRingSize = 0x40000;
inline constexpr std::uint32_t kBgmRefillThreshold = 0x8000;
inline constexpr std::uint32_t kBgmFadeTimer = 2;
inline constexpr std::uint32_t kBgmFadePeriod = 50;

}  // namespace sound

// The window procedure of the "MUSIC" window.
win::LResult bgm_window_proc(win::Hwnd window, win::Uint message, win::WParam wparam,
                             win::LParam lparam);
// Creates (or re-creates) the "MUSIC" window; false when it is refused (no
// sound device).
bool bgm_create_window();
void bgm_destroy_window();
// The "MUSIC" window; null when there is none.
win::Hwnd bgm_window();
// Sends a message to the "MUSIC" window (synchronously, on the caller's
// thread); 0 without the window.
std::intptr_t bgm_send(std::uint32_t message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);

std::intptr_t bgm_stop();
std::intptr_t bgm_pause(int pause);
std::uint32_t bgm_set_fade(std::int32_t duration, std::int32_t target);
// Whether the music sound is still listed (moving it to the front).
bool bgm_sound_alive();

// State read by the senders and tests.
int bgm_volume();
int bgm_target();
void bgm_set_paused(int paused);
int bgm_paused();
// The cap on the music's volume (0..10000, 10000 at start), applied by the
// next volume message.
int bgm_cap();
void bgm_set_cap(int cap);
std::string bgm_current_path();
bool bgm_running();
DSSound* bgm_sound();
// Since the window's creation: refills of the ring made by the streaming
// thread, polls of its loop, and streaming threads that ended. Tests wait on
// them instead of waiting a while.
std::uint32_t bgm_refill_count();
std::uint32_t bgm_poll_count();
std::uint32_t bgm_threads_ended();
// The streaming thread's polling interval (100 ms; tests shorten it).
void bgm_set_poll_interval_for_testing(std::uint32_t ms);
// Since the window's creation: the rounds the main thread waited for a
// streaming thread to end, and their length (100 ms; tests shorten it).
std::uint32_t bgm_wait_rounds();
void bgm_set_wait_round_for_testing(std::uint32_t ms);
// Called first by every streaming thread started afterwards (null: none).
void bgm_set_thread_start_hook_for_testing(void (*hook)());
