// What the title remembers across runs: the flag items (groups of up to
// eight scene or picture names) with one byte of seen-bits each, the names in
// the order they were seen, kept scrambled in the flag file; the title modes
// and their pages; and the balloon texts of the title items. Main thread only;
// everything here lives for the whole run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct title_flags_t {
    // Each a "+"-separated list of names; a name starting with "*" is a
    // placeholder that is never marked by name.
    std::vector<std::string> items;
    // Bit k of byte i: the k-th name of item i was seen. Sized when the flag
    // file loads.
    std::vector<std::uint8_t> bytes;
    // Every marked name followed by a NUL, in marking order: the file body.
    std::vector<std::uint8_t> seen_names;
    std::wstring file_path;
    std::uint32_t scramble_code = 0;  // 0: the flag file is neither read nor written
    // The flag file exists but could not be read or descrambled at the last
    // load: it is never overwritten, so the marks of earlier runs survive.
    bool keep_file = false;
};
title_flags_t& title_flags();

struct title_pages_t {
    std::int32_t mode = -1;
    std::vector<std::int32_t> page_max;  // per mode; -1: the mode has no pages
    std::vector<std::int32_t> current;   // per mode, counting from 1
};
title_pages_t& title_pages();

// Balloon texts by flag index; one starting with "*" shows no balloon.
std::vector<std::string>& title_balloon_texts();

// The pieces of a flag item text; nothing when it has more than eight.
std::optional<std::vector<std::string>> SplitTitleFlagItem(std::string_view text);

// Marks `name` in the first item that holds it (case-insensitive); writes
// the flag file when `save` and the name was not marked yet. False for an
// empty or "*" name or one no item holds.
bool SetMeFlag(const char* name, bool save);
bool SetFullCompFlag(bool save);
bool CheckFlag(const char* name);
bool CheckFullCompFlag();
// The flag state a title item's condition compares with: 2 seen, 1 not
// seen, 0 none (a "*" item or an index outside the table).
int TitleFlagState(std::int32_t index);

struct title_flag_header_t {
    std::uint32_t mode = 0;
    std::uint32_t seed = 0;
};
// Scrambles the whole little-endian words of `data` (trailing bytes stay):
// mode 0 changes nothing, modes 1 and 2 XOR each word with a running key
// from the seed and the code and set the header's mode to 0. Run again with
// the header as it was before, it restores the data. False, nothing
// changed, for any other mode.
bool ScrambleTitleFlags(title_flag_header_t& header, std::span<std::uint8_t> data,
                        std::uint32_t code);
// The flag file image: mode 2, a fresh seed, the scrambled seen names.
bool WriteTitleFlagFile();

// The readers of the title's data files. Text records are 64 bytes, page
// counts 4; a trailing part record is ignored. The scramble code is the
// first 4 bytes; nothing for a shorter file.
std::vector<std::string> ReadTitleTextRecords(std::span<const std::uint8_t> bytes);
std::vector<std::int32_t> ReadTitlePageCounts(std::span<const std::uint8_t> bytes);
std::optional<std::uint32_t> ReadTitleScrambleCode(std::span<const std::uint8_t> bytes);
// The names a flag file image holds, its body unscrambled in place with
// `code`; none for an image shorter than 10 bytes, nothing for an unknown
// mode.
std::optional<std::vector<std::string>> ReadTitleFlagNames(std::span<std::uint8_t> image,
                                                           std::uint32_t code);

// The script loaders. Each returns false after its log line; a page file
// that does not load also empties the item names.
bool LoadTitleNameData(const char* file);
bool LoadTitlePageData(const char* file);
bool LoadTitleScranbleData(const char* file);
bool LoadTitleFlagData(std::int32_t number);
bool LoadTitleBalloonData(const char* file);

std::int32_t GetSave99Flag(std::int32_t index);
void SetSave99Flag(std::int32_t index, std::int32_t value);

void SetTitleMode(std::int32_t mode);
void SetTitlePageMax(std::int32_t max);
void SetTitlePage(std::int32_t page);
std::int32_t GetTitleMode();
// The current page of the current mode; -1 when none.
std::int32_t GetTitlePage();
// Moves the page by `delta`, wrapping between 1 and the mode's maximum.
void StepTitlePage(std::int32_t delta);

// The open-all code: every flag byte 0xFF, in memory only.
void OpenAllTitleFlags();

void reset_title_flags_for_testing();
