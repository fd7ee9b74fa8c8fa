// Save points and the save snapshot on the scripts' demand.
#include "scenario/saves/save_point.h"

#include <algorithm>
#include <string>

#include "core/log.h"
#include "core/toplevel_menu.h"
#include "scenario/messages/page_functions.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_snapshot.h"
#include "script/lua_script.h"
#include "ui/frame_menu.h"

namespace {

// Marks save points and takes save snapshots when a script asks for them. The functions work on
// shared state: _save and _abort_save_point on the replay state, _snapshot_for_save on the
// snapshot request and a system flag. The first two exclude each other: _save does nothing while a
// replay runs, and _abort_save_point acts only then.
constexpr int kSaveEnableFlag = 1;
constexpr int kDisableSavePointFlag = 11;

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

bool MenuOpen() {
    return !CMenu::List().empty() || vessik::toplevel_menu_open_count() != 0;
}

}  // namespace

void _save(const char* caption, const char* label, bool autosave) {
    replay_state_t& replay = replay_state();
    if (replay.replaying) return;
    const CLuaScript* host = GetScriptHost();
    const std::size_t frames = host != nullptr ? host->frames().size() : 0;
    // Two frames imply a host, since a null one counts as zero frames, so the calls below need no
    // null test.
    if (frames >= 2) {
        log_printf("Save: warning. save nest(%d) \"%s\" [%s]", static_cast<int>(frames),
                   OrEmpty(host->GetCallFrameScript(0)), OrEmpty(host->GetCallFrameLabel(0)));
        log_printf("                     caller \"%s\" [%s]", OrEmpty(host->GetCallFrameScript(1)),
                   OrEmpty(host->GetCallFrameLabel(1)));
        return;
    }
    std::string text = OrEmpty(caption);
    if (!text.empty() && text.front() == '*') text.erase(0, 1);
    if (text.size() > 63) text.resize(63);
    // The reset comes before the flag test, so the replay starts afresh even while saving is
    // disabled.
    replay.records.clear();
    replay.page_counter = 0;
    const bool label_given = label != nullptr && label[0] != '\0';
    save_point_label_given() = label_given;
    if (_GetSystemFlag(kSaveEnableFlag))
        SaveGame(text.c_str(), label_given ? label : nullptr, autosave, false, false);
}

void _abort_save_point() {
    replay_state_t& replay = replay_state();
    // The counter is never lowered: 3 with target 7 becomes 7, while 9 stays 9.
    if (replay.replaying) replay.page_counter = std::max(replay.page_counter, replay.target);
}

void _snapshot_for_save(bool force) {
    snapshot_request_t& request = snapshot_request();
    if (!force) {
        if (request.pending) SnapshotForSave();
        return;
    }
    // The flag and the block are lifted for this call and put back at the end; pending and allowed
    // are not put back.
    const bool lock = _GetSystemFlag(kDisableSavePointFlag);
    const bool block = request.block;
    _SetSystemFlag(kDisableSavePointFlag, false);
    request.block = false;
    request.pending = true;
    request.allowed = true;
    if (SceneAnimating() || MenuOpen()) request.pending = false;
    if (request.pending) SnapshotForSave();
    _SetSystemFlag(kDisableSavePointFlag, lock);
    request.block = block;
}
