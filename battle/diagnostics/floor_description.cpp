// The floor description line.
#include "battle/diagnostics/floor_description.h"

#include <sstream>

#include "battle/diagnostics/dump_writer.h"
#include "battle/system/reference_floors.h"
#include "battle/system/system.h"
#include "core/log.h"
#include "data/records/text_table.h"
#include "data/rules/game_style.h"

namespace vessik::battle::diagnostics {
namespace {

// Builds a one-line description of a floor and writes it to the log. The stream overload of
// floor_info_text writes the part that needs only a floor's own values, so it also serves floors
// other than the current one. floor_description adds what the battle system and game style hold,
// and the system overload logs the result. The position in this table is the type number.
constexpr const char* kTypeNames[] = {"normal", "monster", "rest", "boss", "event", "rescue"};

// The flag suffixes in the order they are written.
struct suffix_t {
    std::uint16_t bit;
    const char* text;
};
// The order is that of the output, not of the bits: type word 0x0500 gives ":no_rest:last".
constexpr suffix_t kSuffixes[] = {
    {0x400, ":no_rest"}, {0x1000, ":pre_rest"}, {0x200, ":pre_boss"},
    {0x100, ":last"},    {0x800, ":all_last"},
};

// The dungeon's texts are kind 10 of the text table.
constexpr std::int32_t kDungeonTextGroup = 10;

}  // namespace

// The word 0x02030005 splits into floor 5 and type word 0x0203, which is written as
// "type:boss:pre_boss".
floor_words_t floor_words_of(std::uint32_t floor_word) {
    return {static_cast<std::uint16_t>(floor_word & 0xFFFFu),
            static_cast<std::uint16_t>(floor_word >> 16)};
}

std::string floor_type_name(std::uint32_t type) {
    if (type < std::size(kTypeNames)) return kTypeNames[type];
    return "(" + std::to_string(type) + ")";
}

void floor_info_text(std::ostream& stream, const char* prefix, std::int32_t serial,
                     std::int32_t level, const floor_words_t& words) {
    // The setting stays on the stream, so numbers the caller appends later are ungrouped too.
    use_classic_numbers(stream);
    if (prefix != nullptr) stream << prefix << '\t';
    stream << "serial:" << serial << " floor:" << unsigned{words.floor} << " level:" << level
           << " type:" << floor_type_name(words.type & 0xFFu);
    for (const suffix_t& suffix : kSuffixes)
        if ((words.type & suffix.bit) != 0) stream << suffix.text;
}

std::string floor_description(system_t& system, const char* prefix) {
    std::ostringstream text;
    const floor_desc_t& floor = system.floor_desc;
    floor_info_text(text, prefix, floor.serial, floor.level, floor_words_of(floor.word));

    const data::game_style_t& style = data::game_style();
    text << " style:" << data::style_name(style.game_style);
    if (const info::floorinf_t items = item_floor(system)) text << " item:" << items.id();
    if (const info::floorinf_t traps = trap_floor(system)) text << " trap:" << traps.id();
    // Rank 3 with parameter 2 gives " maze_like:3:2", with parameter 0 just " maze_like:3"; rank 0
    // writes nothing.
    if (style.maze_rank > 0) {
        text << " maze_like:" << style.maze_rank;
        if (style.maze_param != 0) text << ':' << style.maze_param;
    }
    // The label is written even without a difficulty record, and then has no text behind it.
    text << " difficulty:";
    if (system.difficulty)
        text << data::text_table().get(kDungeonTextGroup, system.difficulty.id()).c_str();

    // The player's turns, the logic's two turn counters, and the turns taken
    // while the world stood still.
    text << " turn:pc" << system.miasma.player_turns << ":ex" << system.turn.first_counter << ":en"
         << system.turn.second_counter;
    if (system.miasma.uncounted_turns != 0) text << ":tw" << system.miasma.uncounted_turns;
    return text.str();
}

void floor_info_text(system_t& system, const char* prefix) {
    // Built before the lock is taken, so the log is held only for the write itself.
    const std::string line = floor_description(system, prefix);
    std::lock_guard lock(LOG::get_lock());
    LOG::get_logstream() << line << log_endl;
}

}  // namespace vessik::battle::diagnostics
