// The scenario's sound effects: one-shot sounds, and sounds on named
// channels, which may loop and are kept in the channel sound list so that a
// channel can be stopped and the silent replay can start them again. Also
// the two operations on the device's sound list the scenario uses. Main
// thread; the sound list is walked under SoundLock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio_input/held_sound.h"

class DSSound;

// A looping sound started on a named channel.
struct channel_sound_t {
    std::int32_t volume = 0;  // percent
    std::uint8_t state = 1;   // 1 playing
    std::string channel;
    std::string file;
    held_sound_t sound;  // one reference
};
std::vector<channel_sound_t>& channel_sounds();

// The first live sound named exactly `name`; null when none (or no device).
DSSound* FindCachedSound(const char* name);

// Makes `level` (hundredths of a decibel, -10000 silent) the master level
// of every sound: those playing take it at once, new ones start under it.
void SetMasterSoundLevel(std::int32_t level);

// Plays sound file `file` at `volume` percent of the sound-effect volume,
// on `channel` when it is not empty (replacing that channel's sound).
// `loop` 1 loops and keeps it in the channel sound list, 0 plays it once;
// -1 loops exactly when a channel is given. Nothing while sound effects are
// silent; during the silent replay only looping sounds start.
void _playsound(const char* file, const char* channel, int volume, int loop);
// The sound of `channel`, when there is one, takes `volume` percent of the
// sound-effect level over `seconds` (a fade of the sound layer).
void _fadesound(const char* channel, std::int32_t volume, double seconds);
// A fade time in whole milliseconds (0 for a negative time or NaN).
std::uint32_t FadeMilliseconds(double seconds);
// Stops the sound of `channel`, or every channel sound for an empty one.
void _stopsound(const char* channel);
// Stops and releases every sound of the channel sound list and empties it.
void StopChannelSounds();
// After the silent replay: the channel sounds start again from the start,
// audible, each on its channel at its volume.
void RestartChannelSounds();
