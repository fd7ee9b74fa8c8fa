// The layer command player.
#include "scenario/layers/layer_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "audio_input/direct_sound.h"
#include "core/elapsed_clock.h"
#include "core/log.h"
#include "core/random_engine.h"
#include "core/rounding.h"
#include "graphics/sprites/layer.h"
#include "graphics/sprites/scenario_sprite.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_pages.h"
#include "scenario/layers/links.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"
#include "vlib/path_table.h"

namespace {

namespace kind = layer_command_kind;

// Runs the queued commands of layers and sprites for each frame. AdvanceLayers settles the frame's
// time, sorts the entries and runs each one, erasing those whose commands ask for removal.
// RunCommandList walks a list and gets each command's progress from TweenProgress; ApplyShared
// carries out the kinds common to both, ApplyToLayer and ApplyToSprite the others. Shaking comes
// after the commands and scatters the position around the home position they maintain. Changes to
// a layer's position, alpha or colour also set pending flags on it.
constexpr int kRealtimeSceneFlag = 21;
constexpr double kShakeStep = 1.0 / 60;
constexpr std::uint32_t kSpriteLoopFlags = 0x19;
constexpr std::uint32_t kSpriteOnceFlags = 0x9;

// The elapsed-clock reading of the last real-time frame. AdvanceLayers renews it only while flag
// 21 is set, so after a stretch without the flag the next frame covers that whole stretch unless
// the clock is set through realtime_scene_clock.
double g_realtime_clock = 0;
scene_capture_animation_t g_capture;

enum class step_t { kGoOn, kRemove, kRewound };

float Lerp(float from, float to, float g) {
    return from + (to - from) * g;
}

float Real(const layer_command_value_t& value) {
    return value.real;
}

void SetAlphaByte(std::uint32_t& colour, std::int32_t alpha) {
    // Only the low eight bits are kept, so 256 would become 0; callers keep alpha within 0 to 255.
    colour = (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha & 0xFF) << 24);
}

// Each channel of the ARGB colour from `from` toward `to` by g.
std::uint32_t LerpColour(std::uint32_t from, std::uint32_t to, float g) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto a = static_cast<float>((from >> shift) & 0xFF);
        const auto b = static_cast<float>((to >> shift) & 0xFF);
        // The conversion drops the fraction: halfway from 0 to 255 gives 127. The clamp keeps a
        // channel from spilling into its neighbour.
        const auto c = static_cast<std::uint32_t>(std::clamp(Lerp(a, b, g), 0.0f, 255.0f));
        out |= c << shift;
    }
    return out;
}

// A sound of the sound folder, played once at a - 10000 hundredths of a
// decibel (the buffer's and the master volume still limit it). A sound that
// does not load is not played.
void PlayCommandSound(const layer_command_t& command) {
    const std::string path = CPathTable::Get(path_category::kSound, command.name.c_str());
    // A value of 8000 gives -2000, which is -20 dB; 10000 gives 0, full volume.
    CreateSoundByName(path.c_str(), command.a.integer - 10000, sound::kCapsCtrlVolume, 1.0f);
}

// The speaker's voices stop and the named voice plays with its speaker's
// settings.
void PlayCommandVoice(const layer_command_t& command) {
    // The stop comes first, as the other order could cut off the voice just started.
    StopSpeakerVoices(command.name.c_str());
    _playvoice(command.name.c_str());
}

// Makes the list from `from` on active again, each restarted.
void Restart(std::vector<layer_command_t>& list, std::size_t from) {
    // This relies on finished commands staying in the list, which RunCommandList clears only when
    // nothing in it is active.
    for (std::size_t i = from; i < list.size(); ++i) {
        list[i].flags |= layer_command_t::kActive;
        TweenProgress(list[i], -1.0);
    }
}

void Rewind(std::vector<layer_command_t>& list, const std::string& label) {
    // An empty label, like one that is not found, restarts the whole list.
    if (label.empty()) {
        Restart(list, 0);
        return;
    }
    // With duplicate labels the first one wins.
    const auto found = std::find_if(list.begin(), list.end(), [&](const layer_command_t& c) {
        return c.kind == kind::kLabel && c.name == label;
    });
    if (found == list.end()) {
        log_printf("rewind error. is not found label [%s]", label.c_str());
        Restart(list, 0);
        return;
    }
    // Running resumes after the label; commands before it keep their state, and a label at the
    // very end restarts nothing.
    Restart(list, static_cast<std::size_t>(found - list.begin()) + 1);
}

// Runs the list with the frame's time; `apply` carries out one command with
// its progress g and whether it runs for the first time in this activation.
template <typename Apply>
bool RunCommandList(std::vector<layer_command_t>& list, double dt, Apply apply) {
    // Commands without kWait run side by side on the same time. One with kWait holds back
    // everything after it until it ends, and then hands on only the time it did not use.
    double step = dt;
    for (std::size_t i = 0; i < list.size(); ++i) {
        layer_command_t& command = list[i];
        if ((command.flags & layer_command_t::kActive) == 0) continue;
        // This has to be read before TweenProgress moves the command on. A command without
        // duration counts as fresh whenever it runs.
        const bool fresh = command.started == 0 || command.duration == 0;
        const float g = TweenProgress(command, step);
        // Clearing the flag before `apply` still lets the command run once more with its final
        // progress, so it reaches its end value.
        if (g >= 1.0f) command.flags &= ~layer_command_t::kActive;
        // Rewind may make this very command active again, which is how a list loops. Returning
        // here ends the list's work for the frame, so a loop without any waiting cannot spin
        // forever.
        if (command.kind == kind::kRewind) {
            Rewind(list, command.name);
            return true;
        }
        if (apply(command, g, fresh) == step_t::kRemove) return false;
        if ((command.flags & layer_command_t::kWait) == 0) continue;
        if ((command.flags & layer_command_t::kActive) != 0) return true;
        // If a command of 1.0 s has reached 1.05 s, the commands after it get 0.05 s this frame
        // instead of the full dt.
        step = std::max(0.0, command.elapsed - command.duration);
    }
    const bool any_active = std::any_of(list.begin(), list.end(), [](const layer_command_t& c) {
        return (c.flags & layer_command_t::kActive) != 0;
    });
    // As long as one command is active the finished ones are kept too, since a rewind may need
    // them.
    if (!any_active) list.clear();
    return true;
}

// A whole random offset below `bound` with a random sign; a bound of 0 (no
// shake along this axis) gives 0, where the bound would divide by zero.
std::int32_t ShakeOffset(std::int32_t bound) {
    const std::int32_t value = vessik::core::random_nonnegative();
    const bool negative = (vessik::core::random_nonnegative() & 1) != 0;
    // Taking the absolute value in 64 bits keeps the lowest 32-bit value from overflowing. A bound
    // of 3 gives offsets from -2 to 2.
    const std::int64_t limit = std::abs(static_cast<std::int64_t>(bound));
    const auto magnitude = static_cast<std::int32_t>(limit != 0 ? value % limit : 0);
    return negative ? -magnitude : magnitude;
}

// Steps the shake clock; while an amplitude is set, each 1/60 s puts the
// position at home plus a random offset below the amplitude (in hundredths
// of a pixel below `per_pixel` x amplitude).
bool Shake(const float amplitude[2], double& clock, double dt, const float home[2],
           float position[], float per_pixel) {
    clock += dt;
    bool moved = false;
    // Fixed steps make the shake's speed independent of the frame rate: 0.04 s runs two steps and
    // leaves about 0.007 s on the clock. Each step starts from home again, so offsets do not add
    // up.
    while ((amplitude[0] != 0 || amplitude[1] != 0) && clock >= kShakeStep) {
        for (int axis = 0; axis < 2; ++axis) {
            // With 100 per pixel an amplitude of 2.5 gives a bound of 250, hence offsets up to
            // 2.49 pixels; with 1 per pixel the bound is 2 and the offset at most one whole pixel.
            const std::int32_t bound = truncate_to_int32(amplitude[axis] * per_pixel);
            position[axis] = home[axis] + static_cast<float>(ShakeOffset(bound)) / per_pixel;
        }
        clock -= kShakeStep;
        moved = true;
    }
    return moved;
}

// What layers and sprites animate alike: their position with its home,
// their colour and their shake.
struct animated_t {
    float* position;
    float* home;
    std::uint32_t& colour;
    float* shake;
    std::int32_t* priority;  // the entry's, or null outside the list
};

// The kinds both take; false for a kind left to the caller.
bool ApplyShared(animated_t target, layer_command_t& command, float g, bool fresh, step_t* result) {
    layer_command_value_t* start = command.start;
    // Kinds with whole-number arguments ignore these two and read command.a.integer instead.
    const float a = Real(command.a), b = Real(command.b);
    *result = step_t::kGoOn;
    switch (command.kind) {
        case kind::kMove:
            // The start is taken when the command first runs, not when it was queued, so a move
            // sets out from wherever earlier commands left the target. Home moves along, which
            // keeps a shake centred on the moving place.
            if (fresh) start[0].real = target.position[0], start[1].real = target.position[1];
            target.position[0] = target.home[0] = Lerp(start[0].real, a, g);
            target.position[1] = target.home[1] = Lerp(start[1].real, b, g);
            return true;
        case kind::kMoveBy:
            if (fresh) start[0].real = target.position[0], start[1].real = target.position[1];
            // From 100 with a = 50, half progress gives 125. Home is left alone, so a shake step
            // still centres on the old home rather than on the shifted place.
            target.position[0] = start[0].real + a * g;
            target.position[1] = start[1].real + b * g;
            return true;
        case kind::kAlpha:
            if (fresh) start[0].integer = static_cast<std::int32_t>(target.colour >> 24);
            // Fading from 255 to 0, a quarter of the way gives 191.25, stored as 191.
            SetAlphaByte(target.colour,
                         truncate_to_int32(Lerp(static_cast<float>(start[0].integer),
                                                static_cast<float>(command.a.integer), g)));
            return true;
        case kind::kShake:
            // Only the amplitude is tweened here; Shake does the actual moving after the list has
            // run.
            if (fresh) start[0].real = target.shake[0], start[1].real = target.shake[1];
            target.shake[0] = Lerp(start[0].real, a, g);
            target.shake[1] = Lerp(start[1].real, b, g);
            // Shake no longer touches the position at zero amplitude, so the last random offset
            // would remain without this return to home.
            if (target.shake[0] == 0 && target.shake[1] == 0) {
                target.position[0] = target.home[0];
                target.position[1] = target.home[1];
            }
            return true;
        // Progress is not looked at: the removal happens as soon as the list reaches the command,
        // whatever its duration.
        case kind::kRemove:
            *result = step_t::kRemove;
            return true;
        case kind::kPriority:
            // The new value affects the drawing order from the next sort on, since AdvanceLayers
            // sorts before it runs the commands.
            if (target.priority != nullptr) *target.priority = command.a.integer;
            return true;
        case kind::kSound:
            // Without the test a command with a duration would start the sound again on every
            // frame.
            if (fresh) PlayCommandSound(command);
            return true;
        case kind::kColour:
            if (fresh) start[0].integer = static_cast<std::int32_t>(target.colour);
            target.colour = LerpColour(static_cast<std::uint32_t>(start[0].integer),
                                       static_cast<std::uint32_t>(command.a.integer), g);
            return true;
        case kind::kVoice:
            if (fresh) PlayCommandVoice(command);
            return true;
        default:
            // The caller then looks at its own kinds, with *result already set to go on.
            return false;
    }
}

// The plane fields a command of each shared kind changes.
std::uint32_t PendingFlags(std::int32_t command_kind) {
    switch (command_kind) {
        case kind::kMove:
        case kind::kMoveBy:
        case kind::kShake:
            return D3DPlane::kTransformPending;
        case kind::kAlpha:
            return D3DPlane::kAlphaPending;
        case kind::kColour:
            return D3DPlane::kColourPending;
        default:
            return 0;
    }
}

step_t ApplyToLayer(CLayer& layer, std::int32_t* priority, layer_command_t& command, float g,
                    bool fresh) {
    step_t result = step_t::kGoOn;
    if (ApplyShared({layer.position, layer.home_position, layer.colour, layer.shake, priority},
                    command, g, fresh, &result)) {
        // Kinds that change no plane field add 0 here. The kinds below set their flag themselves.
        layer.flags |= PendingFlags(command.kind);
        return result;
    }
    layer_command_value_t* start = command.start;
    const float a = Real(command.a), b = Real(command.b);
    switch (command.kind) {
        case kind::kPivot: {
            if (fresh) start[0].real = layer.pivot[0], start[1].real = layer.pivot[1];
            const float x = Lerp(start[0].real, a, g), y = Lerp(start[1].real, b, g);
            // An instant change shifts the position by the pivot's change times the scale: from 0
            // to 100 at scale 2 that is 200. It must use the old pivot, so it comes before the
            // assignment below.
            if (command.duration == 0) {
                // The picture stays where it is.
                layer.position[0] += (x - layer.pivot[0]) * layer.scale[0];
                layer.position[1] += (y - layer.pivot[1]) * layer.scale[1];
            }
            layer.pivot[0] = x;
            layer.pivot[1] = y;
            layer.flags |= D3DPlane::kTransformPending;
            break;
        }
        case kind::kScale:
            if (fresh) start[0].real = layer.scale[0], start[1].real = layer.scale[1];
            // The argument is relative to base_scale, while the start is the actual scale and
            // already contains it: with a base of 0.5, an argument of 2 ends at 1.0.
            layer.scale[0] = Lerp(start[0].real, a * layer.base_scale[0], g);
            layer.scale[1] = Lerp(start[1].real, b * layer.base_scale[1], g);
            layer.flags |= D3DPlane::kTransformPending;
            break;
        case kind::kRotate:
            if (fresh) start[0].real = layer.rotation;
            // The argument is in degrees, the stored angle in radians. The angle runs straight to
            // the target, so going from 0 to 360 makes a full turn.
            layer.rotation = Lerp(start[0].real, a * std::numbers::pi_v<float> / 180.0f, g);
            layer.flags |= D3DPlane::kTransformPending;
            break;
        case kind::kBlend: {
            static constexpr std::uint32_t kFactors[5][2] = {
                {gpu::kBlendOne, gpu::kBlendZero},
                {gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha},
                {gpu::kBlendSrcAlpha, gpu::kBlendOne},
                {gpu::kBlendZero, gpu::kBlendInvSrcColor},
                {gpu::kBlendZero, gpu::kBlendInvDestColor},
            };
            const std::int32_t mode = command.a.integer;
            // A negative mode sets only the parameter and keeps the blend factors; modes of 5 and
            // above change nothing, which also keeps the table index in range.
            if (mode < 0) {
                layer.blend_parameter = command.b.integer;
            } else if (mode < 5) {
                layer.source_blend = kFactors[mode][0];
                layer.destination_blend = kFactors[mode][1];
            }
            break;
        }
        case kind::kTween:
            if (fresh) start[0].real = layer.tween_values[0], start[1].real = layer.tween_values[1];
            layer.tween_values[0] = Lerp(start[0].real, a, g);
            layer.tween_values[1] = Lerp(start[1].real, b, g);
            break;
        default:  // labels, and kinds a layer does not take
            break;
    }
    return step_t::kGoOn;
}

step_t ApplyToSprite(CSprite& sprite, std::int32_t* priority, layer_command_t& command, float g,
                     bool fresh) {
    step_t result = step_t::kGoOn;
    if (ApplyShared({sprite.position, sprite.home_position, sprite.color, sprite.shake, priority},
                    command, g, fresh, &result))
        return result;
    layer_command_value_t* start = command.start;
    switch (command.kind) {
        case kind::kScale: {
            // The layout scale is read on each run, so the target follows the current message
            // geometry: at 1.5, an argument of 2 ends at 3.
            const auto layout = static_cast<float>(CurrentMessageGeometry().scale);
            if (fresh) start[0].real = sprite.scale_x, start[1].real = sprite.scale_y;
            sprite.scale_x = Lerp(start[0].real, layout * Real(command.a), g);
            sprite.scale_y = Lerp(start[1].real, layout * Real(command.b), g);
            break;
        }
        case kind::kBlend:
            sprite.blend_override = command.a.integer;
            break;
        case kind::kSpriteAnimation:
            // Setting the animation once lets it play on while the command lasts, instead of
            // starting over each frame.
            if (fresh)
                sprite.SetAnimation(
                    command.name, command.a.integer != 0 ? kSpriteLoopFlags : kSpriteOnceFlags, 0);
            break;
        default:  // labels, and kinds a sprite does not take
            break;
    }
    return step_t::kGoOn;
}

bool RunLayer(CLayer& layer, std::int32_t* priority, double dt) {
    // The page animation advances first and does so even in the frame in which a command removes
    // the layer.
    AdvanceLayerAnime(layer, dt);
    const bool keep =
        RunCommandList(layer.commands, dt, [&](layer_command_t& command, float g, bool fresh) {
            return ApplyToLayer(layer, priority, command, g, fresh);
        });
    if (!keep) return false;
    // Running after the commands, the shake uses the home position that this frame's moves have
    // just set. Layers shake in hundredths of a pixel, sprites in whole pixels.
    if (Shake(layer.shake, layer.shake_clock, dt, layer.home_position, layer.position, 100.0f))
        layer.flags |= D3DPlane::kTransformPending;
    return true;
}

bool RunSprite(CSprite& sprite, std::int32_t* priority, double dt) {
    bool moved = false;
    const bool keep =
        RunCommandList(sprite.commands, dt, [&](layer_command_t& command, float g, bool fresh) {
            // Only move commands count; shaking a sprite does not refresh the hover.
            moved = moved || command.kind == kind::kMove || command.kind == kind::kMoveBy;
            return ApplyToSprite(sprite, priority, command, g, fresh);
        });
    // A link sprite that moved may have left or reached a still pointer.
    if (moved) RefreshLinkHover();
    if (!keep) return false;
    Shake(sprite.shake, sprite.shake_clock, dt, sprite.home_position, sprite.position, 1.0f);
    return true;
}

scenario_layer_t* FindEntryBySprite(const CSprite* sprite) {
    for (scenario_layer_t& entry : scenario_layers())
        if (entry.sprite.get() == sprite) return &entry;
    return nullptr;
}

}  // namespace

double& realtime_scene_clock() {
    return g_realtime_clock;
}

scene_capture_animation_t& scene_capture_animation() {
    return g_capture;
}

void SortLayersByPriority() {
    // Sorting a std::list relinks its nodes, so pointers to entries stay valid. Of two layers with
    // equal priority, the one with the larger x goes first.
    scenario_layers().sort([](const scenario_layer_t& a, const scenario_layer_t& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.layer != nullptr && b.layer != nullptr &&
               a.layer->position[0] > b.layer->position[0];
    });
}

// False means that a command asked for removal and the caller has to erase the entry. An entry
// with neither layer nor sprite is kept.
bool RunLayerEntry(scenario_layer_t& entry, double dt) {
    if (entry.layer != nullptr) return RunLayer(*entry.layer, &entry.priority, dt);
    if (entry.sprite) return RunSprite(*entry.sprite, &entry.priority, dt);
    return true;
}

// For callers holding a bare layer. Outside the list it has no priority to change, so priority
// commands do nothing. A false result is only reported; nothing is erased here.
bool RunLayerCommands(CLayer* layer, double dt) {
    if (layer == nullptr) return true;
    scenario_layer_t* entry = FindLayerEntryByLayer(layer);
    return RunLayer(*layer, entry != nullptr ? &entry->priority : nullptr, dt);
}

bool RunSpriteCommands(CSprite* sprite, double dt) {
    if (sprite == nullptr) return true;
    scenario_layer_t* entry = FindEntryBySprite(sprite);
    return RunSprite(*sprite, entry != nullptr ? &entry->priority : nullptr, dt);
}

void AdvanceLayers(double dt) {
    // In real-time mode the dt passed in is replaced by the time elapsed since the last reading.
    if (_GetSystemFlag(kRealtimeSceneFlag)) {
        const double now = elapsed_clock();
        dt = now - g_realtime_clock;
        g_realtime_clock = now;
    }
    SortLayersByPriority();
    std::list<scenario_layer_t>& list = scenario_layers();
    // The iterator comes from std::next or from erase, because an erased entry's own iterator is
    // no longer valid.
    for (auto it = list.begin(); it != list.end();)
        it = RunLayerEntry(*it, dt) ? std::next(it) : list.erase(it);
    // A period of 0 or less means that no repeated capture is set, and the clock stands still.
    if (g_capture.period > 0) g_capture.clock += dt;
}
