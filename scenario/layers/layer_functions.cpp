// Script function bodies for layers, the script's timing and links.
#include "scenario/layers/layer_functions.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "core/elapsed_clock.h"
#include "core/log.h"
#include "core/process.h"
#include "core/rounding.h"
#include "graphics/sprites/layer.h"
#include "graphics/sprites/scenario_sprite.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_pages.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/links.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "scenario/title/title_flags.h"
#include "script/script_hooks.h"
#include "script/script_variables.h"

namespace scenario_functions {
namespace {

// Carries out script calls that create, rename, order, capture and clear layers, that wait, and
// that ask about links. Several of them leave their layer's name in default_layer_name, which a
// later call without a name can fall back on. The waiting calls don't block: they store a time in
// the shared frame state or report whether a layer still has commands. During a replay, skip adds
// its time to the command duration total instead of advancing the scene.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
constexpr std::uint32_t kDesignWidth = 1280;
constexpr std::uint32_t kDesignHeight = 720;

const std::string& LayerName(const std::string& name) {
    return name.empty() ? default_layer_name() : name;
}

bool EffectsEnabled() {
    return settings_values().AdvEffectEnable != 0;
}

// Keeps the low eight bits, so 256 becomes 0 and -1 becomes 255 rather than spilling into the
// other colour channels.
std::uint32_t Byte(std::int32_t value) {
    return static_cast<std::uint32_t>(value) & 0xFF;
}

// What the page left shown ends: its lines, its click waits and its mark.
void EndShownPage() {
    message_window(current_message_window()).pending_lines = -1;
    scenario_frame_state_t& frame = scenario_frame_state();
    frame.click_wait = false;
    frame.saved_click_wait = false;
    SetPageWaitMarkVisible(false);
}

}  // namespace

void layer(const layer_arguments_t& in) {
    const bool named = !in.layer.empty();
    const std::string name = named ? in.layer : "BG";
    const std::int32_t priority = in.priority >= 0 ? in.priority : (named ? 1 : 0);
    if (in.picture.empty()) {
        const std::uint32_t colour =
            Byte(in.alpha) << 24 | Byte(in.red) << 16 | Byte(in.green) << 8 | Byte(in.blue);
        // Width and height are a size here but repeat counts for a picture file below. A negative
        // value means the full design size here and a count of 1 there.
        const auto size = [](double value, std::uint32_t whole) {
            return value < 0 ? whole : static_cast<std::uint32_t>(truncate_to_int32(value));
        };
        CreateColourLayer(name.c_str(), colour, priority, size(in.width, kDesignWidth),
                          size(in.height, kDesignHeight));
    } else if (in.picture.front() == '#') {
        const std::string source = in.picture.size() > 1 ? in.picture : "#BG";
        LoadPictureLayer(0, name.c_str(), source.c_str(), priority, 1, 1, false);
    } else {
        // The flag is set under the name the script gave, while the load uses the name
        // PatchPictureFile returns.
        SetMeFlag(in.picture.c_str(), /*save=*/true);
        const auto repeat = [](double value) { return value < 0 ? 1 : truncate_to_int32(value); };
        LoadPictureLayer(0, name.c_str(), PatchPictureFile(in.picture).c_str(), priority,
                         repeat(in.width), repeat(in.height), false);
    }
    default_layer_name() = name;
}

void skip(double time) {
    if (replay_state().replaying) {
        command_duration_total() += time;
        return;
    }
    AdvanceSceneEffects(time);
    // The scene under the scenario (a battle or a field) catches up too.
    const auto& list = ProcessList();
    // Walks from the end of the list and updates just the first process that has neither of these
    // two names, then stops.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const std::string_view name = (*it)->Name();
        if (name != "Script" && name != "SystemMenu") {
            (*it)->Update(time);
            break;
        }
    }
    AdvanceLayers(time);
}

std::int32_t wait(const std::string& layer, double time, bool clear) {
    if (clear) current_scene_text().text.clear();
    EndShownPage();
    scenario_frame_state_t& frame = scenario_frame_state();
    if (!layer.empty()) {
        // 2 means commands are left, 1 that none are, and 0 that no such layer was found. This
        // path leaves script_wait as it was.
        if (CLayer* found = FindLayer(layer.c_str())) return found->commands.empty() ? 1 : 2;
        if (CSprite* found = FindSpriteLayer(layer.c_str())) return found->commands.empty() ? 1 : 2;
        return 0;
    }
    const double seconds = !EffectsEnabled() || replay_state().replaying ? 0.0 : time;
    // Skipping wins over the other cases and leaves 1 ms. Otherwise a time of 0.2509 becomes 250
    // ms, stored as 0.25, and a negative time becomes 0.
    const std::int32_t ms = frame.skipping ? 1 : truncate_to_int32(seconds * 1000);
    frame.script_wait = std::max(0, ms) / 1000.0;
    return 0;
}

void strict_wait(double until, bool report) {
    EndShownPage();
    scenario_frame_state_t& frame = scenario_frame_state();
    double deadline = !EffectsEnabled() || replay_state().replaying ? 0.0 : until;
    // The deadline is a point on elapsed_clock, not a length, so skipping sets it just ahead of
    // now.
    if (frame.skipping) deadline = elapsed_clock() + 0.0001;
    if (deadline < 0 || replay_state().replaying) deadline = 0;
    frame.voice_wait_end = deadline;
    // The state is 0 when no report is asked for, 1 with a deadline to reach and -1 without one.
    frame.voice_wait_state = !report ? 0 : (deadline != 0 ? 1 : -1);
}

void rename(const std::string& layer, const std::string& name) {
    scenario_layer_t* entry = FindLayerEntry(layer.c_str());
    if (entry == nullptr) return;
    entry->name = name;
    if (entry->layer != nullptr) entry->layer->name = name;
    if (entry->sprite) entry->sprite->name = name;
    default_layer_name() = name;
}

void block_thumbnail(const std::string& layer, bool block) {
    const std::string name = LayerName(layer);
    if (scenario_layer_t* entry = FindLayerEntry(name.c_str()))
        entry->calm_test_exclusion = block ? 0 : 1;
    // Set even when no entry was found; rename and priority leave the default alone in that case.
    default_layer_name() = name;
}

void capture(const std::string& layer, const std::string& source, std::int32_t priority,
             double scale, double interval) {
    const std::string name = layer.empty() ? "BG" : layer;
    DrawScenarioScene(1.0f);
    CaptureLayer(name.c_str(), source.empty() ? nullptr : source.c_str(),
                 priority < 0 ? 1 : priority, scale);
    default_layer_name() = name;
    // An interval of 0 or less leaves the earlier capture animation as it was.
    if (interval > 0) scene_capture_animation() = {name, interval, 0};
}

void clear(const std::string& layer) {
    RequestSnapshotForSave();
    if (!layer.empty()) {
        RemoveLayers(layer.c_str());
        return;
    }
    RemoveLayers(nullptr);
    // Only clearing everything resets the background; clearing a named layer returns before this.
    scene_background_colour() = kOpaqueBlack;
}

void priority(const std::string& layer, std::int32_t priority) {
    scenario_layer_t* entry = FindLayerEntry(layer.c_str());
    if (entry == nullptr) return;
    // A negative priority keeps the old one, yet the layer still becomes the default.
    if (priority >= 0) entry->priority = priority;
    default_layer_name() = layer;
}

bool haslink(const std::string& name) {
    const std::vector<link_entry_t>& links = link_state().links;
    if (name.empty()) return !links.empty();
    const auto same = [&](const link_entry_t& link) {
        // The lengths are compared first because std::equal reads as many characters of the link's
        // name as the searched name has. "Menu" finds "MENU" but not "Menu2".
        return link.name.size() == name.size() &&
               std::equal(name.begin(), name.end(), link.name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    return std::any_of(links.begin(), links.end(), same);
}

}  // namespace scenario_functions
