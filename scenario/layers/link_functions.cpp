// Defining and starting links.
#include "scenario/layers/link_functions.h"

#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "core/log.h"
#include "graphics/sprites/scenario_sprite.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/links.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/scenario_host.h"
#include "script/script_variables.h"

namespace scenario_functions {
namespace {

// Turns sprite layers into links the player can pick, then opens the wait for a pick. setlink adds
// an entry to the shared link state and closes input, so a script defines its links first and
// calls startlink afterwards. startlink either answers from the replay records and returns at
// once, or takes a wait count and opens input; the later pick or cancel gives that count back.
constexpr std::uint32_t kPlayLooped = ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop;

// Where the pointer goes for the focus layer: where the first move of its
// sprite ends, else where the sprite named so stands; false for neither.
bool FocusPoint(const std::string& focus, float& x, float& y) {
    if (const scenario_layer_t* entry = FindLayerEntryByPrefix(focus.c_str());
        entry != nullptr && entry->sprite) {
        const CSprite& sprite = *entry->sprite;
        // The first move or move-by in the list decides, and later ones are ignored. A move holds
        // an absolute target, while a move-by is added to the present position: a sprite at (100,
        // 50) with a move-by of (30, 0) gives (130, 50).
        for (const layer_command_t& command : sprite.commands) {
            if (command.kind == layer_command_kind::kMove) {
                x = command.a.real;
                y = command.b.real;
                return true;
            }
            if (command.kind == layer_command_kind::kMoveBy) {
                x = sprite.position[0] + command.a.real;
                y = sprite.position[1] + command.b.real;
                return true;
            }
        }
    }
    if (const CSprite* sprite = FindSpriteLayer(focus.c_str())) {
        x = sprite->position[0];
        y = sprite->position[1];
        return true;
    }
    return false;
}

}  // namespace

void setlink(const std::string& layer, std::int32_t code,
             const std::array<std::string, 5>& animations) {
    replay_state_t& replay = replay_state();
    if (replay.replaying && replay.to_interaction) replay.interaction_reached = true;
    const std::string& name = layer.empty() ? default_layer_name() : layer;
    CSprite* sprite = FindSpriteLayer(name.c_str());
    if (sprite == nullptr) return;
    link_entry_t entry{.name = name, .code = code, .animations = {}};
    // A state left out gets no map entry, which the hover and decide code reads as having no
    // animation. With names "n", "h", "", "d", "" only states 0 and 1 are stored.
    for (std::size_t state = 0; state < animations.size() && !animations[state].empty(); ++state)
        entry.animations[static_cast<std::int32_t>(state)] = animations[state];
    link_state_t& links = link_state();
    links.links.push_back(entry);
    links.active = false;
    links.cancel_allowed = false;
    links.cancel_latch = false;
    sprite->SetAnimation(animations[kLinkNormal], kPlayLooped, 0);
}

void startlink(bool cancel_allowed, const std::string& focus_layer,
               const std::string& cancel_link) {
    RequestSnapshotForSave();
    link_state_t& links = link_state();
    replay_state_t& replay = replay_state();
    if (replay.replaying && replay.to_interaction) {
        replay.interaction_reached = true;
    } else if (replay.replaying) {
        // Starting at 0 makes a missing record count as a pick, so the links are cleared. A cancel
        // that named no link was recorded as -1.
        std::int32_t decided = 0;
        if (replay.choice_index < replay.records.size()) {
            const replay_record_t& answer = replay.records[replay.choice_index];
            SetScriptVar("Code", answer.code);
            decided = answer.index;
        } else {
            log_printf("Script Loading Error. startlink");
        }
        ++replay.choice_index;
        // A replayed cancel keeps the links for the script to ask again.
        if (!cancel_allowed || decided >= 0) _clearlink();
        EndLinks();
        return;
    }
    HideMessageWindows(/*immediate=*/false);
    SetPageWaitMarkVisible(false);
    // This count stands for the pick itself. DecideLink gives it back after a normal pick, Cancel
    // after a cancel.
    ++links.wait_count;
    app::SetCursorState(1);
    float x = 0, y = 0;
    if (settings_values().CursorAutoMove != 0 && !focus_layer.empty() &&
        FocusPoint(focus_layer, x, y)) {
        app::WarpCursorToClient(static_cast<int>(x), static_cast<int>(y));
        app::SetCursorTarget(-1, -1);
        app::ResetCursorMotion();
    }
    // With nothing hovered, Return and a click decide nothing until a mouse move finds a link.
    links.hovered = -1;
    links.active = true;
    links.cancel_allowed = cancel_allowed;
    // Keeps a cancel key that is still down from earlier from cancelling at once;
    // UpdateLinkPadKeys releases it when the cancel keys are up.
    links.cancel_latch = cancel_allowed;
    links.cancel_link = cancel_link;
}

}  // namespace scenario_functions
