// The bodies of the scenario script functions that offer a choice: `_param`
// adds an entry (with prefix marks for the default cursor, state, colour and
// a keyboard shortcut) to the prepared choice menu, `_select` adds its texts
// and shows it, or during a replay answers from the recorded choices.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/player/scenario_host.h"

// The marks before a choice entry's text.
struct choice_marks_t {
    std::uint32_t state = 0;            // item state bits
    std::uint32_t colour = 0xFFFFFFFF;  // ARGB
    bool default_cursor = false;
    char shortcut = 0;  // 0 none
    bool shortcut_shown = true;
};
// Reads the marks (see _param) and leaves `text` at the entry's text, never
// past the text's end.
choice_marks_t ReadChoiceMarks(const char*& text);
// The entry's label: " text(k) " with a shown, printable shortcut k, else
// " text ".
std::string ChoiceLabel(const choice_marks_t& marks, const char* rest);

// Adds an entry. The text begins with marks read until a character from
// "A" up: "!" default cursor, "*" skipped by the cursor and blue, "@" state
// 0x10 and blue, "+" state 0x04, "&c", "&+c" shortcut key c shown after the
// text, "&-c" not shown. Nothing left after the marks discards the prepared
// menu. A text ending in "&" gives no shortcut.
void _param(const char* text, std::int32_t code, const char* second_text);

// Discards the prepared choice menu.
void CloseChoiceMenu();

// Shows the choice `choice_id` with `texts` (up to the first empty one; a
// first text "$name" names the Lua function told of cursor moves) added
// after the prepared entries, coded by their position. `cursor` above 0
// selects that entry, else the default entry of the marks.
void _select(std::int32_t choice_id, bool cancel_allowed, std::int32_t cursor,
             const std::vector<std::string>& texts);

// Appends a decided {Result, Code} pair to the recorded choices.
void RecordChoice(const replay_record_t& pair);
