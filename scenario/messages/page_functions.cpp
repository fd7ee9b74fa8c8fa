// Ending pages and outputting their lines.
#include "scenario/messages/page_functions.h"

#include <algorithm>

#include "app/settings_values.h"
#include "audio_input/direct_sound.h"
#include "audio_input/scenario_voices.h"
#include "core/log.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_line.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/name_records.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/global_words.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "vlib/path_table.h"

namespace {

constexpr int kDisableInputFlag = 8;
constexpr int kDisableSavePointFlag = 11;
constexpr int kDebugMsgFlag = 26;
constexpr std::size_t kDebugLineLimit = 32767;
constexpr std::uint32_t kMinimumLineAutoWait = 200;  // milliseconds

snapshot_request_t g_request;
scene_text_t g_scene_text;

bool FirstVoicePlaying() {
    const std::vector<DSSound*>& voices = scenario_voices().voices;
    return !voices.empty() && voices.front() != nullptr && (voices.front()->GetStatus() & 1) != 0;
}

// Milliseconds from the per-character delay to the appearance of the last
// queued character.
std::uint32_t TypingRest() {
    const std::vector<typing_entry_t>& entries = typing_queue().entries;
    if (entries.empty()) return 0;
    const double rest = std::max(0.0, entries.back().time - PerCharacterDelay());
    return static_cast<std::uint32_t>(rest * 1000.0);
}

std::uint32_t AutoInterval() {
    return static_cast<std::uint32_t>(std::max(0, settings_values().MsgAutoInterval));
}

// The page's auto waits, after the lines are laid out.
void SetPageWaits(scenario_frame_state_t& frame, double wait) {
    const std::uint32_t rest = TypingRest();
    if (wait > 0) {
        frame.script_wait = wait;
        frame.auto_wait = rest + static_cast<std::uint32_t>(wait * 1000.0);
        return;
    }
    if (!frame.auto_mode) return;
    std::uint32_t wait_ms = AutoInterval();
    if (!FirstVoicePlaying()) {
        const std::uint32_t base =
            settings_values().MsgAutoNoVoiceToSkip != 0 ? 0u : rest + AutoInterval();
        wait_ms = std::max(base, message_page().auto_wait_ms);
    }
    frame.auto_wait = wait_ms;
    frame.saved_auto_wait = wait_ms != 0;
}

bool StartsWithStar(const std::string& text) {
    return !text.empty() && text.front() == '*';
}

}  // namespace

snapshot_request_t& snapshot_request() {
    return g_request;
}

void RequestSnapshotForSave(bool force) {
    if (force) {
        g_request.pending = true;
        g_request.allowed = true;
        return;
    }
    const bool save_points_on = !_GetSystemFlag(kDisableSavePointFlag);
    if ((g_request.allowed || save_points_on) && !g_request.block) g_request.pending = true;
    g_request.allowed = save_points_on;
}

scene_text_t& current_scene_text() {
    return g_scene_text;
}

void _page(std::int32_t page_id, double wait, bool mark_read) {
    replay_state().page_counter += 1;
    if (mark_read) MarkPageRead(GetFrameScriptName(0), page_id);
    FlushPendingLines();
    // The page's text stays the scene text (what a save made now records)
    // until the next page's first line replaces it.
    g_scene_text.new_page = true;
    RequestSnapshotForSave();
    // The next page starts without a voice played and without a speaker; the
    // word plane here holds its text layer for the window's whole life, so
    // it has no page reference to drop.
    scenario_voices().playing = false;
    message_window(current_message_window()).speaker_name.clear();

    scenario_frame_state_t& frame = scenario_frame_state();
    frame.voice_wait_state = frame.voice_wait_state != 0 ? -1 : 0;
    frame.auto_wait = 0;
    frame.click_wait = true;
    frame.saved_click_wait = true;
    frame.voice_wait_end = 0;

    RefreshFrameButtons();
    if (!frame.auto_mode && !frame.skipping) {
        ShowAutoSkipEnd();
    } else {
        ShowAutoSkipBegin();
    }
    SetPageWaitMarkVisible(true);
    SetPageWaits(frame, wait);
    ShowMessageWindowNow();
    SetPageWaitMarkVisible(!_GetSystemFlag(kDisableInputFlag) &&
                           message_window(current_message_window()).pending_lines > 0);
}

void FlushPendingLines() {
    // A line output may not add lines, but the list is taken first so that
    // it is emptied whatever the output does.
    std::vector<std::string> lines;
    lines.swap(message_window(current_message_window()).pending_texts);
    for (const std::string& line : lines) PutMessageLine(line);
}

bool PutMessageLine(const std::string& line) {
    const int index = current_message_window();
    message_window_t& window = message_window(index);
    const std::string expanded = ExpandGlobalWords(line);
    CBacklog& backlog = GetBacklog();
    const bool backlog_closed = !backlog.IsBacklogWindowOpen();
    if (backlog_closed) {
        if (!StartsWithStar(window.speaker_name)) backlog.pending().name = window.speaker_name;
        backlog.pending().lines.push_back(expanded);
    }
    if (g_scene_text.new_page || replay_state().replaying) {
        g_scene_text.new_page = false;
        g_scene_text.text.clear();
    }
    g_scene_text.text += expanded;

    // Speakers keep no font of their own: every line is laid out in the
    // window's font, whose description the backlog keeps to show it again.
    if (backlog_closed) backlog.pending().font = MessageWindowFontDescription(index);
    message_font_i* font = MessageTextFont(index);
    const std::uint32_t before =
        window.pending_lines > 0 ? message_page().auto_wait_ms : AutoInterval();
    bool succeeded = true;
    if (BeginMessageTextLayer()) {
        EndMessageTextLayer();
        bool page_start = true;
        if (!window.speaker_name.empty() && !StartsWithStar(window.speaker_name)) {
            const name_record_t& record = FindNameRecord(window.speaker_name.c_str());
            message_name_t name;
            name.text = FormatSpeakerName(record, window.speaker_name);
            name.colour = record.colour;
            name.x_offset_cells = record.shift;
            message_line_request_t request;
            request.name = &name;
            request.font = font;
            // The name opens a new page, so that the page's text, which
            // follows on the same page, does not clear the name away.
            request.page_start = &page_start;
            succeeded = LayoutMessageLine(request) == 1 && succeeded;
            page_start = false;
            // One character assigned, not a literal: GCC 12 warns, wrongly,
            // of an overlapping copy for the literal's assignment.
            window.speaker_name.assign(1, '*');
        }
        std::uint32_t consumed = 0;
        do {
            const std::uint32_t consumed_before = consumed;
            message_line_request_t request;
            request.text =
                std::string_view(expanded).substr(std::min<std::size_t>(consumed, expanded.size()));
            request.consumed = &consumed;
            request.page_start = &page_start;
            request.font = font;
            succeeded = LayoutMessageLine(request) == 1 && succeeded;
            page_start = false;
            if (consumed == consumed_before) break;  // nothing more can be placed
        } while (consumed <= expanded.size());
        std::uint32_t& auto_wait = message_page().auto_wait_ms;
        if (auto_wait > before)
            auto_wait = before + std::max(auto_wait - before,
                                          std::max(kMinimumLineAutoWait, AutoInterval()));
    }
    if (!succeeded) {
        log_printf("");
        log_printf("%s:%s: warning. %s", "script", "_text", line.c_str());
        backlog.DumpBacklog();
        log_printf("");
    }
    return succeeded;
}

bool _playmovie(const char* file) {
    ShowFace(nullptr);
    RemoveLayers(nullptr);
    if (!replay_state().replaying && settings_values().MovieSkip == 0)
        CPathTable::Get(path_category::kMovie, file != nullptr ? file : "");
    return false;
}

void _DispDebugMsg(const char* text) {
    if (!_GetSystemFlag(kDebugMsgFlag)) return;
    std::string line = text != nullptr ? text : "";
    if (line.size() > kDebugLineLimit - 2) line.resize(kDebugLineLimit - 2);
    line += "\r\n";
    log_puts(line.c_str());
}

void ResetPageFunctions() {
    g_request = {};
    g_scene_text = {};
}
