// The bodies of the scenario script functions that end a message page, write
// its lines into the current message window and the backlog, request the
// save snapshot, play movies and write script debug lines. The script
// bindings check the arguments and call these. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The save snapshot's request state: a snapshot is pending for the frame
// function, allowed since the last request, or blocked by the scripts.
struct snapshot_request_t {
    bool pending = false;
    bool allowed = false;
    bool block = false;
};
snapshot_request_t& snapshot_request();

// Asks for a snapshot at the next calm frame. Unforced, it is pending only
// when the last request allowed it or save points are on (system flag 11
// clear), and never while blocked; the request allows the next one while
// save points are on. Forced, it is pending and allowed.
void RequestSnapshotForSave(bool force = false);

// The text of the page as output so far, and whether the next line output
// starts it afresh.
struct scene_text_t {
    std::string text;
    bool new_page = false;
};
scene_text_t& current_scene_text();

// Ends the page: lays out its pending lines, sets the click wait and, with a
// positive `wait` (seconds), a script wait and an auto wait of the typing
// rest plus that wait; in auto mode the auto wait follows the page's length
// and voice. `mark_read` marks page `page_id` of the top frame's script read.
void _page(std::int32_t page_id, double wait, bool mark_read);

// Outputs each pending line of the current window in order, then empties them.
void FlushPendingLines();

// Lays out one line of text (after its global words are expanded) into the
// current window, once preceded by the speaker's name, and adds it to the
// backlog's pending record and the scene text. False, with a warning and the
// backlog in the log, when a layout step failed.
bool PutMessageLine(const std::string& line);

// Removes the face and every layer and resolves the movie's path; no movie
// is played (this program has no movie player), so the result is false.
bool _playmovie(const char* file);

// Writes the text and a line end to the log while system flag 26 is set; at
// most 32767 bytes in all.
void _DispDebugMsg(const char* text);

// Puts the request and scene text back to their start (the scenario reset).
void ResetPageFunctions();
