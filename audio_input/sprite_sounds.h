// Sounds of sprite animations: installs the sound creator of the sprite
// loader, which makes each "(name)" item of a sprite file a sound buffer of
// the sound-effects folder and plays it at the sound-effect volume.
#pragma once

// Installs the creator into the sprite loader's services (start-up, after
// the sound device).
void InstallSpriteSounds();
