// The floor jump: a number typed before "f" leaves for that floor of the
// current table.
#include <cctype>
#include <charconv>
#include <sstream>
#include <string>

#include "battle/diagnostics/command_context.h"
#include "battle/diagnostics/floor_description.h"
#include "battle/system/system.h"
#include "core/debug_overlay.h"
#include "core/log.h"
#include "core/typed_word.h"
#include "data/records/master_tables.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::diagnostics {
namespace {

constexpr std::uint16_t kNoJumpFlag = 0x8000;
constexpr std::int32_t kFloorVariable = 33;

// The number of the digits right before the final "f" or "F", when the typed
// text ends so; whatever precedes the digits does not matter. A number
// that does not fit an int is none.
std::optional<std::int32_t> typed_floor_number() {
    const std::string& typed = debugdraw::typed_text();
    if (typed.size() < 2 || (typed.back() != 'f' && typed.back() != 'F')) return std::nullopt;
    const std::size_t end = typed.size() - 1;
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(typed[begin - 1])) != 0) --begin;
    if (begin == end) return std::nullopt;
    std::int32_t number = 0;
    const auto [last, error] = std::from_chars(typed.data() + begin, typed.data() + end, number);
    if (error != std::errc{} || last != typed.data() + end) return std::nullopt;
    return number;
}

// The thousands of the floor ids the game's mode and table rank use; none
// for a mode without floors of its own.
std::optional<std::int64_t> floor_base() {
    const data::game_style_t& style = data::game_style();
    std::int64_t base = 0;
    switch (style.game_style) {
        case 0:
            base = 0;
            break;
        case 1:
            base = style.maze_rank_adjusted + 10;
            break;
        case 3:
            base = style.maze_rank_adjusted + 15;
            break;
        default:
            return std::nullopt;
    }
    if (base < 0) return std::nullopt;
    return base;
}

info::floorinf_t first_floor_from(std::int64_t id) {
    for (const info::floorinf_t record : info::floor_table().records())
        if (record.id() >= id) return record;
    return {};
}

std::optional<bool> refuse() {
    command_context_t::play("se003");
    return false;
}

}  // namespace

std::optional<bool> floor_jump(const command_context_t& c) {
    const std::optional<std::int32_t> number = typed_floor_number();
    if (!number || *number == 0) return std::nullopt;
    debugdraw::typed_word(nullptr);

    const floor_words_t words = floor_words_of(c.system.floor_desc.word);
    if ((words.type & kNoJumpFlag) != 0 || (words.type & 0xFFu) != 0) return refuse();
    const std::optional<std::int64_t> base = floor_base();
    if (!base) return refuse();
    const info::floorinf_t record = first_floor_from(*base * 1000 + *number);
    if (!record || record.id() / 1000 != *base) return refuse();
    if (data::result_section().value == kSkipFloor) return refuse();

    {
        std::lock_guard lock(LOG::get_lock());
        LOG::get_logstream() << '@' << *number << 'F' << log_endl;
    }
    floor_info_text(c.system, "before");
    std::ostringstream after;
    floor_info_text(after, "after ", record.id(), record.level(),
                    floor_words_of(record.floor_word()));
    {
        std::lock_guard lock(LOG::get_lock());
        LOG::get_logstream() << after.str() << log_endl << log_endl;
    }

    data::result_record_t& result = data::sections().result.change();
    result.result = 4;
    result.value = kNextFloor;
    data::set_ivalue(kFloorVariable, record.id());
    c.consume();
    c.play("se001");
    c.remove_driver();
    return true;
}

}  // namespace vessik::battle::diagnostics
