// Sounds of sprite animations: registers the sprite loader's sound source,
// which makes each "(name)" item of a sprite file a sound buffer of the
// sound-effects folder and plays it at the sound-effect volume.
#pragma once

// Registers the source (start-up, after the sound device) and removes it
// again (before the sound device goes).
void InstallSpriteSounds();
void RemoveSpriteSounds();
