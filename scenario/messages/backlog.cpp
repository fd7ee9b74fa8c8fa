// The backlog store and the recording of messages into it.
#include "scenario/messages/backlog.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "scenario/messages/backlog_text.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"

namespace {

// Builds a history entry in one pending record and moves it into the history as a whole. Voices
// and the face can be gathered piece by piece before CommitBacklogRecord, while RecordMessage
// borrows the pending slot for one complete message and then puts the unfinished page back.
// Nothing is recorded while the backlog window is open, so the history being paged through does
// not grow under it.
constexpr int kDisableRecordFlag = 6;

std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

void DumpRecord(const BacklogRecord& record) {
    log_printf(" name  : %s", record.name.c_str());
    if (!record.face.empty()) log_printf(" face  : %s", record.face.c_str());
    for (const std::string& voice : record.voices) log_printf(" voice : %s", voice.c_str());
    for (std::size_t i = 0; i < record.lines.size(); ++i)
        log_printf(i == 0 ? " msg   : %s" : "         %s", record.lines[i].c_str());
}

}  // namespace

void ResetBacklogRecord(BacklogRecord& record) {
    record.lines.clear();
    record.voices.clear();
    record.face.clear();
    record.name.clear();
    record.font = MessageWindowFontDescription(current_message_window());
}

void CBacklog::RecordMessage(const char* text, const char* name, const char* voice,
                             const char* face) {
    BacklogRecord set_aside;
    // pending_ is an empty record from here on, so AddBacklogVoice and CommitBacklogRecord work on
    // this message alone. The second swap restores the page that was being built.
    std::swap(set_aside, pending_);
    if (!IsBacklogWindowOpen()) {
        pending_.name = Text(name);
        pending_.face = Text(face);
        // A null voice still adds an empty entry, so a message recorded this way counts as worth
        // keeping even when its text is blank.
        AddBacklogVoice(voice);
        pending_.font = MessageWindowFontDescription(current_message_window());
        pending_.lines = CleanBacklogLines(MessageLines(Text(text)));
        CommitBacklogRecord();
    }
    std::swap(set_aside, pending_);
}

void CBacklog::AddBacklogVoice(const char* voice) {
    if (!IsBacklogWindowOpen()) pending_.voices.push_back(Text(voice));
}

void CBacklog::SetPendingFace(const char* face) {
    if (!IsBacklogWindowOpen()) pending_.face = Text(face);
}

void CBacklog::CommitBacklogRecord() {
    const bool worth_keeping =
        !pending_.voices.empty() ||
        std::any_of(pending_.lines.begin(), pending_.lines.end(), HasVisibleCharacter);
    if (!IsBacklogWindowOpen() && !_GetSystemFlag(kDisableRecordFlag) && worth_keeping)
        history_.push_back(std::move(pending_));
    // Needed after the move too, which leaves the record's strings and vectors in an unspecified
    // state. A page that was refused must not run into the next one either.
    ResetBacklogRecord(pending_);
}

void CBacklog::ClearBacklog() {
    // The window goes first because its slots point at records inside history_.
    window_.reset();
    ResetBacklogRecord(pending_);
    history_.clear();
}

void CBacklog::DumpBacklog() const {
    if (history_.empty()) {
        log_printf("<none>");
        return;
    }
    if (IsBacklogWindowOpen() && window_->visible(3) != nullptr) {
        for (int slot = 0; slot < 4; ++slot) {
            const BacklogRecord* record = window_->visible(slot);
            if (record == nullptr) break;
            log_printf("<back %d>", slot);
            DumpRecord(*record);
        }
        log_printf("<new>");
    }
    DumpRecord(history_.back());
}

CBacklog& GetBacklog() {
    static CBacklog backlog;
    return backlog;
}
