// The camp's implementation of the item and status interface, used when
// the camp opens between floors: the shared bodies over the game data, the
// camp's own answers (time scale, captions through the caption strip) and
// "not available" for every operation that needs a running battle.
#pragma once

#include <memory>

#include "data/data_io.h"

namespace vessik::core {
class core_t;
}

namespace vessik::camp {

class camp_io_t : public data::io_t {
public:
    // The camp system binds itself when it takes the interface; held
    // weakly, so that the interface never reaches a system that is gone.
    void bind(const std::shared_ptr<core::core_t>& system) { system_ = system; }
    std::shared_ptr<core::core_t> system() const { return system_.lock(); }

    bool in_battle() override { return false; }
    around_t around_player() override { return {}; }
    bool status_flag() override { return true; }
    // The camp's figure layer is not built yet: no holder, before and after
    // binding.
    core::has_3d_t* holder3d() override { return nullptr; }
    float time_scale() override;
    hp_t hp() override;
    gauge_t gauge() override;
    level_info_t level_info() override;
    stat_result_t stats_for(std::int32_t id, const data::item_t* preview, bool flag,
                            std::uint32_t colour) override;
    std::vector<std::int32_t> floor_valets() override { return {}; }
    std::int32_t floor_valet_count() override { return 0; }
    std::vector<valet_entry_t> valet_roster() override { return {}; }
    bool is_unit_alive(std::int32_t) override { return false; }
    bool caption(const text_t& text, std::shared_ptr<const void> handle, bool replace) override;
    std::vector<skill_entry_t> skill_entries() override { return {}; }
    std::vector<std::int32_t> unlocks() override { return {}; }
    std::shared_ptr<const void> floor_object_at_player() override { return nullptr; }
    display_request_t targets(const skill_t&) override { return {}; }
    display_request_t targets_for(const skill_t&, const skill_t*) override { return {}; }
    text_t label_text(std::int32_t key, std::int32_t second) override;
    bool can_use_skill(const skill_t&) override { return false; }
    std::int32_t use_skill(const skill_t&, std::int32_t) override { return result::kNothing; }
    text_t cost_text(std::int32_t) override { return {}; }
    bool is_known(const skill_t&) override { return false; }
    std::int32_t use_skill_as(const skill_t&, std::int32_t, std::int32_t) override {
        return result::kNothing;
    }
    std::int32_t use_item_on(std::int32_t, std::int32_t, std::int32_t) override {
        return result::kNothing;
    }
    std::int32_t attack(const skill_t&, std::int32_t) override { return result::kNothing; }
    bool has_player() override { return false; }
    bool can_summon(std::int32_t) override { return false; }
    bool can_throw(std::int32_t, std::int32_t) override { return false; }
    bool can_use_on(std::int32_t, std::int32_t) override { return false; }
    bool is_usable_here(std::int32_t index) override;
    bool can_place(std::int32_t, bool) override { return false; }
    bool can_drop(std::int32_t) override { return false; }
    // Consumes the belonging that an item-use sub-menu applied to `after`
    // (its target); a direct use (no target) consumes nothing.
    std::int32_t use_item(std::int32_t index, const state_t& state, const data::item_t* before,
                          const data::item_t* after) override;
    // Marks the item identified (the appraisal menu's effect).
    void identify(data::item_t& item) override;
    std::int32_t use_item_in_battle(std::int32_t, const state_t&, std::int32_t) override {
        return result::kNothing;
    }
    std::int32_t use_item_by_player(std::int32_t, std::int32_t, std::int32_t) override {
        return result::kNothing;
    }
    std::int32_t drop_item(std::int32_t, bool&) override { return result::kNothing; }
    bool can_use_floor_item(const data::item_t&) override { return false; }
    bool can_throw_floor_item(const data::item_t&) override { return false; }
    bool can_pick_up_and_equip(const data::item_t&) override { return false; }
    bool can_pick_up(const data::item_t&) override { return false; }
    bool can_exchange_belonging(std::int32_t) override { return false; }
    bool can_exchange_floor_item(const data::item_t&) override { return false; }
    bool can_act_on_object(const void*) override { return false; }
    std::int32_t use_from_menu(const data::item_t&, const state_t&, const data::item_t*,
                               const data::item_t*) override {
        return result::kNothing;
    }
    std::int32_t throw_from_menu(const data::item_t&, bool&, const state_t&,
                                 std::int32_t) override {
        return result::kNothing;
    }
    std::int32_t use_skill_from_menu(const data::item_t&, std::int32_t, const state_t&) override {
        return result::kNothing;
    }
    std::int32_t pick_up_and_equip(const data::item_t&, bool&, const state_t&) override {
        return result::kNothing;
    }
    std::int32_t pick_up(const data::item_t&, bool&) override { return result::kNothing; }
    std::int32_t exchange_from_menu(const data::item_t&, bool&, std::int32_t) override {
        return result::kNothing;
    }
    std::int32_t act_on_object(const void*) override { return result::kNothing; }
    void notice(const text_t&, std::int32_t) override {}
    void log(const text_t&) override {}
    std::int32_t request(const state_t&, bool) override { return result::kNothing; }

    stat_block_t base_stats_of(std::int32_t unit) override;
    stat_block_t passive_stats_of(std::int32_t unit, const stat_block_t& base) override;
    bool has_passive_107() override { return true; }

private:
    std::weak_ptr<core::core_t> system_;
};

}  // namespace vessik::camp
