// The named numeric variables that scenario scripts and game code share, the
// separate global store of the global-variable script functions, the list of
// memory variable names, and the byte block in which variables are saved.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

// One variable's 8 untagged bytes: the integer view is `low`, the real view
// is the double whose bit pattern is low | high << 32, the halves view is
// both.
struct script_var_cell_t {
    std::int32_t low = 0;
    std::int32_t high = 0;
    bool operator==(const script_var_cell_t&) const = default;
};

// Ordered by the names' bytes (case-sensitive), the order of the saved block.
using script_var_map_t = std::map<std::string, script_var_cell_t>;

// The script variables: emptied by DestroyScriptHost and the variable reset.
script_var_map_t& script_variables();
// The global variables: emptied only by InitGlobalVar, never saved.
script_var_map_t& global_script_variables();

// Views of one map; an absent name reads as 0 and no read creates an entry.
script_var_cell_t GetVarCell(const script_var_map_t& map, const char* name);
double CellAsReal(script_var_cell_t cell);
script_var_cell_t RealAsCell(double value);

// The script variables' integer, real and halves views.
std::int32_t GetScriptVar(const char* name);
double GetVarF(const char* name);
script_var_cell_t GetScriptVarCell(const char* name);
// Writes the integer view: low half = value, high half = 0.
void SetScriptVar(const char* name, std::int32_t value);

// The memory variables, whose values the system memory file carries across
// games: names only ever added, each once (exact byte comparison).
const std::vector<std::string>& memory_var_names();
void _AddMemoryVerName(const char* name);
// Adds "SystemFlag", "CompleteFlag", "MazeClear" and "MazeID", in this order.
void DefineSystemMemoryVars();

// The saved variable block: "SCR ", version 1, total size, then per entry in
// name order the name, a 0 byte and the cell's low and high halves (all
// little-endian).
std::vector<std::uint8_t> WriteScriptVariables(const script_var_map_t& map);
// Empties `map`, then fills it from the block; false (map empty) when the
// block is shorter than its 12-byte head or its magic is not "SCR ". The walk
// is bound by both the block's stored size and the bytes given: an entry that
// would cross the end stops it. A name met twice keeps its first value.
bool LoadScriptVariables(script_var_map_t& map, std::span<const std::uint8_t> block);

// Empties both maps and the memory variable list (tests).
void reset_script_variables_for_testing();
