// The scenario's voices: which speaker a voice name belongs to, the speaker's
// volume and switches, creating and playing voice sounds into the voice
// list the frame waits for, stopping a speaker's voices, voice times and the
// last voice heard from each speaker. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/sound/wave_format.h"

class DSSound;

// The speaker whose prefix begins `name` (compared without case over the
// prefix's length): an index of kSpeakers, or kSpeakers.size() (the
// terminator row, which has no prefix) when none matches or for null.
std::size_t FindSpeaker(const char* name);

// The speaker's volume 0..100 for a voice name: 0 for a null or empty name,
// 100 for one beginning with "_"; otherwise 0 while voices are silent, for a
// name beginning with "*" and for a speaker or group switched off, else the
// speaker's volume. `remember` makes the name its speaker's last voice. The
// first use of a speaker writes its word (InitSpeakerWordOnFirstUse).
int GetVoiceVolume(const char* name, bool remember);

// Creates the voice sound of `name` (not playing; one reference for the
// caller) with its speaker's volume in `volume` when given. 0 with no sound
// for a silent speaker and while skipping over an existing voice file;
// E_FAIL with no sound without a sound device or a readable file.
sound::Hresult CreateVoiceBuffer(const char* name, DSSound** sound, int* volume);

// The attenuation of a voice at channel level `level` (0..10000) played at
// `volume` percent of it.
sound::Long VoiceAttenuation(std::int32_t level, int volume);

// Plays a scenario voice once and adds it to the voice list: 1 when handled
// (also when its speaker is silent), 0 when its sound could not be made.
int _playvoice(const char* name);

// Stops and drops every listed voice of the speaker that `name` belongs to
// (nothing when no prefix matches).
void StopSpeakerVoices(const char* name);

// Seconds: for a name (other than null, "" or "*") the length of that voice,
// 0 when it makes no sound; otherwise the longest time left among the listed
// voices that play, 0 when none does.
double _getvoicetime(const char* name);

// The last voice heard per speaker index (the terminator's index too), read
// on first use from the "S_" texts of section "voice".
const std::map<std::size_t, std::string>& GetLastVoiceNames();

void reset_speaker_voices_for_testing();
