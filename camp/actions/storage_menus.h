// The lists that move items between the game data's item lists: entrusting
// belongings to the storage, withdrawing stored items, collecting the
// delivery box (one entry into the belongings, or everything that fits into
// the storage), and, inside a battle, exchanging a belonging with the item
// on the floor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/lists/packed_plugin.h"

namespace vessik::camp {

// A row whose decide moves its entry into `destination`: one item, or the
// whole stack (as far as it fits) while a Control key is held.
class moving_row_t : public packed_items_item_data_t {
public:
    moving_row_t(system_t& system, const data::item_t& item, data::item_group_t group,
                 std::int32_t index, data::item_group_t destination)
        : packed_items_item_data_t(system, item, group, index), destination(destination) {}

    // "se003" and -1 when the move is refused, else "se001" and 1.
    std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                        const inputter::state_t& state, bool pointer) const override;
    std::unique_ptr<itemlike_data_t> clone() const override {
        return std::make_unique<moving_row_t>(*this);
    }

    data::item_group_t destination;
};

// The storage plugins place their list at x = (1280 - width) / 2 - 50,
// y = 133, and title it in the header row.
class storage_plugin_t : public packed_itemlike_plugin_t {
public:
    using packed_itemlike_plugin_t::packed_itemlike_plugin_t;

    void place(menu_node_t::position_t* position) override;
    std::string title() override { return {}; }
    bool has_close_row() override { return true; }
};

struct entrust_menu_t {
    static constexpr std::int32_t kCommand = 45;
    using data_t = moving_row_t;
    class plugin_t : public storage_plugin_t {
    public:
        explicit plugin_t(system_t& system);
        // Text 141 with (text 45, the storage's count, its limit).
        std::string header_left() override;
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& entry,
                                                  std::int32_t index) override;
    };
};

struct withdraw_menu_t {
    static constexpr std::int32_t kCommand = 46;
    using data_t = moving_row_t;
    class plugin_t : public storage_plugin_t {
    public:
        explicit plugin_t(system_t& system)
            : storage_plugin_t(system, data::item_group_t::strage) {}
        // Text 140 with (text 46, the belongings' count, their limit).
        std::string header_left() override;
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& entry,
                                                  std::int32_t index) override;
    };
};

struct delivery_menu_t {
    static constexpr std::int32_t kCommand = 47;
    // The take-all row's text; its value is +50 enabled, -50 not.
    static constexpr std::int32_t kTakeAll = 50;
    static constexpr std::int32_t kFitsAllQuestion = 175;
    static constexpr std::int32_t kFitsAllDone = 176;
    static constexpr std::int32_t kPartQuestion = 177;
    static constexpr std::int32_t kPartDone = 178;
    static constexpr std::int32_t kNothingToTake = 179;
    static constexpr std::int32_t kNoRoom = 180;
    using data_t = moving_row_t;

    class plugin_t : public storage_plugin_t {
    public:
        explicit plugin_t(system_t& system);
        std::int32_t visible_rows() override { return storage_plugin_t::visible_rows() + 1; }
        // Text 140 with (text 47, the belongings' count, their limit).
        std::string header_left() override;
        // The take-all row, then the page's entries.
        void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
        std::int32_t decide_command(std::int32_t code, const inputter::state_t& state,
                                    itemlike_menu_t& menu) override;
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& entry,
                                                  std::int32_t index) override;

        // Whether take-all can move anything: the box holds entries and the
        // storage has a free entry or takes one entry whole.
        static bool can_take_all();

        // The delivery box's entries when the list opened.
        std::int32_t start_count;

    private:
        void ask_take_all(itemlike_menu_t& menu);
    };
};

// Inside a battle: exchanges a belonging with the item on the floor.
struct swap_menu_t {
    class data_t : public belongings_item_data_t {
    public:
        data_t(system_t& system, const data::item_t& item, std::int32_t index,
               std::shared_ptr<const data::item_t> floor_item)
            : belongings_item_data_t(system, item, index), floor_item(std::move(floor_item)) {}

        bool enabled() const override;
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }

        std::shared_ptr<const data::item_t> floor_item;
    };

    class plugin_t : public belongings_plugin_t {
    public:
        plugin_t(system_t& system, std::shared_ptr<const data::item_t> floor_item);
        std::string title() override { return title_; }
        bool has_close_row() override { return true; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& entry,
                                                  std::int32_t index) override;

    private:
        std::string title_;
        std::shared_ptr<const data::item_t> floor_item_;
    };
};

}  // namespace vessik::camp
