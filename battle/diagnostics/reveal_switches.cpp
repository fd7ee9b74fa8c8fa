// The reveal switches: "opm" opens or closes the whole map at once, the
// other words flip one reveal each. They live in the floor state's
// typed-toggle word.
#include <string>

#include "battle/diagnostics/command_context.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/system.h"
#include "core/typed_word.h"
#include "data/save/data_store.h"

namespace vessik::battle::diagnostics {
namespace {

// The floor state's word of typed toggles.
constexpr std::size_t kTypedWord = 4;

struct reveal_t {
    const char* word;
    std::uint32_t bit;  // 0: the whole word ("opm")
};
constexpr reveal_t kReveals[] = {
    {"opm", 0},      {"rmap", 0x01},   {"runit", 0x02}, {"rportal", 0x04},
    {"rtrap", 0x08}, {"rfount", 0x10}, {"ritem", 0x20},
};

// Flips the switch; true when it is now on.
bool flip(std::uint32_t& word, std::uint32_t bit) {
    if (bit == 0) {
        word = word == 0 ? 0xFFFFFFFFu : 0u;
        return word != 0;
    }
    word ^= bit;
    return (word & bit) != 0;
}

}  // namespace

bool reveal_switches(const command_context_t& c) {
    for (const reveal_t& reveal : kReveals) {
        if (!debugdraw::typed_word(reveal.word)) continue;
        floor_state_t& floor = c.system.floor_state;
        const bool on = flip(floor.words[kTypedWord], reveal.bit);
        c.log(("@" + std::string(reveal.word) + (on ? " on " : " off")).c_str());
        c.consume();
        c.play(on ? "se001" : "se002");
        floor.refresh_flags();

        // The markers and the open map follow the new flags.
        Interface::interface_t& ui = c.system.ui();
        Interface::command_t flags;
        flags.kind = Interface::command_kind_t::reveal_flags;
        flags.ints = {static_cast<std::int32_t>(floor.words[0])};
        const driver::node_ptr marked = ui.push(Interface::role_t::setup, std::move(flags));
        Interface::command_t markers;
        markers.kind = Interface::command_kind_t::actor_switch;
        markers.flag = (data::dungeon_instance().get().floor_value & kRevealsMap) != 0;
        ui.push(Interface::role_t::setup, std::move(markers), marked);
        return true;
    }
    return false;
}

}  // namespace vessik::battle::diagnostics
