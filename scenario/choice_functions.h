// The bodies of the scenario script functions that offer a choice: `_param`
// adds an entry (with prefix marks for the default cursor, state, colour and
// a keyboard shortcut) to the prepared choice menu, `_select` adds its texts
// and shows it, or during a replay answers from the recorded choices.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/scenario_host.h"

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
