// Save points and the save snapshot on the scripts' demand.
#include "scenario/save_point.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/toplevel_menu.h"
#include "graphics/layer.h"
#include "scenario/page_functions.h"
#include "scenario/scenario_host.h"
#include "scenario/scenario_layers.h"
#include "scenario/system_flags.h"
#include "script/lua_script.h"
#include "ui/frame_menu.h"

namespace {

// Records where a loaded game restarts and keeps the page text for the save snapshot. `_save`
// resets the replay records and, while saving is enabled, passes caption and label through
// SaveGame into the shared header; `_snapshot_for_save` decides whether SnapshotForSave runs.
// ResetSavePoint clears the header, the label flag and the snapshot text, but leaves the replay
// state and the snapshot request as they are.
constexpr int kSaveEnableFlag = 1;
constexpr int kDisableSavePointFlag = 11;
constexpr double kLongestAnimation = 3.0;  // seconds; longer commands count as calm

save_point_header_t g_header;
bool g_label_given = false;
std::string g_snapshot_text;

// Zeroing the field first removes the rest of a longer earlier text, and copying at most 63 bytes
// keeps the last one zero. Null leaves the field empty.
void CopyText(std::array<char, 64>& field, const char* text) {
    field.fill(0);
    if (text != nullptr) std::strncpy(field.data(), text, field.size() - 1);
}

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

bool Animates(const std::vector<layer_command_t>& commands) {
    return std::any_of(commands.begin(), commands.end(), [](const layer_command_t& command) {
        // A duration of 3.0 still counts as animating; 0 and 3.5 do not.
        return command.duration > 0 && command.duration <= kLongestAnimation;
    });
}

bool SceneAnimating() {
    for (const scenario_layer_t& entry : scenario_layers()) {
        // Only the low byte decides: 0x01 excludes the layer, 0x100 does not.
        if ((entry.calm_test_exclusion & 0xFF) != 0) continue;
        if (entry.layer != nullptr && Animates(entry.layer->commands)) return true;
        if (entry.sprite != nullptr && Animates(entry.sprite->commands)) return true;
    }
    return false;
}

bool MenuOpen() {
    return !CMenu::List().empty() || vessik::toplevel_menu_open_count() != 0;
}

}  // namespace

save_point_header_t& save_point_header() {
    return g_header;
}

bool& save_point_label_given() {
    return g_label_given;
}

std::int32_t SaveGame(const char* caption, const char* label, bool write_now, bool, bool) {
    CopyText(g_header.caption, caption);
    CopyText(g_header.label, label);
    g_header.write_now = write_now;
    return 0;
}

void _save(const char* caption, const char* label, bool autosave) {
    replay_state_t& replay = replay_state();
    if (replay.replaying) return;
    const CLuaScript* host = GetScriptHost();
    // No host counts as no frames, so the save point is accepted; two frames or more imply a host,
    // which is why the branch below uses it unchecked.
    const std::size_t frames = host != nullptr ? host->frames().size() : 0;
    if (frames >= 2) {
        log_printf("Save: warning. save nest(%d) \"%s\" [%s]", static_cast<int>(frames),
                   OrEmpty(host->GetCallFrameScript(0)), OrEmpty(host->GetCallFrameLabel(0)));
        log_printf("                     caller \"%s\" [%s]", OrEmpty(host->GetCallFrameScript(1)),
                   OrEmpty(host->GetCallFrameLabel(1)));
        return;
    }
    std::string text = OrEmpty(caption);
    // Stripped before the cut, so a 64-byte caption starting with `*` keeps its other 63 bytes
    // whole.
    if (!text.empty() && text.front() == '*') text.erase(0, 1);
    if (text.size() > 63) text.resize(63);
    replay.records.clear();
    replay.page_counter = 0;
    g_label_given = label != nullptr && label[0] != '\0';
    if (_GetSystemFlag(kSaveEnableFlag))
        SaveGame(text.c_str(), g_label_given ? label : nullptr, autosave, false, false);
}

void _abort_save_point() {
    replay_state_t& replay = replay_state();
    // Taking the larger value never moves the counter back: with target 7, a counter of 3 becomes
    // 7 and one of 9 stays.
    if (replay.replaying) replay.page_counter = std::max(replay.page_counter, replay.target);
}

std::string& snapshot_scene_text() {
    return g_snapshot_text;
}

void SnapshotForSave() {
    snapshot_request().pending = false;
    g_snapshot_text = current_scene_text().text;
}

void _snapshot_for_save(bool force) {
    snapshot_request_t& request = snapshot_request();
    if (!force) {
        if (request.pending) SnapshotForSave();
        return;
    }
    const bool lock = _GetSystemFlag(kDisableSavePointFlag);
    const bool block = request.block;
    // Lifted for this call only: the earlier values of the flag and the block go back at the end,
    // whereas `allowed` stays true.
    _SetSystemFlag(kDisableSavePointFlag, false);
    request.block = false;
    request.pending = true;
    request.allowed = true;
    // The request is withdrawn here, not postponed, so a later unforced call finds nothing pending
    // from it.
    if (SceneAnimating() || MenuOpen()) request.pending = false;
    if (request.pending) SnapshotForSave();
    _SetSystemFlag(kDisableSavePointFlag, lock);
    request.block = block;
}

void ResetSavePoint() {
    g_header = {};
    g_label_given = false;
    g_snapshot_text.clear();
}
