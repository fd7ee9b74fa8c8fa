// The lists in which a used item picks its target among the belongings:
// the appraisal (identifies the target), the extra (changes its modifier or
// adds an append), the transfer (sends it to the storage, inside a battle)
// and food to sweets (a skill used on the one food item). The used item is a belonging, known by
// its id and by its index when the list opened, or the item lying on the floor; it is looked up
// again at every decide, so a list changed meanwhile is handled, and it is consumed after the
// effect.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "camp/lists/packed_plugin.h"
#include "data/records/skill_record.h"

namespace vessik::camp {

// The item that opened an item-use list.
struct used_item_t {
    std::int32_t id = 0;     // the belonging's id; 0 when it lies on the floor
    std::int32_t index = 0;  // its index when the list opened (a search hint)
    std::shared_ptr<const data::item_t> floor_item;

    // The used belonging's index now: searched by id from the hinted index
    // to the end, then from the start; -1 for the floor item; empty when it
    // is gone.
    std::optional<std::int32_t> find() const;
    // Consumes the used item after its effect changed `after`.
    std::int32_t consume(io_t& io, std::int32_t found, const inputter::state_t& state,
                         const data::item_t* before, const data::item_t& after) const;
    // The used item's id (the floor item's when there is one).
    std::int32_t item_id() const { return floor_item ? floor_item->id : id; }
};

// A row of an item-use list: a belonging and the used item.
class item_use_row_t : public belongings_item_data_t {
public:
    item_use_row_t(system_t& system, const data::item_t& item, std::int32_t index, used_item_t used)
        : belongings_item_data_t(system, item, index), used(std::move(used)) {}

    used_item_t used;
};

// What the item-use lists share: the used item, the title (its name) and
// the list placed beside the action menu.
class item_use_plugin_t : public belongings_plugin_t {
public:
    item_use_plugin_t(system_t& system, used_item_t used);

    std::string title() override;
    bool has_close_row() override { return true; }
    // With the organising sort mode, organised even where it could not be.
    std::int32_t organise_policy() override { return 2; }

    used_item_t used;
};

// The item-use plugin whose rows are `Row`s.
template <class Row>
class item_use_rows_plugin_t : public item_use_plugin_t {
public:
    using item_use_plugin_t::item_use_plugin_t;
    std::unique_ptr<itemlike_data_t> make_row(const data::item_t& entry,
                                              std::int32_t index) override {
        return std::make_unique<Row>(*system, entry, index, used);
    }
};

struct appraise_menu_t {
    // Effect kind of a readable item that opens the appraisal.
    static constexpr std::int32_t kEffect = 1;

    class data_t : public item_use_row_t {
    public:
        using item_use_row_t::item_use_row_t;
        // The entry at the row's index is unidentified.
        bool enabled() const override;
        // Identifies the entry, then consumes the used item.
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }
    };

    using plugin_t = item_use_rows_plugin_t<data_t>;
};

struct extra_menu_t {
    // Effect kinds of readable items that open the extra list (4 only
    // outside a battle).
    static constexpr std::int32_t kEffect = 3;
    static constexpr std::int32_t kCampEffect = 4;
    // Effect types of the used item's skill record: the modifier changes
    // by the amount (parameter 1) on equipment of the target kind
    // (parameter 0); an append (parameter 1) joins a weapon.
    static constexpr std::int32_t kModifierType = 14;
    static constexpr std::int32_t kAppendType = 15;

    class data_t : public item_use_row_t {
    public:
        data_t(system_t& system, const data::item_t& item, std::int32_t index, used_item_t used);

        bool enabled() const override;
        // For a modifier effect on identified equipment: 1, or the negated
        // rise when the effect raises the modifier.
        void preview_mode(std::int32_t* mode) const override;
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }

        // The used item's skill record (null when it has none).
        info::skillinf_t effect;
    };

    using plugin_t = item_use_rows_plugin_t<data_t>;
};

struct transfer_menu_t {
    static constexpr std::int32_t kEffect = 6;
    static constexpr std::int32_t kStorageFullText = 171;
    static constexpr std::int32_t kRefusedText = 172;
    static constexpr std::int32_t kSentText = 222;

    class data_t : public item_use_row_t {
    public:
        using item_use_row_t::item_use_row_t;

        // Inside a battle, an identified entry that may be sent and that the
        // storage takes (or would, but for its limit); the used stack itself
        // only while more than one remains. Worked out once per row.
        bool enabled() const override;
        // The label, its colours dimmed when the row cannot be chosen.
        std::string label() const override;
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }

    private:
        // 0 not worked out, -1 not transferable, 1 transferable.
        mutable std::int32_t state_ = 0;
    };

    using plugin_t = item_use_rows_plugin_t<data_t>;
};

struct food2sweets_menu_t {
    // The skill that opens the list, and the one food it takes.
    static constexpr std::int32_t kSkill = 0x10050008;
    static constexpr std::int32_t kFood = 0x21000060;

    class data_t : public belongings_item_data_t {
    public:
        data_t(system_t& system, const data::item_t& item, std::int32_t index,
               info::skillinf_t skill)
            : belongings_item_data_t(system, item, index), skill(skill) {}

        bool enabled() const override;
        // Uses the skill on the entry through the battle.
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }

        info::skillinf_t skill;
    };

    class plugin_t : public belongings_plugin_t {
    public:
        plugin_t(system_t& system, std::int32_t skill_id, info::skillinf_t skill);
        // The skill's name.
        std::string title() override;
        bool has_close_row() override { return true; }
        std::int32_t organise_policy() override { return 2; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& entry,
                                                  std::int32_t index) override {
            return std::make_unique<data_t>(*system, entry, index, skill);
        }

        std::int32_t skill_id;
        info::skillinf_t skill;
    };
};

// The item-use list a readable item of `effect` opens, or null when the
// effect opens none (the extra list of kind 4 only outside a battle).
std::unique_ptr<itemlike_plugin_t> make_item_use_plugin(system_t& system, std::int32_t effect,
                                                        used_item_t used);

}  // namespace vessik::camp
