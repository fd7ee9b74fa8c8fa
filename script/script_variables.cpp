// The script variable stores and their saved block.
#include "script/script_variables.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/win/byte_order.h"
#include "platform/win/byte_writer.h"

namespace {

// Keeps two maps of named script variables and a list of variable names, and turns a map into a
// byte block and back. A cell is two 32-bit halves: an integer sits in the low half, a double
// spreads over both, and nothing records which it is, so a variable must be read the way it was
// written. The writer and the loader share one layout, a 12-byte head and then name, zero byte and
// both halves for each variable, and must change together.
script_var_map_t g_variables;
script_var_map_t g_globals;
std::vector<std::string> g_memory_names;

constexpr std::uint8_t kMagic[4] = {'S', 'C', 'R', ' '};
constexpr std::uint32_t kBlockVersion = 1;
constexpr std::size_t kHeadSize = 12;
constexpr std::size_t kCellSize = 8;

}  // namespace

script_var_map_t& script_variables() {
    return g_variables;
}

script_var_map_t& global_script_variables() {
    return g_globals;
}

script_var_cell_t GetVarCell(const script_var_map_t& map, const char* name) {
    if (name == nullptr) return {};
    // Uses find and not the [] operator, so asking for an unknown name does not add it to the map.
    const auto found = map.find(name);
    return found != map.end() ? found->second : script_var_cell_t{};
}

double CellAsReal(script_var_cell_t cell) {
    // Each half goes through an unsigned type first. Widening a negative low half directly would
    // copy its sign over the high half: -1 must give 0x00000000FFFFFFFF, not all ones.
    const std::uint64_t bits = static_cast<std::uint32_t>(cell.low) |
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.high))
                                   << 32;
    return std::bit_cast<double>(bits);
}

// For example, 1.0 has the bits 0x3FF0000000000000, so low is 0 and high is 0x3FF00000;
// GetScriptVar on such a cell reads 0.
script_var_cell_t RealAsCell(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32))};
}

std::int32_t GetScriptVar(const char* name) {
    return GetVarCell(g_variables, name).low;
}

double GetVarF(const char* name) {
    return CellAsReal(GetVarCell(g_variables, name));
}

script_var_cell_t GetScriptVarCell(const char* name) {
    return GetVarCell(g_variables, name);
}

void SetScriptVar(const char* name, std::int32_t value) {
    if (name == nullptr) return;
    // Adds the variable if it is new. The high half is cleared so that no part of an earlier
    // double stays behind the integer.
    g_variables[name] = {value, 0};
}

const std::vector<std::string>& memory_var_names() {
    return g_memory_names;
}

void _AddMemoryVerName(const char* name) {
    if (name == nullptr) return;
    // Each name is kept once, in the order of first adding, so repeated calls do no harm.
    if (std::find(g_memory_names.begin(), g_memory_names.end(), name) == g_memory_names.end())
        g_memory_names.emplace_back(name);
}

void DefineSystemMemoryVars() {
    for (const char* name : {"SystemFlag", "CompleteFlag", "MazeClear", "MazeID"})
        _AddMemoryVerName(name);
}

std::vector<std::uint8_t> WriteScriptVariables(const script_var_map_t& map) {
    win::ByteWriter block;
    block.Bytes(kMagic);
    block.U32(kBlockVersion);
    block.U32(0);  // the total size, filled in below
    for (const auto& [name, cell] : map) {
        // A name must not contain a zero byte, because the loader ends the name at the first one.
        block.Bytes({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
        block.U8(0);
        block.U32(static_cast<std::uint32_t>(cell.low));
        block.U32(static_cast<std::uint32_t>(cell.high));
    }
    // Offset 8 follows the magic and the version, 4 bytes each. A single variable "ab" takes 2 + 1
    // + 8 = 11 bytes, so the size written is 23.
    block.PatchU32(8, static_cast<std::uint32_t>(block.size()));
    return block.Take();
}

bool LoadScriptVariables(script_var_map_t& map, std::span<const std::uint8_t> block) {
    // Cleared before the head is checked, so a rejected block leaves the map empty and not with
    // its old content.
    map.clear();
    if (block.size() < kHeadSize || std::memcmp(block.data(), kMagic, sizeof kMagic) != 0)
        return false;
    // The smaller of the stored and the real size, so neither a cut block nor extra bytes after it
    // are read as variables.
    const std::size_t end = std::min<std::size_t>(win::ReadLe32(block.data() + 8), block.size());
    std::size_t at = kHeadSize;
    while (at < end) {
        const auto* name_begin = block.data() + at;
        const auto* name_end =
            static_cast<const std::uint8_t*>(std::memchr(name_begin, 0, end - at));
        // A name without its end, or a cell without its 8 bytes, stops the loading; the variables
        // read so far stay and the result is still true.
        if (name_end == nullptr) break;
        const std::size_t cell_at = static_cast<std::size_t>(name_end - block.data()) + 1;
        // With the single variable "ab" the name starts at 12, its zero byte is at 14 and the cell
        // at 15; 15 + 8 = 23 equals the end and is accepted.
        if (cell_at + kCellSize > end) break;
        const std::string name(reinterpret_cast<const char*>(name_begin),
                               static_cast<std::size_t>(name_end - name_begin));
        // If a name occurs twice in the block, emplace keeps the first value.
        map.emplace(name,
                    script_var_cell_t{
                        static_cast<std::int32_t>(win::ReadLe32(block.data() + cell_at)),
                        static_cast<std::int32_t>(win::ReadLe32(block.data() + cell_at + 4))});
        at = cell_at + kCellSize;
    }
    return true;
}

void reset_script_variables_for_testing() {
    g_variables.clear();
    g_globals.clear();
    g_memory_names.clear();
}
