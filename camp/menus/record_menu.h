// The record menu: opens the list of every valet race the game knows with
// the valets the player has (list 74), or the list of the current valets,
// the archived former valets and the races not yet met, by the reading of
// their names (list 75). The lists only show: deciding a row closes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_plugin.h"
#include "camp/nodes/menu_node.h"

namespace vessik::camp {

class record_menu_t : public menu_node_t {
public:
    static constexpr std::int32_t kHeading = 73;
    static constexpr std::int32_t kRaces = 74;
    static constexpr std::int32_t kArchive = 75;
    static constexpr std::int32_t kClose = 41;

    // 0: a race not met (grey), 1: a known record (white), 2: a current
    // valet (yellow).
    enum kind_t : std::int32_t { kUnmet = 0, kKnown = 1, kCurrent = 2 };

    class data_t : public itemlike_data_t {
    public:
        data_t(system_t& system, std::int32_t record, std::int32_t kind);

        std::pair<std::int32_t, std::int32_t> shortcut_key() const override { return {unit, 0}; }
        std::string right_text() const override { return text; }
        bool enabled() const override { return true; }
        std::uint32_t text_colour(bool enabled) const override;
        void show_info(focus_list_t& focus, std::int32_t mode) const override;
        void focus(focus_list_t& focus) const override;
        // "se001"; the list closes and the record menu shows again.
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        // Level, youriki value, youkon 1 + 2 + 3.
        virtual std::array<std::int32_t, 3> values() const = 0;
        // The balloon entry of a known record or a current valet.
        virtual void balloon_entry(focus_list_t& focus) const = 0;

        system_t* system;  // not owned
        std::string text;  // right-hand text, made once by make_text
        std::int32_t record;
        std::int32_t kind;
        std::int32_t unit;

    protected:
        void make_text();
    };

    // A race by its unit, or a current valet: named by text 1.
    class active_data_t : public data_t {
    public:
        active_data_t(system_t& system, std::int32_t record, std::int32_t kind);
        std::string label() const override;
        std::array<std::int32_t, 3> values() const override;
        void balloon_entry(focus_list_t& focus) const override;
        std::unique_ptr<itemlike_data_t> clone() const override;
    };

    // An archived former valet (its snapshot: experience, a second value,
    // two values not shown, youkon 1 to 3), or a race not met: named by
    // text 9.
    class inactive_data_t : public data_t {
    public:
        inactive_data_t(system_t& system, std::int32_t record, std::int32_t kind,
                        const std::array<std::int32_t, 7>* snapshot);
        std::string label() const override;
        std::array<std::int32_t, 3> values() const override;
        void balloon_entry(focus_list_t& focus) const override;
        std::unique_ptr<itemlike_data_t> clone() const override;

        std::array<std::int32_t, 7> snapshot{};
        bool valid = false;
    };

    class plugin_t : public itemlike_plugin_t {
    public:
        plugin_t(system_t& system, bool archive_list);

        // (name_width + 24) x 10.
        std::int32_t menu_width() override { return (name_width + 24) * 10; }
        std::string title() override;
        std::string title_right() override;
        void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;

        bool archive_list;
        std::vector<std::unique_ptr<data_t>> rows;
        // The longest label in characters, at least 16.
        std::int32_t name_width = 16;
    };

    record_menu_t(const std::shared_ptr<record_menu_t>& self, system_t& system,
                  const path_t& parent_path);

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;

    position_t position;
};

}  // namespace vessik::camp
