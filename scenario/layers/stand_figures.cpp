// Stand figures.
#include "scenario/layers/stand_figures.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/settings_values.h"
#include "graphics/sprites/layer.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/messages/message_window.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

namespace kind = layer_command_kind;

// Keeps at most one picked stand in play per call: ShowStand looks for a shown stand by key, then
// for one in the wanted slot, and from that decides whether to leave it, move it, fade it out or
// replace it. Places come from the table below as fractions of the content rectangle and are
// turned into pixels with the current message geometry. The outcome is stored on the layer
// (stand_slot, stand_layout_scale) and in its command queue, and later calls read the slot back to
// recognise the stand. Anything needed from an old stand is read before that stand is removed.
constexpr stand_position_t kPositions[] = {
    /*0=*/{0, 0, 0, 0},
    /*1=*/{0, 0, 0, 0},
    /*2=*/{0.5f, 0.56f, 1.0f, 120},
    /*3=*/{0.5f, 0.45f, 0.8f, 110},
    /*4=*/{0.25f, 0.45f, 0.8f, 108},
    /*5=*/{0.75f, 0.45f, 0.8f, 109},
    /*6=*/{0.5f, 0.5f, 0.6f, 100},
    /*7=*/{0.2f, 0.5f, 0.6f, 98},
    /*8=*/{0.8f, 0.5f, 0.6f, 99},
    /*9=*/{0.2f, 0.45f, 0.8f, 106},
    /*10=*/{0.8f, 0.45f, 0.8f, 107},
};
constexpr std::int32_t kKeepPosition = 1;
constexpr std::int32_t kKeepSlot = 3;
// Upper limit for the alpha part of a move: a move over 1.0 s finishes its fade in 0.3 s, one over
// 0.1 s in 0.1 s.
constexpr double kAlphaFollowSeconds = 0.3;

// The cast matters because std::tolower is undefined for negative values, which a plain char can
// hold for non-ASCII bytes.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The size test must come first, since std::equal reads prefix.size() characters from the text. An
// empty prefix matches any text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return prefix.size() <= text.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

// Callers use entry.layer without a test of their own, so the null check here has to stay.
bool IsStandEntry(const scenario_layer_t& entry) {
    return entry.layer != nullptr && StartsWithNoCase(entry.name, "s_");
}

// The same figure in another pose: where the key and the entry's name part,
// the key has no letter, or a digit comes just before.
bool SameFigure(const std::string& key, const std::string& name) {
    // Finds the first place where the two differ, ignoring case. "s_anna_2" against "s_anna_1"
    // stops at "2", which is no letter, so the figure is the same. "s_bob" against "s_anna" stops
    // at "b" after "_", so it is another one. "s_anna1b" against "s_anna1a" stops at a letter, but
    // after the digit 1, so it is the same again.
    std::size_t i = 0;
    while (i < key.size() && i < name.size() && Lower(key[i]) == Lower(name[i])) ++i;
    // When the key ends first, the name's next character decides; when both end together, the zero
    // character counts as no letter.
    const char c = i < key.size() ? key[i] : i < name.size() ? name[i] : '\0';
    const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
    const bool after_digit = i > 0 && std::isdigit(static_cast<unsigned char>(key[i - 1])) != 0;
    return !letter || after_digit;
}

// Moves a shown stand to the slot of `position` (its fade, if any, follows
// within 0.3 s) instead of replacing it.
void MoveStand(scenario_layer_t& entry, std::int32_t position, double fade, std::int32_t ease) {
    CLayer& layer = *entry.layer;
    RunLayerCommands(&layer, -1.0);
    // Searched from the back, so that the alpha the queue would have ended on is found. The
    // iterator points into layer.commands and must be used before SetLayerCommands is given the
    // new list.
    const auto last_alpha =
        std::find_if(layer.commands.rbegin(), layer.commands.rend(),
                     [](const layer_command_t& c) { return c.kind == kind::kAlpha; });
    const message_geometry_t geometry = CurrentMessageGeometry();
    const stand_position_t slot = StandPosition(position);
    // With content from 0 to 1280, slot 4 (x 0.25) gives 320.
    const float x = static_cast<float>(geometry.left + (geometry.right - geometry.left) * slot.x);
    const float y = static_cast<float>(geometry.top + (geometry.bottom - geometry.top) * slot.y);
    std::vector<layer_command_t> commands = {
        MakeEasedTweenCommand(kind::kMove, ease, -fade, {.real = x}, {.real = y}),
        MakeEasedTweenCommand(kind::kScale, 0, fade, {.real = slot.scale}, {.real = slot.scale}),
    };
    // Carries an unfinished fade over into the new list; without it a stand moved while fading in
    // could stay half transparent.
    if (last_alpha != layer.commands.rend())
        commands.push_back(
            MakeTweenCommand(kind::kAlpha, last_alpha->a, std::min(fade, kAlphaFollowSeconds)));
    SetLayerCommands(&layer, commands, /*mode=*/0);
    // The slot is recorded at once, not when the move ends, so a repeated call for the same
    // position finds the stand already there and leaves the move alone.
    layer.stand_slot = position;
    layer.stand_layout_scale = geometry.scale;
    entry.priority = slot.priority;
}

// Only whether the file is found counts; the file information and the pack flag are required by
// the call and dropped.
bool StandPictureExists(const std::string& file) {
    SFileInfoA info{};
    bool from_pack = false;
    return FindFile(CPathTable::Get(path_category::kPicture, file.c_str()), &info, &from_pack);
}

}  // namespace

stand_position_t StandPosition(std::int32_t index) {
    // Has to precede the table lookup, because entry 1 of the table is all zeros.
    if (index == kKeepPosition) index = kKeepSlot;
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kPositions))) return {};
    return kPositions[index];
}

CLayer* ShowStand(const std::string& name, std::int32_t position, double fade, std::int32_t ease,
                  const std::string& key_given) {
    if (settings_values().AdvEffectEnable == 0) fade = 0;
    const std::string key = key_given.empty() ? name : key_given;
    std::string file = "stand\\" + name;

    // The stand shown under the key: the same name, or the same figure in
    // another pose when the position is kept.
    scenario_layer_t* old = nullptr;
    // An empty key would be a prefix of any stand's name and match the first one, so the search is
    // skipped then.
    if (!key.empty()) {
        for (scenario_layer_t& entry : scenario_layers()) {
            if (!IsStandEntry(entry)) continue;
            // The key needs to be just the beginning of the shown name: "s_anna" also finds
            // "s_anna_2".
            if (StartsWithNoCase(entry.name, key)) {
                // Already standing where it is asked to: it keeps its
                // picture, colour and queued commands.
                if (position == kKeepPosition || position == entry.layer->stand_slot)
                    return entry.layer;
                MoveStand(entry, position, fade, ease);
                return entry.layer;
            }
            if (position == kKeepPosition && SameFigure(key, entry.name)) {
                old = &entry;
                break;
            }
        }
    }
    // No stand matched by key, so the one occupying the wanted slot, if there is one, is the stand
    // to replace or fade out.
    if (old == nullptr) {
        const std::int32_t slot = position == kKeepPosition ? kKeepSlot : position;
        for (scenario_layer_t& entry : scenario_layers()) {
            if (IsStandEntry(entry) && entry.layer->stand_slot == slot) {
                old = &entry;
                break;
            }
        }
    }

    const message_geometry_t geometry = CurrentMessageGeometry();
    float x = 0, y = 0, scale = 0;
    std::int32_t priority = 0, slot = position;
    if (old == nullptr || position != kKeepPosition) {
        const stand_position_t place = StandPosition(position);
        x = static_cast<float>(geometry.left + (geometry.right - geometry.left) * place.x);
        y = static_cast<float>(geometry.top + (geometry.bottom - geometry.top) * place.y);
        scale = static_cast<float>(place.scale * geometry.scale);
        priority = place.priority;
    } else {
        // The new pose takes over the old stand's place as it is now. These values are copied here
        // because the old layer is removed further down.
        x = old->layer->position[0];
        y = old->layer->position[1];
        scale = old->layer->scale[0];
        priority = old->priority;
        slot = old->layer->stand_slot;
    }

    std::vector<layer_command_t> prepared;
    if (old != nullptr) {
        if (!name.empty()) {
            // The name is copied since `old` points into the layer list, which the removal
            // changes. The capture comes first, while the old stand is still listed.
            const std::string old_name = old->name;
            CaptureAndFade(fade);
            RemoveLayers(old_name.c_str());
        } else if (fade > 0) {
            // The layer stays listed until its alpha has reached 0; the queued remove command then
            // ends it, so nothing is removed here.
            std::vector<layer_command_t> out = {
                MakeTweenCommand(kind::kAlpha, {.integer = 0}, fade),
                MakeTweenCommand(kind::kRemove, {.integer = 0}, 0.0),
            };
            SetLayerCommands(old->layer, out, /*mode=*/0);
            return nullptr;
        } else {
            const std::string old_name = old->name;
            RemoveLayers(old_name.c_str());
        }
    } else if (!name.empty() && fade > 0) {
        // A stand that replaces nothing starts at alpha 0 and rises to 255 over the fade. After a
        // replacement the list stays empty, as the captured scene does the fading.
        prepared = {
            MakeTweenCommand(kind::kAlpha, {.integer = 0}, 0.0),
            MakeTweenCommand(kind::kAlpha, {.integer = 255}, fade),
        };
    }
    if (key.empty()) return nullptr;

    // The side variant is tried only when the plain picture is missing. With content from 0 to
    // 1280, position 4 gives x 320 and "l"; position 2 gives 640, which is not below 640, and so
    // "r".
    if (!StandPictureExists(file)) file += x < (geometry.right - geometry.left) / 2.0f ? "l" : "r";
    // The layer is named by the key, not by the picture, and later calls find the stand by that
    // name.
    if (gpu::Failed(LoadPictureLayer(/*kind=*/1, key.c_str(), file.c_str(), priority, 1, 1,
                                     /*private_copy=*/false)))
        return nullptr;
    CLayer* layer = FindLayer(key.c_str());
    if (layer == nullptr) return nullptr;
    layer->position[0] = layer->home_position[0] = x;
    layer->position[1] = layer->home_position[1] = y;
    layer->position[2] = 0;
    layer->scale[0] = layer->scale[1] = scale;
    layer->base_scale[0] = layer->base_scale[1] = static_cast<float>(geometry.scale);
    layer->stand_slot = slot;
    layer->stand_layout_scale = geometry.scale;
    layer->flags |= D3DPlane::kTransformPending;
    SetLayerCommands(layer, prepared, /*mode=*/0);
    return layer;
}
