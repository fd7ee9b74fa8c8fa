// The sound layer's looping sounds: sounds that play looped until their owner
// takes them out. While the game is paused (the window lost activation) they
// are stopped, and when it resumes they are started again, looped.
#pragma once

#include <cstddef>

class DSSound;

namespace sound {

// Adds a sound to the list, which takes a reference of its own, and starts it
// looped; a sound already listed is only started.
void AddLoopingSound(DSSound* sound);
// Stops the sound and takes it out of the list, dropping the list's reference.
void RemoveLoopingSound(DSSound* sound);
std::size_t looping_sound_count();

void StopLoopingSounds();
void RestartLoopingSounds();

}  // namespace sound
