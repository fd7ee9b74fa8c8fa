// The sounds of model animation keys over the sound device: registers the
// model layer's sound seam, which makes each sound key's file a buffer and
// plays it from where it is.
#pragma once

// Registers the sounds (start-up, after the sound device) and removes them
// again (before the sound device goes).
void InstallModelSounds();
void RemoveModelSounds();
