// An enemy on the floor, bosses included. It keeps its values in its own
// status record, decoded lazily from saved bytes and encoded again only when
// a write has changed it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/units/enemy_status_record.h"
#include "battle/units/npc_unit.h"

namespace vessik::battle::unit {

// Unit flag bits of enemies.
inline constexpr std::uint32_t kOrdinaryEnemyFlag = 0x0100;
inline constexpr std::uint32_t kBossFlag = 0x0200;
inline constexpr std::uint32_t kMutantFlag = 0x0400;

// How an enemy comes to be: a fresh one at a level, or one restored from
// its saved status bytes.
struct enemy_creation_t {
    bool fresh = true;
    std::int32_t level = 1;
    std::vector<std::uint8_t> status_bytes;
};

class enemy_unit_t final : public npc_unit_t {
public:
    // `item_engine` is the battle's engine of held-item rolls.
    enemy_unit_t(const unit_args_t& args, const enemy_creation_t& creation,
                 engine64_t& item_engine);

    // The record, decoded on first access.
    const enemy_status_t& status() const;

    std::int32_t level() const override { return status().level.level; }
    std::int32_t skill_level() const override { return status().level.best; }
    std::int32_t level_cap() const override { return kEnemyLevelCap; }
    std::int32_t reward_level() const { return status().reward_level; }
    // Moves the reward level by the same amount as the level.
    data::level_t::change_t set_level(std::int32_t level) override;
    // Enemies gain no experience.
    data::level_t::change_t gain_exp(std::int32_t /*amount*/) override { return {}; }
    void normalise_exp(std::int32_t /*reset*/) override {}

    double hp() const override { return status().hp; }
    // An object unit has 1.0 (one-HP object) or its computed maximum; any
    // other keeps an HP set above its maximum as its maximum.
    double max_hp() const override;
    double max_hp_shown() const override;
    // 99999 or more means the maximum. With `raise_only`, a value above the
    // HP raises it to at most the maximum and answers false; otherwise the
    // value is stored and the answer says whether it exceeds the maximum.
    bool set_hp_direct(double value, bool raise_only) override;
    bool set_hp(double value, bool raise_only, double max) override;
    // A boss by the unit rule; others by a threshold from btConfig 28 (level
    // 1) to btConfig 29 (level 100).
    bool is_in_danger() const override;
    // Blind with a kind-29 passive; otherwise btConfig 95 (default 2).
    sight_t sight_radius() const override;

    // The takeable stock: `full` is the amount the stock skill grants at
    // the enemy's level.
    std::int32_t stock(std::int32_t full) const;
    std::int32_t add_stock(std::int32_t amount);
    std::int32_t take_stock(std::int32_t full, std::int32_t amount);

    void carry(const data::item_t& item);
    std::deque<data::item_t> take_carried();
    // Calls `visit` with each carried item, front first, until it answers
    // true. The saved bytes are dropped first, as the visitor may change
    // the items.
    template <typename Visit>
    void visit_carried(Visit&& visit) {
        for (data::item_t& item : changed().carried)
            if (visit(item)) return;
    }

    // Present when it is an ordinary enemy or stands on the floor, and the
    // turn logic does not keep it hidden.
    bool is_present() const override;
    // Flag A is kept in flag bit 10 (the mutant flag). A change of form or
    // flag stores the record in force as the race override (0 for the base
    // record).
    bool set_form(const info::unitinf_t& record, bool flag_a, bool form_flag,
                  std::int32_t extra) override;
    // The record flag queries answer true while the enemy holds the marking
    // condition; otherwise the unit rule.
    bool has_record_flag() const override;
    bool has_marked_condition() const override;
    bool has_record_flag_unexempt() const override;
    // Holds the nap condition.
    bool has_harmless_condition() const override;
    // A boss stirs its own engine, then the AI controller's engines (the
    // condition engine when it exists), each by its own reseed draw; other
    // enemies keep their engines.
    void reseed() override;
    // Hides while the active player is within four cells; shows again a
    // whole turn after it was last that near (visibility_rules.cpp).
    visibility_change_t visibility_change(bool flag) override;

    // Built on first use from the current record; the default passive
    // joins when flag bit 10, 2 or 3 is set.
    const data::unordered_multimap_ex* static_passives() const override;
    const data::timed_passives_t* conditions() const override { return &status().passives; }
    data::timed_passives_t* conditions_mutable() override;
    void invalidate_caches() override;

    // The status mark shown over the unit (a held item's); empty for none.
    std::shared_ptr<const void> status_mark;

    // The saved "npc" bytes, encoded when a write changed the record.
    const std::vector<std::uint8_t>& saved_status();

private:
    enemy_status_t& changed();
    void roll_held_item(engine64_t& engine);

    mutable enemy_status_t status_;
    mutable bool decoded_ = false;
    std::vector<std::uint8_t> bytes_;
    bool bytes_valid_ = false;
    mutable std::shared_ptr<data::unordered_multimap_ex> own_passives_;
    mutable std::int32_t sight_cache_ = 0;
};

}  // namespace vessik::battle::unit
