// Script function bodies for pictures, layers and effects.
#include "scenario/layers/picture_functions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/settings_values.h"
#include "app/shell_queries.h"
#include "app/volume_scale.h"
#include "core/log.h"
#include "core/rounding.h"
#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "graphics/sprites/scenario_sprite.h"
#include "platform/gpu/effect.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_pages.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/layers/stand_figures.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/title/title_flags.h"
#include "script/script_hooks.h"
#include "vlib/path_table.h"

namespace scenario_functions {
namespace {

namespace kind = layer_command_kind;

// Turns script values into work on layers. Effect calls build up in one shared list, g_pending,
// already converted to pixels, bytes or volumes; a call of kind 0 then hands the list to one layer
// or sprite, runs it once and empties it. The other functions act at once on the layer they are
// given or make. sprite and stand also store a name in g_default_layer, which later calls with an
// empty layer name fall back on, so the order of calls decides their target.
constexpr double kNone = 1000.0;
constexpr int kCancelLoadSkipFlag = 20;
constexpr double kDefaultStandFade = 0.3;
constexpr std::int32_t kLastStandPosition = 10;
constexpr std::uint32_t kSpritePlaying = ISprite::kPlaying;
constexpr std::uint32_t kSpriteLoop = ISprite::kLoop;

std::string g_default_layer;
std::uint32_t g_sprite_counter = 0;
std::vector<layer_command_t> g_pending;

const std::string& LayerName(const std::string& name) {
    return name.empty() ? g_default_layer : name;
}

bool EffectsEnabled() {
    return settings_values().AdvEffectEnable != 0;
}

// The design screen's fractions as screen pixels.
float ScreenX(double p, double scale) {
    // A fraction of 0.5 at scale 1.5 gives 0.5 * 1280 * 1.5 = 960 pixels. The window's left edge
    // is not included; callers that need a place rather than a distance add it.
    return static_cast<float>(p * 1280 * scale);
}
float ScreenY(double q, double scale) {
    return static_cast<float>(q * 720 * scale);
}

layer_command_t EffectCommand(const effect_arguments_t& in) {
    const message_geometry_t geometry = CurrentMessageGeometry();
    const double s = geometry.scale;
    layer_command_value_t a{.integer = 0}, b{.integer = 0};
    std::string name;
    switch (in.kind) {
        case kind::kPivot:
        case kind::kMoveBy:
            a.real = ScreenX(in.p, s);
            b.real = ScreenY(in.q, s);
            break;
        case kind::kMove:
            a.real = ScreenX(in.p, s) + static_cast<float>(geometry.left);
            b.real = ScreenY(in.q, s) + static_cast<float>(geometry.top);
            break;
        case kind::kAlpha:
            // Truncated, not rounded: 0.5 gives 127.5 and so 127. Values outside 0 to 1 are not
            // clamped here.
            a.integer = truncate_to_int32(in.p * 255);
            break;
        case kind::kScale:
        case kind::kTween:
            a.real = static_cast<float>(in.p);
            b.real = static_cast<float>(in.q);
            break;
        case kind::kRotate:
            a.real = static_cast<float>(in.p * 360);
            break;
        case kind::kShake:
            a.real = static_cast<float>(in.p * s);
            b.real = static_cast<float>(in.q * s);
            break;
        case kind::kBlend:
            a.integer = truncate_to_int32(in.p);
            b.integer = truncate_to_int32(in.q);
            break;
        case kind::kPriority:
            a.integer = truncate_to_int32(in.p);
            break;
        case kind::kSpriteAnimation:
            a.integer = truncate_to_int32(in.p);
            name = in.text;
            break;
        case kind::kRewind:
        case kind::kLabel:
        case kind::kVoice:
            name = in.text;
            break;
        case kind::kSound:
            // p is a percentage of the scaled volume: a scaled volume of 80 with p at 50 gives 80
            // * 50 / 100 = 40. The product is formed in 64 bits, so that two large 32-bit values
            // cannot overflow before the division.
            a.integer = static_cast<std::int32_t>(
                static_cast<std::int64_t>(ScaleSoundVolume(effective_volumes().sound)) *
                truncate_to_int32(in.p) / 100);
            name = in.text;
            break;
        case kind::kColour: {
            const auto byte = [](double v) {
                return static_cast<std::uint32_t>(truncate_to_int32(v)) & 0xFF;
            };
            // Red, green and blue are masked to one byte so that a value above 255 cannot spill
            // into its neighbour; alpha needs no mask, as the shift by 24 pushes its higher bits
            // out. Alpha 255 with 16, 32 and 48 gives 0xFF102030.
            a.integer = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(truncate_to_int32(in.alpha)) << 24 | byte(in.red) << 16 |
                byte(in.green) << 8 | byte(in.blue));
            break;
        }
        default:
            break;
    }
    double duration = EffectsEnabled() ? in.time : 0;
    if (duration == kNone) duration = 0;
    const std::int32_t ease = in.ease == kNone ? 0 : truncate_to_int32(in.ease);
    layer_command_t command = NewTweenCommand(in.kind, ease, duration, a, b);
    command.name = std::move(name);
    if (replay_state().replaying && !_GetSystemFlag(kCancelLoadSkipFlag))
        command_duration_total() += command.duration;
    return command;
}

void ApplyPending(const effect_arguments_t& in) {
    // Values below 1, negative ones included, mean mode 0; fractions are cut, so 1.9 is mode 1 and
    // 2.5 is mode 2, while 3 drops the commands.
    const std::int32_t mode = in.p >= 1.0 ? truncate_to_int32(in.p) : 0;
    // Only replacing, putting in front and appending are modes; any other
    // drops the commands rather than guess where they go.
    if (mode > 2) {
        g_pending.clear();
        return;
    }
    const std::string name = LayerName(in.text);
    // The first entry in list order whose name begins with the text is taken. When none matches,
    // the pending commands are still emptied at the end, so they cannot reach a later target.
    scenario_layer_t* entry = FindLayerEntryByPrefix(name.c_str());
    bool finished = false;
    if (entry != nullptr && entry->layer != nullptr) {
        SetLayerCommands(entry->layer, g_pending, mode);
        finished = !RunLayerCommands(entry->layer, 0.0);
    } else if (entry != nullptr && entry->sprite) {
        CSprite& sprite = *entry->sprite;
        // Sprites hold their commands themselves, so the three modes of SetLayerCommands are
        // repeated here. With A B present and C D pending, mode 0 leaves C D, mode 1 gives C D A B
        // and mode 2 gives A B C D.
        if (mode == 0) {
            sprite.commands = std::move(g_pending);
        } else {
            sprite.commands.insert(mode == 1 ? sprite.commands.begin() : sprite.commands.end(),
                                   g_pending.begin(), g_pending.end());
        }
        finished = !RunSpriteCommands(&sprite, 0.0);
    }
    if (finished) RemoveLayers(in.text.c_str());
    // The move in mode 0 leaves the list in an unspecified state and the inserts only copy from
    // it, so it is cleared in either case.
    g_pending.clear();
}

}  // namespace

std::string& default_layer_name() {
    return g_default_layer;
}

std::vector<layer_command_t>& pending_layer_commands() {
    return g_pending;
}

void reset_picture_functions_for_testing() {
    g_default_layer.clear();
    g_sprite_counter = 0;
    g_pending.clear();
}

void frame(const std::string& frame_name, const std::string& background, bool force) {
    message_window_t& current = message_window(current_message_window());
    if (!force && current.frame_name == frame_name && current.background_name == background) return;
    current.frame_name = frame_name;
    current.background_name = background;
    for (int index = 0; index < 2; ++index) {
        message_window_t& window = message_window(index);
        window.frame_sprite.reset();
        // A reference to the table's own pointer, so that the null set after the release clears
        // the slot itself; otherwise the next draw would find a released plane.
        D3DPlane*& plane = message_text_layer(index).planes[kFramePlane];
        if (plane != nullptr) plane->Release();
        plane = nullptr;
        // A text y of 0 lays the window out again with the new frame.
        window.mark = window.name = window.text = {};
        window.frame_plane = {-1, -1};
    }
    ReleaseButtonBar();
}

void effect(const effect_arguments_t& arguments) {
    if (arguments.kind == 0) {
        ApplyPending(arguments);
    } else {
        // Converted now, not when applied: the window geometry, sound volume and effects setting
        // in force at this call are fixed into the command, and a later change to them does not
        // reach it.
        g_pending.push_back(EffectCommand(arguments));
    }
}

void patch(const std::string& picture, const std::string& layer, double x, double y) {
    // The picture counts as seen even when the position is limited or no layer is found, because
    // the flag is set before either check.
    SetMeFlag(picture.c_str(), /*save=*/true);
    const std::int32_t left = truncate_to_int32(x), top = truncate_to_int32(y);
    if (PatchLimited(left, top)) return;
    CLayer* target = FindLayer(LayerName(layer).c_str());
    if (target == nullptr) return;
    PatchLayerPicture(*target, PatchPictureFile(picture), left, top);
}

std::int32_t preload_animepage(const std::string& picture, const std::string& layer, double x,
                               double y) {
    CLayer* target = FindLayer(LayerName(layer).c_str());
    if (target == nullptr) return -1;
    return PreloadAnimePage(*target, PatchPictureFile(picture), truncate_to_int32(x),
                            truncate_to_int32(y));
}

void apply_animepage(std::int32_t page, const std::string& layer) {
    if (CLayer* target = FindLayer(LayerName(layer).c_str())) ApplyAnimePage(*target, page);
}

void setanime(const std::string& script, const std::string& animation, const std::string& layer) {
    if (CLayer* target = FindLayer(LayerName(layer).c_str()))
        SetLayerAnime(*target, script, animation);
}

void playanime(const std::string& animation, const std::string& layer) {
    if (CLayer* target = FindLayer(LayerName(layer).c_str())) PlayLayerAnime(*target, animation);
}

void sprite(const std::string& name_given, const std::string& file, double x, double y,
            const std::string& motion, bool loop) {
    std::string upper = file;
    // The cast to unsigned char is needed: toupper is undefined for negative values, which bytes
    // above 127 have where char is signed.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string name = name_given;
    if (name.empty()) {
        char made[16];
        // The largest counter has ten digits, so "sp", the number and the ending zero take at most
        // 13 of the 16 bytes. The counter advances even when the sprite then fails to load.
        std::snprintf(made, sizeof(made), "sp%04u", g_sprite_counter++);
        name = made;
    }
    if (CSprite* made = CreateSpriteLayer(name.c_str(), upper.c_str())) {
        const message_geometry_t geometry = CurrentMessageGeometry();
        made->position[0] = made->home_position[0] =
            ScreenX(x, geometry.scale) + static_cast<float>(geometry.left);
        made->position[1] = made->home_position[1] =
            ScreenY(y, geometry.scale) + static_cast<float>(geometry.top);
        // Our sprites keep their visibility among the play flags, which a
        // motion replaces: the new sprite shows, and its motion keeps it
        // shown (playing, looping when asked).
        made->play_flags |= ISprite::kVisible;
        if (!motion.empty())
            made->SetAnimation(motion,
                               ISprite::kVisible | kSpritePlaying | (loop ? kSpriteLoop : 0), 0);
    }
    g_default_layer = name;
}

void trans(const std::string& layer, const std::string& rule, double time) {
    scenario_layer_t* entry = FindLayerEntryByPrefix(LayerName(layer).c_str());
    if (entry == nullptr) return;
    if (!rule.empty() && time > 0 && app::CanUsePixelShader20()) {
        if (entry->effect == nullptr) {
            const std::string path = CPathTable::Get(path_category::kShader, "transition");
            if (D3DEffect* found = FindEffectByName(path.c_str())) {
                // The entry's destructor releases the effect, so a shared one found by name needs
                // a reference of its own here.
                found->AddRef();
                entry->effect = found;
            } else {
                LoadEffectByName(&entry->effect, path.c_str());
            }
        }
        entry->technique = "universal";
    } else if (entry->effect != nullptr) {
        entry->effect->Release();
        entry->effect = nullptr;
        entry->technique.clear();
    }
    // The old rule goes before the new one is loaded, so a failed load leaves the entry without a
    // rule picture instead of with the former one.
    if (entry->texture != nullptr) entry->texture->Release();
    entry->texture = nullptr;
    if (!rule.empty()) {
        const std::string path =
            CPathTable::Get(path_category::kPicture, ("trans\\" + rule).c_str());
        D3DTexture* texture = nullptr;
        if (gpu::Succeeded(GetTextureByName(path.c_str(), &texture, 0, 0, gpu::kFmtUnknown,
                                            gpu::Pool::kManaged))) {
            entry->texture = texture;
            if (entry->layer != nullptr) entry->layer->rule_vertex_request = 1;
        }
    }
    entry->smooth = static_cast<float>(time);
}

// The device layer keeps no request to empty its file-data cache yet, so
// none is answered here before the stand is shown.
void stand(const std::string& picture, std::int32_t position, double time, std::int32_t option) {
    // The position table has eleven rows; past them a figure has no place.
    if (position < 0 || position > kLastStandPosition) {
        log_printf("Stand(%s): error. position(%d)", picture.c_str(), position);
        g_default_layer = picture;
        return;
    }
    double fade = time >= 0 ? time : kDefaultStandFade;
    if (!EffectsEnabled() || replay_state().replaying || scenario_frame_state().skipping) fade = 0;
    // Only an empty picture at position 1 falls through to the removal; an empty picture at
    // another allowed position still goes to ShowStand.
    if (!picture.empty() || position != 1) {
        ShowStand(picture, position, fade, option, picture);
        g_default_layer = picture;
        return;
    }
    CaptureAndFade(fade);
    scenario_layers().remove_if([](const scenario_layer_t& entry) { return entry.kind == 1; });
    // The picture is empty on this path, so this clears the default layer name, which may have
    // been that of a stand just taken away.
    g_default_layer = picture;
}

}  // namespace scenario_functions
