// A companion: a party member that follows the player. Like the player it
// keeps its level, experience, HP and learned passives in the game data
// (its valet record and its entry in the status record), so that they carry
// over between floors; the unit keeps only caches it can rebuild.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/units/player_unit.h"
#include "battle/units/valet_order.h"

namespace vessik::battle::unit {

// Raised whenever a companion is made, released, or passes between alive
// and dead; tables built over the roster compare it with their own stamp.
std::uint32_t valet_roster_counter();
void raise_valet_roster_counter();

// The companion part of a creation record.
struct valet_extension_t {
    listener_key_t order_key;
    std::int32_t entry_value = 0;
};

class valet_unit_t : public ordered_unit_t {
public:
    valet_unit_t(const unit_args_t& args, const valet_extension_t& extension);
    ~valet_unit_t() override;

    // 0 while left dead; else the entry's HP, not below 0; 0 without an entry.
    double hp() const override;
    // Stores the HP in the companion's entry (0.0 as the smallest normal
    // double, below 1.0 as 1.0 under the no-death rule); false.
    bool set_hp_value(double hp);
    bool set_hp(double hp, bool /*raise_only*/, double /*max*/) override {
        return set_hp_value(hp);
    }
    bool set_hp_direct(double hp, bool /*raise_only*/) override { return set_hp_value(hp); }

    std::int32_t level() const override;
    std::int32_t skill_level() const override;
    std::int32_t level_cap() const override;
    // The youriki rank of the base record's id.
    std::int32_t base_record_value() const override;
    // The valet record's level record; {1, 1, 0} without a record.
    data::level_t stored_status() const;
    // A lower level drops the experience to the level's minimum.
    data::level_t::change_t set_level(std::int32_t level) override;
    data::level_t::change_t gain_exp(std::int32_t amount) override;
    void normalise_exp(std::int32_t reset) override;

    sight_t sight_radius() const override;

    // Flag A is kept in flag bit 3.
    bool set_form(const info::unitinf_t& record, bool flag_a, bool form_flag,
                  std::int32_t extra) override;
    // Hides while a unit outside the party is within four cells (the one
    // last met first); shows again a whole turn after one was last that
    // near (visibility_rules.cpp).
    visibility_change_t visibility_change(bool flag) override;
    // The largest kind-91 value of the companion's passives (not below 0);
    // 0 when it is not tracked or the active player is blind (kind 29).
    double npc_value() const override;

    // The last unit that made the companion hide.
    std::weak_ptr<unit_t> remembered_opponent;

    // Built on first use from the current record; the default passive
    // joins when flag bit 10, 2 or 3 is set.
    const data::unordered_multimap_ex* static_passives() const override;
    const data::timed_passives_t* conditions() const override;
    data::timed_passives_t* conditions_mutable() override;
    void invalidate_caches() override;

    // Leaving the floor: a dead companion leaves the active set and is
    // whole again when next placed; the form passive goes either way.
    void release();
    // Leaves the floor (release), drops its own conditions, then hands the
    // attachment to its actor.
    void attach_to_actor() override;

    // The skill id the companion was made with, which its linked skills
    // are checked against.
    std::int32_t entry_value() const { return entry_value_; }
    // Bit 2 of byte 73 of its record: the companion answers a call.
    bool call_mark() const { return record_flag_; }
    bool active() const { return active_; }
    bool left_dead() const { return left_dead_; }

private:
    // Writes a handed-out condition table back into the companion's entry.
    void store_conditions() const;

    std::int32_t entry_value_;
    bool record_flag_;
    bool active_ = false;
    bool left_dead_ = false;
    mutable std::shared_ptr<data::unordered_multimap_ex> own_passives_;
    mutable std::int32_t sight_cache_ = 0;
    mutable std::optional<data::timed_passives_t> conditions_;
    mutable bool conditions_dirty_ = false;
};

}  // namespace vessik::battle::unit
