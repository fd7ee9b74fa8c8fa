// The youriki screen: the list of the gained valets with their youriki
// value, coloured by how far the rank can still rise, and the youriki menu a
// row opens: one row per rank with the skill it unlocks and whether it can
// be learnt now, a row that resets the rank, and back. Learning a rank pays
// every rank up to it at once (the youriki value is not spent).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camp/effects/growth_effect.h"
#include "camp/growth/valet_rows.h"

namespace vessik::camp {

class youriki_row_t : public valet_row_t {
public:
    youriki_row_t(system_t& system, std::weak_ptr<itemlike_menu_t> menu, std::int32_t valet)
        : valet_row_t(system, std::move(menu), valet, kYourikiEntry) {}

    // The youriki value.
    std::string right_text() const override;
    // Yellow at the rank limit; white above rank 0, or at rank 0 when the
    // value reaches rank 1's need; grey otherwise.
    std::uint32_t text_colour(bool enabled) const override;
    // The valet page (twice, as the list and the camp each ask), the price
    // of the next rank and the youriki panel.
    void show_entry(focus_list_t& focus, balloon_viewer_t* balloon) const override;
    std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                        const inputter::state_t& state, bool pointer) const override;
    std::unique_ptr<itemlike_data_t> clone() const override;
};

class youriki_plugin_t : public valet_list_plugin_t {
public:
    using valet_list_plugin_t::valet_list_plugin_t;
    std::string title() override;
    std::string title_right() override;
    std::unique_ptr<valet_row_t> make_row(itemlike_menu_t& menu, std::int32_t valet) override;
};

class youriki_menu_t : public menu_node_t, public buildup_effect_t {
public:
    // One rank row.
    struct skill_t {
        enum state_t : std::int32_t {
            kLearnable = 0,
            kCannotLearn = 1,
            kReached = 2,
            kValueTooLow = 3,
            kShortOfMoney = 4,
        };
        std::int32_t skill = 0;
        std::int32_t state = 0;
        std::int32_t rank = 0;  // the target rank
        std::int32_t step = 0;  // rank - the current rank
        std::int32_t need = 0;  // the youriki value the rank requires
        // What reaching the rank costs now; for a reached rank what every
        // rank up to it cost.
        std::int32_t cost = 0;
    };
    static constexpr std::int32_t kReset = 60;
    static constexpr std::int32_t kNoReset = 183;
    static constexpr std::int32_t kBack = 41;

    youriki_menu_t(const std::shared_ptr<youriki_menu_t>& self, system_t& system,
                   const path_t& parent_path, const youriki_row_t& row);

    bool property() const override { return false; }
    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;

    std::vector<std::shared_ptr<const void>> held;
    std::vector<skill_t> skills;
    std::unique_ptr<youriki_row_t> row;
    std::int32_t current_rank = 0;
    // The valet's page stays while the menu lives.
    std::shared_ptr<const void> entry;

private:
    void rank_preview(std::int32_t from, std::int32_t to, captions_t& captions);
    void learn(const skill_t& skill, const inputter::state_t& state);
    void reset();
    // Shows a notice; the captions shown now stay until it closes.
    void explain(std::int32_t text);
};

// Whether the newest youriki menu finished its fill; the newest youriki
// menu built (tests).
bool youriki_menu_filled();
std::weak_ptr<youriki_menu_t>& last_youriki_menu();
void reset_youriki_menus_for_testing();

}  // namespace vessik::camp
