// The summon list a summoning skill opens: the companions the party has
// gained; choosing one uses the skill on it through the battle. While the
// list lives the battle keeps its automatic radar showing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_plugin.h"
#include "data/records/skill_record.h"

namespace vessik::camp {

struct summon2_menu_t {
    class data_t : public itemlike_data_t {
    public:
        // `skill` is null when the player does not know the skill.
        data_t(system_t& system, std::int32_t companion, info::skillinf_t skill)
            : system(&system), companion(companion), skill(skill) {}

        // (skill id, companion), or (0, 0) without the skill.
        std::pair<std::int32_t, std::int32_t> shortcut_key() const override;
        // The companion's name.
        std::string label() const override;
        // Text 0:126 with the companion's level.
        std::string right_text() const override;
        bool enabled() const override;
        // Yellow while the companion is on the floor.
        std::uint32_t text_colour(bool enabled) const override;
        void show_info(focus_list_t&, std::int32_t) const override {}
        // The companion's balloon page.
        void focus(focus_list_t& focus) const override;
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }

        system_t* system;  // not owned
        std::int32_t companion;
        info::skillinf_t skill;
    };

    class plugin_t : public itemlike_plugin_t {
    public:
        // Takes the battle's radar holder at once.
        plugin_t(system_t& system, info::skillinf_t skill);

        // The skill's name.
        std::string title() override;
        std::string title_right() override;
        // One row per gained companion, in id order.
        void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
        bool has_close_row() override { return true; }

        std::int32_t skill_id;
        info::skillinf_t skill;
        // While it lives the battle shows its automatic radar; empty in the
        // camp.
        std::shared_ptr<const void> radar_holder;
    };
};

}  // namespace vessik::camp
