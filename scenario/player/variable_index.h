// The declaration file of the scenario's global variables ("_variable.esc"),
// where the scenario writers list each global with a comment. Narrow text
// in code page 932: lines before the index line "グローバル変数インデックス"
// are ignored; after it, "/" starts a comment that runs to the end of its
// line, an identifier declares a variable whose comment is the rest of its
// line, and the word "end" ends the list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct variable_declaration_t {
    std::string name;
    std::string comment;  // empty when the line holds none
    bool operator==(const variable_declaration_t&) const = default;
};

// The declarations in file order; none without the index line.
std::vector<variable_declaration_t> ParseVariableIndex(std::string_view text);
