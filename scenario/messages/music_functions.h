// The scenario's music: plays, stops and fades the music by its number,
// which the script variable "MusicNo" keeps so that saves and the replay
// know what plays. During the silent replay requests are only recorded and
// played once it ends. Main thread.
#pragma once

#include <cstdint>
#include <string>

// The music request the silent replay recorded.
struct music_request_t {
    bool recorded = false;
    std::int32_t number = 0;
    std::int32_t mode = 0;    // the music window's play mode
    std::int32_t volume = 0;  // percent of the music volume
};
music_request_t& recorded_music_request();

// Set by a load, so that the loaded game's music starts again even when its
// number already plays; the next request outside the replay clears it.
void SetMusicReloadFlag();
bool MusicReloadFlag();

// Plays music `number` (music category 1) in play `mode` at `volume`
// percent of the music volume (kept to the volume scale, 0..10000); nothing when that number
// already plays and no load asked for it again. Number 0 stops the music.
void _playmusic(std::int32_t number, std::int32_t mode, std::int32_t volume);
void _stopmusic();
// Fades the music to `volume` percent of the music volume (kept to the
// volume scale, 0..10000) over `seconds` (at once while skipping, or when `seconds` is not a number
// or its milliseconds lie outside the 32-bit range).
void _volume(std::int32_t volume, double seconds);

// The music file last asked for (empty when it was missing) and the level
// last sent (0..10000).
const std::string& music_path();
std::int32_t current_music_level();

// After the silent replay: the recorded music plays (or the music stops
// without a record), the channel sounds start again and the background
// voice channels play again.
void ResumeSoundsAfterReplay();

void reset_music_functions_for_testing();
