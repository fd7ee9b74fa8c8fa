// The valet rows and the valet list.
#include "camp/growth/valet_rows.h"

#include <climits>
#include <cstdio>
#include <map>

#include "camp/core/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/rounding.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"

namespace vessik::camp {
namespace {

// Supplies the part the valet growth lists share. listed_valets picks and orders the valets, and
// build_rows passes their ids one by one to the derived screen's make_row. A row keeps only ids
// and looks up its name and level when asked, so a changed level shows the next time the text is
// read. Focus runs through show_info into the virtual show_entry, which is where a derived row
// adds its own pages.
constexpr std::int32_t kListY = 133;
constexpr std::int32_t kValetNameGroup = 1;

}  // namespace

std::string number_text(std::int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string fixed_text(std::int32_t id) {
    return data::text_table().get(0, id).c_str();
}

std::string id_name(std::int32_t valet) {
    return data::text_table().get(kValetNameGroup, valet).c_str();
}

std::string valet_row_t::label() const {
    return id_name(valet);
}

std::string valet_row_t::right_text() const {
    const data::valet_record_t* record = data::find_valet(valet);
    return record != nullptr ? number_text(record->level) : std::string();
}

void valet_row_t::show_info(focus_list_t& focus, std::int32_t) const {
    show_entry(focus, system->balloon_viewer.get());
}

void valet_row_t::focus(focus_list_t& focus) const {
    show_info(focus, 0);
}

void valet_row_t::show_entry(focus_list_t& focus, balloon_viewer_t* balloon) const {
    if (balloon != nullptr) focus.push_back(balloon->show_valet(valet, entry_kind).holder);
}

void valet_list_plugin_t::place(menu_node_t::position_t* position) {
    // An odd width leaves a half, and the tie goes to the even neighbour: width 401 gives 389.5
    // and x 390, width 403 gives 388.5 and x 388.
    position->x =
        static_cast<std::int32_t>(round_half_even_double((1280 - menu_width()) * 0.5 - 50));
    position->y = kListY;
}

std::vector<std::int32_t> listed_valets() {
    std::multimap<std::int32_t, std::int32_t> ordered;
    for (const auto& [valet, record] : data::dvalet_section()) {
        if (record.flag != 0) continue;  // not gained
        const info::unitinf_t master = info::find_unitinf(valet);
        // INT32_MAX puts a valet without a master record behind the others. The multimap keeps
        // equal keys in insertion order, so ties stay in the order the section is walked.
        const std::int32_t key =
            master ? static_cast<std::int32_t>(master.list_order()) : INT32_MAX;
        ordered.emplace(key, valet);
    }
    std::vector<std::int32_t> valets;
    for (const auto& entry : ordered) valets.push_back(entry.second);
    return valets;
}

void valet_list_plugin_t::build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) {
    for (const std::int32_t valet : listed_valets()) add_item_row(widget, make_row(menu, valet));
}

}  // namespace vessik::camp
