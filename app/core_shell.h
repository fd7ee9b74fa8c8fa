// The shell as the scene cores see it: the main window's activity, the game
// area, the settings they read, the cursor state and commands posted to the
// main window.
#pragma once

#include <cstdint>

namespace app {

// "TextureFilterMin" and "TextureFilterMag": 0 point, 1 linear, 2 to 5
// anisotropic.
inline constexpr std::int32_t kTextureFilterPoint = 0;

// The game core's point-filter setting: 1 (pixel-aligned 2D drawing keeps
// point filtering) when the player chose point filtering for both
// minification and magnification, else 0 (2D drawing filters linearly).
int PointFilterSetting(std::int32_t filter_min, std::int32_t filter_mag);

// Registers the shell with the game core (unregister: the core's idle shell
// answers again).
void register_core_shell();
void unregister_core_shell();

}  // namespace app
