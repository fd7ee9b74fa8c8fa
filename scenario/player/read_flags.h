// What the player has read and chosen, across every save and run: one bit
// per message page of each script, and the values taken at each choice of
// each script. Both live in two fixed files of the user's save folder (900
// and 901), load on first use and are rewritten whole through a temporary
// file. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The read-text flags' state the frame, the skip toggle and the layout read.
struct read_flags_state_t {
    bool loaded = false;         // the list was read, or there was no file
    bool last_page_new = false;  // the most recently marked page had not been read
    bool dirty = false;          // a bit was set since the last save
    std::int32_t last_page = -1;
};
read_flags_state_t& read_flags_state();

// One script's pages: bit (p mod 8) of byte (p div 8) is set once page p
// was shown. The name is the script's file name without folder and
// extension, compared without regard to case.
struct read_flags_record_t {
    std::string name;
    std::vector<std::uint8_t> bits;
    bool operator==(const read_flags_record_t&) const = default;
};
// One script's choices: by choice number, the values taken there, each once,
// in the order first taken.
struct choice_history_record_t {
    std::string name;
    std::vector<std::vector<std::int32_t>> points;
    bool operator==(const choice_history_record_t&) const = default;
};
const std::vector<read_flags_record_t>& read_flags_records();
const std::vector<choice_history_record_t>& choice_history_records();

// Marks page `page` of the script at `script_path` as read; true when it
// had not been read before. A negative page or a null path marks nothing;
// a page from 2^24 on is refused with a log line.
// The first call loads file 900; when that fails nothing is marked and the
// next call tries again. A new page stops skipping unless "MsgSkipUnseen"
// lets unread text be skipped.
bool MarkPageRead(const char* script_path, std::int32_t page);
// Whether the page shown last had been read before (true before any page).
bool CurrentPageRead();
// Writes file 900 when the last page was new and a bit is unsaved; the dirty
// mark clears when the write succeeds, else the next new page tries again.
void SaveNewReadFlags();
bool SaveReadFlags(const wchar_t* path);
// False for a missing or unreadable file, which leaves the list empty.
bool LoadReadFlags(const wchar_t* path);
// Empties the list; the marks of the last page go back to none (whether the
// file was loaded is kept).
void ClearReadFlags();
// The marks of the last page go back to none; the list stays.
void ResetReadFlagMarks();

// Remembers that `value` was taken at choice `choice` of the script at
// `script_path` and, when that is new, saves file 901 at once. A negative
// choice records nothing, a choice from 2^16 on is refused with a log line,
// and so does a first call whose load fails.
void AddChoiceToHistory(const char* script_path, std::int32_t choice, std::int32_t value);
bool SaveChoiceHistory(const wchar_t* path);
bool LoadChoiceHistory(const wchar_t* path);
void ClearChoiceHistory();

// The file images. A reader keeps the whole records before the first damage
// (a count beyond the bytes left, a name without its zero byte, a cut) and
// drops the rest, so a damaged file never stops the marking and the next
// save writes back no half record.
std::vector<std::uint8_t> ReadFlagsImage(const std::vector<read_flags_record_t>& records);
std::vector<read_flags_record_t> ParseReadFlags(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ChoiceHistoryImage(const std::vector<choice_history_record_t>& records);
std::vector<choice_history_record_t> ParseChoiceHistory(std::span<const std::uint8_t> bytes);

// The paths of files 900 and 901 in the user's save folder.
std::wstring ReadFlagsPath();
std::wstring ChoiceHistoryPath();

// Forgets both lists and their loaded marks (tests).
void reset_read_flags_for_testing();
