// The floor description line of the battle's diagnostic commands: the
// floor's serial, number, level, type and flags, and, built from the battle
// system, its style, item and trap tables, maze rank, dungeon text and turn
// counters, written to the program's log behind a tag such as "@LOG".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::diagnostics {

// The two 16-bit halves of a floor word: the floor number, and the type
// word (type in the low byte; flags 0x100 last, 0x200 before a boss, 0x400
// no rest, 0x800 last of all, 0x1000 before a rest floor).
struct floor_words_t {
    std::uint16_t floor = 0;
    std::uint16_t type = 0;
};
floor_words_t floor_words_of(std::uint32_t floor_word);

// "normal", "monster", "rest", "boss", "event", "rescue"; any other type as
// "(n)".
std::string floor_type_name(std::uint32_t type);

// The floor part of a description, without a line end: the prefix and a
// TAB (none for a null prefix), then "serial:… floor:… level:… type:…" and
// the flag suffixes. Sets the stream's numbers to the classic form.
void floor_info_text(std::ostream& stream, const char* prefix, std::int32_t serial,
                     std::int32_t level, const floor_words_t& words);

// The whole description of the battle's current floor.
std::string floor_description(system_t& system, const char* prefix);
// Writes floor_description to the log as one line.
void floor_info_text(system_t& system, const char* prefix);

}  // namespace vessik::battle::diagnostics
