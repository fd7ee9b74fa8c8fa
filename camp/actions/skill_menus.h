// The skill lists of the command menu: the player's skills, the devil
// skills the gained companions unlock, and the repositioning skills. A row
// shows a skill with its cost; deciding it uses the skill through the item
// and status interface (the camp's answers -1: these lists act inside a
// battle). The summoning skill opens the summon list and the food skill
// the food-to-sweets list instead.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_plugin.h"
#include "data/data_io.h"
#include "data/records/skill_record.h"

namespace vessik::camp {

// What the three skill rows share: the skill, its record (null when the
// table has none), its name, and the balloon entry of the skill as focus.
class skill_row_t : public itemlike_data_t {
public:
    skill_row_t(system_t& system, std::int32_t skill, info::skillinf_t info)
        : system(&system), skill(skill), info(info) {}

    std::pair<std::int32_t, std::int32_t> shortcut_key() const override { return {skill, 0}; }
    // The skill's name.
    std::string label() const override;
    bool can_register_shortcut() const override { return true; }
    void show_info(focus_list_t&, std::int32_t) const override {}
    // The skill's balloon entry, then the cells its use reaches.
    void focus(focus_list_t& focus) const override;

    system_t* system;  // not owned
    std::int32_t skill;
    info::skillinf_t info;

protected:
    void balloon_entry(focus_list_t& focus) const;
};

struct skill_menu_t {
    static constexpr std::int32_t kCommand = 36;
    // The summoning skill, always choosable: it opens the summon list.
    static constexpr std::int32_t kSummonSkill = 0x1000002C;
    // The shortcut key of the skills a skill shortcut may stand for.
    static constexpr std::int32_t kSkillShortcut = 0x10000001;

    class data_t : public skill_row_t {
    public:
        data_t(system_t& system, std::int32_t skill, info::skillinf_t info, bool free_costs,
               bool always)
            : skill_row_t(system, skill, info), free_costs(free_costs), always(always) {}

        std::pair<std::int32_t, std::int32_t> shortcut_key() const override;
        // The cost: "   0" when costs are waived, else the record's number.
        std::string right_text() const override;
        bool enabled() const override;
        // Opens the summon or food-to-sweets list, or uses the skill.
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }

        bool free_costs;
        bool always;
    };

    class plugin_t : public itemlike_plugin_t {
    public:
        plugin_t(system_t& system, std::int32_t restore_row)
            : itemlike_plugin_t(system), restore_row(restore_row) {}

        // The entries (and the close row outside a battle), at most 15.
        std::int32_t visible_rows() override;
        std::int32_t menu_width() override { return -1; }
        std::string title() override;
        std::string title_right() override;
        void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
        std::int32_t initial_row() override { return std::exchange(restore_row, -1); }
        bool has_close_row() override { return true; }
        bool number_registers_shortcut() override { return true; }

        std::int32_t restore_row;
        // The skill entries of each player seen, asked once per player.
        std::map<std::int32_t, std::vector<skill_entry_t>> entries_by_player;

    private:
        const std::vector<skill_entry_t>& entries();
    };
};

struct devil_menu_t {
    static constexpr std::int32_t kCommand = 37;

    class data_t : public skill_row_t {
    public:
        data_t(system_t& system, std::int32_t skill, info::skillinf_t info, bool usable)
            : skill_row_t(system, skill, info), usable(usable) {}

        // Text 0:133 for a skill of the set's tail, else its percentage.
        std::string right_text() const override;
        bool enabled() const override;
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }

        bool usable;
    };

    class plugin_t : public itemlike_plugin_t {
    public:
        plugin_t(system_t& system, std::int32_t restore_row)
            : itemlike_plugin_t(system), restore_row(restore_row) {}

        std::int32_t visible_rows() override { return -1; }
        std::int32_t menu_width() override { return -1; }
        std::string title() override;
        std::string title_right() override;
        void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
        std::int32_t initial_row() override { return std::exchange(restore_row, -1); }
        bool has_close_row() override { return true; }
        bool number_registers_shortcut() override { return true; }

        std::int32_t restore_row;
    };
};

struct repos_menu_t {
    static constexpr std::int32_t kCommand = 58;

    class data_t : public skill_row_t {
    public:
        using skill_row_t::skill_row_t;

        std::string right_text() const override { return {}; }
        bool enabled() const override;
        // The skill's balloon entry, then, while the row can be chosen, the
        // cells the companions would take.
        void focus(focus_list_t& focus) const override;
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }
    };

    class plugin_t : public itemlike_plugin_t {
    public:
        plugin_t(system_t& system, std::int32_t restore_row)
            : itemlike_plugin_t(system), restore_row(restore_row) {}

        std::int32_t visible_rows() override { return -1; }
        std::int32_t menu_width() override { return -1; }
        std::string title() override;
        // Every skill of the table marked as a repositioning skill.
        void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
        std::int32_t initial_row() override { return std::exchange(restore_row, -1); }
        bool has_close_row() override { return true; }
        bool number_registers_shortcut() override { return true; }

        std::int32_t restore_row;
    };
};

}  // namespace vessik::camp
