// The layer command player: once per frame every picture layer and sprite of
// the scenario's layer list runs its list of animation commands (move,
// scale, rotate, fade, recolour, shake, blend, sprite animation, sound,
// voice, rewind, priority, removal), and shaking layers jitter around their
// home position. While skipping, every command finishes in the frame it
// runs. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class CLayer;
class CSprite;
struct scenario_layer_t;

// Command kinds.
namespace layer_command_kind {
inline constexpr std::int32_t kPivot = 1;
inline constexpr std::int32_t kMove = 2;
inline constexpr std::int32_t kMoveBy = 3;
inline constexpr std::int32_t kAlpha = 4;
inline constexpr std::int32_t kScale = 5;
inline constexpr std::int32_t kRotate = 6;
inline constexpr std::int32_t kShake = 8;
inline constexpr std::int32_t kBlend = 9;
inline constexpr std::int32_t kRemove = 10;
inline constexpr std::int32_t kSpriteAnimation = 11;
inline constexpr std::int32_t kRewind = 12;
inline constexpr std::int32_t kPriority = 13;
inline constexpr std::int32_t kTween = 14;
inline constexpr std::int32_t kSound = 15;
inline constexpr std::int32_t kColour = 16;
inline constexpr std::int32_t kLabel = 17;
inline constexpr std::int32_t kVoice = 18;
}  // namespace layer_command_kind

// Sorts the layer list by drawing priority, lowest first, keeping the order
// of equals, except that of two picture layers of equal priority the one
// further right comes first. The list keeps the new order.
void SortLayersByPriority();

// Advances every entry by dt seconds (while the real-time scene clock runs,
// by the real time since the previous call instead) and removes the entries
// whose commands removed them.
void AdvanceLayers(double dt);

// One entry's page animation and commands for dt seconds; false when a
// command removed the entry (the caller removes it).
bool RunLayerEntry(scenario_layer_t& entry, double dt);
// The same for a layer or sprite that may not be in the list (a removal or
// priority command then only reports or does nothing).
bool RunLayerCommands(CLayer* layer, double dt);
bool RunSpriteCommands(CSprite* sprite, double dt);

// The elapsed-clock time (seconds) of the previous AdvanceLayers while the
// real-time scene clock runs; the system flag that starts it sets this.
double& realtime_scene_clock();

// The live capture: while its period (seconds) is positive the scenario
// frame copies the back buffer into the layer `layer` each time the clock
// passes another period.
struct scene_capture_animation_t {
    std::string layer;
    double period = 0;
    double clock = 0;
};
scene_capture_animation_t& scene_capture_animation();
