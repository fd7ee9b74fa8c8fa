// The scenario player's own utility functions for scripts: loose files and
// folders, the variable arguments of Lua functions, text input through the
// main window's dialog, printable text and number classes. They read the
// Lua stack themselves and leave only their results on it. Main thread only.
#pragma once

#include <string>
#include <string_view>

struct lua_State;

// Registers "_find_file", "_find_dir", "_input_text", "_inputed_text",
// "_argc", "_argv", "_reduce", "_nil_coalescing", "_remove_no_print_char",
// "IsFinite", "IsInfinite" and "IsNaN" as globals of `state`.
void RegisterScenarioLuaFunctions(lua_State* state);

// The text without its control characters (Unicode category Cc: U+0000 to
// U+001F and U+007F to U+009F), without its leading text commands ("*",
// "@", "+", "!" and "&" with an optional "+" or "-" and one character) when
// `strip_commands` is set, and without every "[...]" and "{...}" tag whose
// inside is ASCII letters and digits only.
std::wstring RemoveNoPrintChar(std::wstring_view text, bool strip_commands);

// Drops the script's current text-input request (tests, and a new host).
void reset_script_utility_functions_for_testing();
