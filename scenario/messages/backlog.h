// The scenario player's message history: the pending record of the page
// being shown, the committed records, and the backlog window over them.
// One instance for the program (GetBacklog). Main thread only.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "graphics/text/font_preset.h"

// One backlog entry. Moved into the history, never shared.
struct BacklogRecord {
    std::string name;
    std::string face;
    std::vector<std::string> voices;
    FontDescription font{};
    std::vector<std::string> lines;
};

// The backlog window as the store sees it: whether it is open (a window
// fading out after closing is not), and the records of its four visible
// slots (null for an empty slot).
class backlog_window_i {
public:
    virtual ~backlog_window_i() = default;
    virtual bool is_open() const = 0;
    virtual const BacklogRecord* visible(int slot) const = 0;
};

class CBacklog {
public:
    // Adds the message to the history at once, leaving the pending record as
    // it was; nothing while the window is open. Null texts count as empty.
    void RecordMessage(const char* text, const char* name, const char* voice, const char* face);
    // Appends a voice (empty for null) to the pending record while the window
    // is closed.
    void AddBacklogVoice(const char* voice);
    // Sets the pending record's face while the window is closed.
    void SetPendingFace(const char* face);
    // Moves the pending record into the history when it has a voice or a
    // visible line, unless the window is open or recording is disabled
    // (system flag 6); the pending record is reset in every case.
    void CommitBacklogRecord();
    // Drops the window, resets the pending record and empties the history.
    void ClearBacklog();
    // Writes the newest record (with the window's visible records when it is
    // open) to the log.
    void DumpBacklog() const;

    bool IsBacklogWindowOpen() const { return window_ != nullptr && window_->is_open(); }
    void set_window(std::unique_ptr<backlog_window_i> window) { window_ = std::move(window); }
    // The window object while it is open or fading out; null otherwise.
    backlog_window_i* window() const { return window_.get(); }

    const std::deque<BacklogRecord>& history() const { return history_; }
    BacklogRecord& pending() { return pending_; }

private:
    std::unique_ptr<backlog_window_i> window_;
    std::deque<BacklogRecord> history_;
    BacklogRecord pending_;
};

CBacklog& GetBacklog();

// Empties lines, voices, face and name and takes the current message
// window's font description.
void ResetBacklogRecord(BacklogRecord& record);
