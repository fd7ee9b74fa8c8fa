// The youkon screen: the list of the gained valets with the sum of their
// three distributable youkon values, and the sub-menu a row opens: hand out
// points (the distribution menu), take every point back into the pool, or
// go back. While the list is open the barn's money viewer shows the pool.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/growth/valet_rows.h"

namespace vessik::camp {

class youkon_row_t : public valet_row_t {
public:
    youkon_row_t(system_t& system, std::weak_ptr<itemlike_menu_t> menu, std::int32_t valet)
        : valet_row_t(system, std::move(menu), valet, kYoukonEntry) {}

    // Youkon 1 + 2 + 3; "0" for a valet without a record.
    std::string right_text() const override;
    // The valet page, its youkon page and the youkon panel of every kind.
    void show_entry(focus_list_t& focus, balloon_viewer_t* balloon) const override;
    // Opens the youkon sub-menu beside the row.
    std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                        const inputter::state_t& state, bool pointer) const override;
    std::unique_ptr<itemlike_data_t> clone() const override;
};

class youkon_plugin_t : public valet_list_plugin_t {
public:
    explicit youkon_plugin_t(system_t& system);

    std::string title() override;
    std::string title_right() override;
    std::unique_ptr<valet_row_t> make_row(itemlike_menu_t& menu, std::int32_t valet) override;

private:
    // The money viewer shows the party's pool while the list lives.
    std::shared_ptr<std::int32_t> pool_shown_;
};

class youkon_sub_menu_t : public menu_node_t {
public:
    static constexpr std::int32_t kDistribute = 57;
    static constexpr std::int32_t kTakeBack = 56;
    static constexpr std::int32_t kBack = 41;

    // `position`: where the menu stands (the default place when given so).
    youkon_sub_menu_t(const std::shared_ptr<youkon_sub_menu_t>& self, system_t& system,
                      const path_t& parent_path, std::int32_t valet, position_t position);

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;

    std::int32_t valet;
    position_t position;

private:
    void take_back(widget::menu::menu_t::item_t* item);
};

// Gives every point of the valet's youkon 1 to 3 back to the pool (within
// its cap; youkon 0 stays).
void take_back_youkon(std::int32_t valet);

}  // namespace vessik::camp
