// The script functions of the scenario's voices beyond playing by name: a
// voice from a script (kept out of the silent replay, heard even while
// skipping when asked), stopping and fading every voice, the one-time
// voices and the registry words the scripts keep. Main thread only.
#pragma once

#include <cstdint>

// Adds the voice to the backlog (unless recording is off); during the silent
// replay plays nothing and gives true. Otherwise the background voices check
// their speakers at the next frame and the voice plays (with `always`, even
// while skipping); true when it could be made.
bool PlayScriptVoice(const char* name, bool always);

// Drops every playing voice; the background voices check their speakers at
// the next frame.
void StopScriptVoices();

// Whether the voice may play: a speaker whose voice plays only once would be
// asked for its mark in the registry section "voice", but no speaker of the
// table is such a one, so every voice may.
bool IsOncePlayVoice(const char* name);

// Every playing voice takes `volume` percent of the voice level over
// `seconds` (a fade of the sound layer in 100 steps).
void FadeVoices(std::int32_t volume, double seconds);

// The 32-bit value `name` of the registry section "Main"; 0 when it cannot
// be read.
std::int32_t _getregistry(const char* name);
// Writes `value` as a 4-byte word; a failure is ignored.
void _setregistry(const char* name, std::int32_t value);
