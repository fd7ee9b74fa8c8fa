// The summon list.
#include "camp/actions/summon_menu.h"

#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/data_io.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "ui/widget.h"

namespace vessik::camp {
namespace {

// Builds the companion list of a summoning skill and passes the chosen companion on to the battle
// interface. build_rows turns the companion records into rows and gives each of them the skill, or
// a null skill when the player does not know it. That null skill then decides the rest: the row is
// disabled, has no shortcut key, and choosing it yields kNothing. Names of skills and companions
// both come from text group 1 by id, fixed wording from group 0.
constexpr std::int32_t kTitleRight = 125;
constexpr std::int32_t kLevelText = 126;
constexpr std::uint32_t kOnTheFloor = 0xFFFFFF00u;

std::string text_of(std::int32_t group, std::int32_t id) {
    return data::text_table().get(group, id).c_str();
}

}  // namespace

std::pair<std::int32_t, std::int32_t> summon2_menu_t::data_t::shortcut_key() const {
    if (!skill) return {0, 0};
    return {skill.id(), companion};
}

std::string summon2_menu_t::data_t::label() const {
    return text_of(1, companion);
}

// The companion's level stands where the record's summary value was shown;
// 1 for a companion the game data does not hold.
std::string summon2_menu_t::data_t::right_text() const {
    const data::valet_map_t& valets = data::sections().dvalet.get();
    const auto found = valets.find(companion);
    const std::int32_t level = found != valets.end() ? found->second.level : 1;
    char text[128];
    // The table's text is itself the format string and gets one int, so its wording must hold
    // exactly one integer conversion. Output past 127 characters is cut off.
    std::snprintf(text, sizeof text, text_of(0, kLevelText).c_str(), level);
    return text;
}

bool summon2_menu_t::data_t::enabled() const {
    // The skill is tested first, so the battle is asked only for a skill the player knows.
    return skill && system->io_raw->can_summon(companion);
}

std::uint32_t summon2_menu_t::data_t::text_colour(bool enabled) const {
    // The floor colour wins over the enabled state: a companion already out stays yellow even when
    // its row is disabled.
    if (system->io_raw->is_unit_alive(companion)) return kOnTheFloor;
    return itemlike_data_t::text_colour(enabled);
}

void summon2_menu_t::data_t::focus(focus_list_t& focus) const {
    if (system->balloon_viewer)
        focus.push_back(system->balloon_viewer->show_valet_plain(companion).holder);
}

std::int32_t summon2_menu_t::data_t::decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                                            const inputter::state_t&, bool) const {
    // A null skill never reaches use_skill_as. Both that case and a refused use end as kNothing,
    // which picks the second sound.
    const std::int32_t result =
        skill ? system->io_raw->use_skill_as(skill, companion, /*target=*/0) : result::kNothing;
    app::shell_sound().play_system_sound(result != result::kNothing ? "se001" : "se003");
    return result;
}

summon2_menu_t::plugin_t::plugin_t(system_t& system, info::skillinf_t skill)
    : itemlike_plugin_t(system),
      skill_id(skill ? skill.id() : 0),
      skill(skill),
      radar_holder(system.io_raw->squeeze_youkai()) {
    menu2::reset_input();
}

std::string summon2_menu_t::plugin_t::title() {
    return text_of(1, skill_id);
}

std::string summon2_menu_t::plugin_t::title_right() {
    return text_of(0, kTitleRight);
}

void summon2_menu_t::plugin_t::build_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    io_t& io = *system->io_raw;
    // Inside a battle the companions' records are written again with the
    // next save.
    if (io.in_battle()) data::sections().dvalet.change();
    // An unknown skill does not empty the list: the rows are still built, but with a null skill.
    const info::skillinf_t known = skill && io.is_known(skill) ? skill : info::skillinf_t();
    // A companion whose record's flag byte is set is not gained yet.
    for (const auto& [id, record] : data::sections().dvalet.get())
        if (record.flag == 0) add_item_row(widget, std::make_unique<data_t>(*system, id, known));
}

}  // namespace vessik::camp
