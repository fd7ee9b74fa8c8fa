// The shortcut list: the ten shortcut slots as rows labelled 1 to 9 and 0,
// each showing what its slot holds (a belonging, an item no longer held, a
// skill, a devil skill, a companion's summon or a repositioning skill, or
// nothing) and doing what the same row does in its home list. A slot's own
// shortcut key picks its row while the list is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "camp/actions/skill_menus.h"
#include "camp/actions/summon_menu.h"
#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_plugin.h"

namespace vessik::camp {

struct shortcuts_menu_t {
    static constexpr std::int32_t kSlots = 10;
    // Only character 10 keeps a shortcut table: the game data holds one
    // table, and it belongs to the main character.
    static constexpr std::int32_t kShortcutCharacter = 10;

    // What every row of the list has besides its row class: the digit of
    // its slot ((slot + 1) mod 10).
    struct common_data_t {
        std::uint32_t slot_number = 0;
    };

    // A free slot, or every slot while shortcuts are off.
    class empty_data_t : public itemlike_data_t, public common_data_t {
    public:
        empty_data_t(system_t& system, std::uint32_t slot_number)
            : common_data_t{slot_number}, system(&system) {}
        std::pair<std::int32_t, std::int32_t> shortcut_key() const override { return {0, 0}; }
        std::string label() const override;
        std::string right_text() const override { return {}; }
        bool enabled() const override { return false; }
        void show_info(focus_list_t&, std::int32_t) const override {}
        void focus(focus_list_t&) const override {}
        std::int32_t decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                            const inputter::state_t&, bool) const override {
            return -1;
        }
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<empty_data_t>(*this);
        }

        system_t* system;  // not owned
    };

    // An item that is no longer in the belongings, shown from its master
    // record.
    class devoid_data_t : public item_data_t, public common_data_t {
    public:
        devoid_data_t(system_t& system, const data::item_t& item, std::uint32_t slot_number)
            : item_data_t(system, item), common_data_t{slot_number} {}
        // The name, and the modifier of an equipment piece (" %+d") when
        // it is not 0.
        std::string label() const override;
        bool enabled() const override { return false; }
        void focus(focus_list_t& focus) const override;
        std::int32_t decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                            const inputter::state_t&, bool) const override {
            return -1;
        }
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<devoid_data_t>(*this);
        }
    };

    // A belonging: used, equipped, unequipped or thrown as its kind of use
    // says.
    class have_data_t : public item_data_t, public common_data_t {
    public:
        have_data_t(system_t& system, const data::item_t& item, std::int32_t index,
                    std::uint32_t slot_number)
            : item_data_t(system, item), common_data_t{slot_number}, index(index) {}
        // The item's label without colour codes.
        std::string label() const override;
        bool enabled() const override { return kind() != 1; }
        void focus(focus_list_t& focus) const override;
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<have_data_t>(*this);
        }
        // The kind of use (1 to 11), computed on first need and kept.
        std::int32_t kind() const;
        std::int32_t classify() const;

        std::int32_t index;  // in the belongings
        mutable std::int32_t use_kind = 0;
    };

    // A skill row of a home list (`Row`) with the slot it stands on and
    // whether the slot's skill is available to the player.
    template <class Row>
    class skill_data_t : public Row, public common_data_t {
    public:
        template <class... Args>
        skill_data_t(std::uint32_t slot_number, bool available, Args&&... args)
            : Row(std::forward<Args>(args)...), common_data_t{slot_number}, available(available) {}
        std::string label() const override;
        bool enabled() const override { return available && Row::enabled(); }
        void focus(focus_list_t& focus) const override {
            if (available) Row::focus(focus);
        }
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<skill_data_t>(*this);
        }

        bool available;
    };

    class plugin_t : public itemlike_plugin_t {
    public:
        // `initial_row`: the row the cursor starts on (-1: none).
        plugin_t(system_t& system, std::int32_t initial_row)
            : itemlike_plugin_t(system), initial_row_(initial_row) {}

        std::int32_t visible_rows() override { return -1; }
        std::int32_t menu_width() override { return -1; }
        void place(menu_node_t::position_t* position) override;
        std::string title() override;
        void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
        std::int32_t initial_row() override { return std::exchange(initial_row_, -1); }
        bool has_close_row() override { return true; }
        bool number_picks_row() override { return true; }
        // The rows depend on the player: only character 10 has shortcuts.
        bool rebuild_on_switch(itemlike_menu_t&) override { return true; }
        bool shows_balloon() override { return false; }

    private:
        std::int32_t initial_row_;
    };
};

// The digit of slot index `slot` (0 to 9): 1 to 9, then 0.
std::uint32_t shortcut_digit(std::int32_t slot);
// "%d {00}%s": the digit, the blank icon and the name.
std::string shortcut_slot_label(std::uint32_t slot_number, const std::string& name);

template <class Row>
std::string shortcuts_menu_t::skill_data_t<Row>::label() const {
    return shortcut_slot_label(slot_number, Row::label());
}

}  // namespace vessik::camp
