// The rows and the list of the three valet growth screens (youkon, youriki,
// build-up): one row per gained valet in the order of the valets' master
// records, showing the valet's name, a number on the right and the valet's
// page in the help balloon. Each screen derives its own row and list and
// changes only the right-hand number, the colour, the titles, the kind of
// balloon page and what deciding a row opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/itemlike_plugin.h"

namespace vessik::camp {

class balloon_viewer_t;

class valet_row_t : public itemlike_data_t {
public:
    // The kinds of valet page the balloon shows.
    static constexpr std::int32_t kBuildUpEntry = 1;
    static constexpr std::int32_t kYoukonEntry = 2;
    static constexpr std::int32_t kYourikiEntry = 3;

    valet_row_t(system_t& system, std::weak_ptr<itemlike_menu_t> menu, std::int32_t valet,
                std::int32_t entry_kind)
        : system(&system), menu(std::move(menu)), valet(valet), entry_kind(entry_kind) {}

    std::pair<std::int32_t, std::int32_t> shortcut_key() const override { return {valet, 0}; }
    // The valet's name (text 1:valet).
    std::string label() const override;
    // The valet's level; nothing for a valet without a record.
    std::string right_text() const override;
    bool enabled() const override { return true; }
    void show_info(focus_list_t& focus, std::int32_t mode) const override;
    void focus(focus_list_t& focus) const override;
    // Appends what the row shows while it has the cursor; here the
    // balloon's valet page of the row's kind (nothing without a balloon).
    virtual void show_entry(focus_list_t& focus, balloon_viewer_t* balloon) const;

    system_t* system;  // not owned
    std::weak_ptr<itemlike_menu_t> menu;
    std::int32_t valet;
    std::int32_t entry_kind;
};

class valet_list_plugin_t : public itemlike_plugin_t {
public:
    using itemlike_plugin_t::itemlike_plugin_t;

    // x = (1280 - width) / 2 - 50, y = 133.
    void place(menu_node_t::position_t* position) override;
    std::int32_t empty_text_id() override { return 128; }
    // One row per gained valet, by the list order of its master record
    // (valets without one last), equal orders by valet id.
    void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
    bool has_close_row() override { return true; }
    virtual std::unique_ptr<valet_row_t> make_row(itemlike_menu_t& menu, std::int32_t valet) = 0;
};

// The gained valets in list order.
std::vector<std::int32_t> listed_valets();
// A number as the rows show it.
std::string number_text(std::int32_t value);
// Text n of group 0.
std::string fixed_text(std::int32_t id);
// The name of an id (text 1:id): a valet's or a skill's.
std::string id_name(std::int32_t valet);

}  // namespace vessik::camp
