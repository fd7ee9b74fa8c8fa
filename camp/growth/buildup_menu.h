// The build-up screen: the list of the gained valets with their level, and
// the sub-menu a row opens beside it: one entry per number of levels the
// money pays for, from the most down to one, and a closing entry. Choosing
// an entry pays the summed prices, raises the level and plays the growth
// effect. While the list is open, the valets' balloon pages read them at
// their peak.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camp/effects/growth_effect.h"
#include "camp/growth/valet_rows.h"
#include "camp/lists/itemlike_submenu.h"

namespace vessik::camp {

class buildup_row_t : public valet_row_t {
public:
    buildup_row_t(system_t& system, std::weak_ptr<itemlike_menu_t> menu, std::int32_t valet)
        : valet_row_t(system, std::move(menu), valet, kBuildUpEntry) {}

    // White while the valet can still rise, grey at the maximum level.
    std::uint32_t text_colour(bool enabled) const override;
    // The valet page and, below the maximum level, the next level's price.
    void show_entry(focus_list_t& focus, balloon_viewer_t* balloon) const override;
    std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                        const inputter::state_t& state, bool pointer) const override;
    std::unique_ptr<itemlike_data_t> clone() const override;
};

class buildup_plugin_t : public valet_list_plugin_t {
public:
    explicit buildup_plugin_t(system_t& system);

    std::string title() override;
    std::string title_right() override;
    std::unique_ptr<valet_row_t> make_row(itemlike_menu_t& menu, std::int32_t valet) override;

private:
    // On the build-up flag stack while the list lives.
    std::shared_ptr<bool> peak_flag_;
};

class buildup_menu_t : public itemlike_submenu_t, public buildup_effect_t {
public:
    static constexpr std::int32_t kLevelsText = 117;
    static constexpr std::int32_t kShortOfMoneyText = 110;
    static constexpr std::int32_t kNoLevelText = 161;

    buildup_menu_t(const std::shared_ptr<buildup_menu_t>& self, system_t& system,
                   itemlike_menu_t& list, const buildup_row_t& row);

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;

    std::int32_t valet() const;

    std::vector<std::shared_ptr<const void>> status_list;
    // Summed prices of 0, 1, 2 ... more levels, as far as the money pays.
    std::vector<std::int32_t> costs;
    position_t beside_row;
    std::shared_ptr<const void> status_handle;
};

// Whether the newest build-up sub-menu offers levels; the newest one.
bool buildup_options_shown();
std::weak_ptr<buildup_menu_t>& current_buildup();
void reset_buildup_menus_for_testing();

}  // namespace vessik::camp
