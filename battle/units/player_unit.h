// The unit the player steers. Its HP, MP, TP, DP, level, experience and own
// passive effects live in the party records of the game data, so that they
// carry over floors, the camp and saves; the unit keeps only caches it can
// rebuild. The party value accessors below read and write the same records
// for whichever unit is the active player.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "battle/units/unit_object.h"
#include "data/records/difficulty_record.h"
#include "data/records/table_queries.h"
#include "data/rules/timed_passives.h"

namespace vessik::battle::unit {

// The no-death rule of a difficulty record: bit 2 of its flag byte.
bool no_death_rule(const info::difficultyinf_t& difficulty);
// The HP stored for `hp` under the difficulty: 1.0 for anything below it
// while the no-death rule holds.
double hp_under_rule(const info::difficultyinf_t& difficulty, double hp);

// Party values: a stored value is the raw field of the status record; every
// write marks the record changed.
bool set_player_hp(double hp);  // under the running battle's difficulty; false
void set_player_mp(std::int32_t mp);
void set_player_tp(std::int32_t tp);
void set_player_dp(float dp);
std::int32_t player_mp_stored();
std::int32_t player_tp_stored();
float player_dp_stored();
// value when it is below the stored value; else the stored value, 0 when
// that is negative.
std::int32_t clamp_to_player_mp(std::int32_t value);
std::int32_t clamp_to_player_tp(std::int32_t value);
float clamp_to_player_dp(float value);
// The stored value within 0 .. the maximum.
std::int32_t player_mp();
std::int32_t player_tp();
// Integer variable 14; 0 while the variables have 14 or fewer entries.
std::int32_t player_mp_max();
// The smaller of configuration value 4 and configuration value 3 plus the
// dungeon TP bonus (0 when that is negative); both default to 1.
std::int32_t player_tp_max();
// The largest rank of the deviltry set of every record up to need 99.
float player_dp_max();
// Sets the pc record's level within the player's cap.
data::level_t::change_t set_player_level(std::int32_t level, std::int32_t reset);

// The party's maxima, and its values within a set of maxima.
struct player_maxima_t {
    double max_hp = 0.0;
    std::int32_t mp = 0;
    std::int32_t tp = 0;
    float dp = 0.0f;
    bool operator==(const player_maxima_t&) const = default;
};
// The unit's computed maximum HP and the party's MP, TP and DP maxima.
player_maxima_t player_maxima(const unit_t& unit);
// HP: the unit's HP within the maximum, 0 below 1.0; MP, TP, DP: the
// maximum when it is below the stored value, else the stored value (0 when
// negative).
player_maxima_t player_values_within(const unit_t& unit, const player_maxima_t& maxima);

class player_unit_t : public unit_t {
public:
    explicit player_unit_t(const unit_args_t& args);
    ~player_unit_t() override;

    double hp() const override;
    // Both store as set_player_hp does under this battle's difficulty.
    bool set_hp(double hp, bool raise_only, double max) override;
    bool set_hp_direct(double hp, bool raise_only) override;

    std::int32_t level() const override;
    std::int32_t skill_level() const override;
    std::int32_t level_cap() const override;
    // The party's level moves by experience only (set_player_level).
    data::level_t::change_t set_level(std::int32_t /*level*/) override { return {}; }
    data::level_t::change_t gain_exp(std::int32_t amount) override;
    void normalise_exp(std::int32_t reset) override;

    sight_t sight_radius() const override;
    // The common advance, then the player's turn-end counts and the floor's
    // traps and timed effects (condition_advance.cpp).
    using unit_t::advance_conditions;
    std::unique_ptr<advance_conditions_result_t> advance_conditions() override;
    // The figure of an equipped item of kind 7 the unit wears, else its own.
    std::uint32_t display_figure_id() const override;

    // With a range by equipment (a kind-58 passive whose pattern matches the
    // worn items), that range without the basic attack's; else the unit
    // rule. The range is kept in the status record until the item views
    // are invalidated.
    attack_profile_t attack_profile_ex(std::uint32_t& second_range_id) const override;
    bool special_attack_flag() const override;
    std::int32_t marker_bits() const;

    // Kind-1 passives, then the dungeon HP bonus on the maximum HP.
    unit_stats_t passive_stat_bonus(const unit_stats_t& base) const override;
    unit_stats_t equipment_bonus(const unit_stats_t& base) const;
    void adjust_stats(unit_stats_t& result, const unit_stats_t& base) const override;

    // Flag A is kept in flag bit 2; a change drops the bonus cache and the
    // item views with the unit's caches.
    bool set_form(const info::unitinf_t& record, bool flag_a, bool form_flag,
                  std::int32_t extra) override;

    const data::unordered_multimap_ex* static_passives() const override;
    const data::timed_passives_t* conditions() const override;
    data::timed_passives_t* conditions_mutable() override;
    void collect_marks(std::vector<std::int32_t>& marks) const override;
    void invalidate_caches() override;
    // Hands the player controller's view scope, when it exists, to the
    // unit's screen actor to keep, then the attachment as every object.
    void attach_to_actor() override;

    // The unit ids the current action has met; every fresh action empties
    // it. Not saved.
    std::set<std::int32_t> action_ids;

private:
    struct bonus_cache_t {
        std::int32_t stamp = 0;
        unit_stats_t base{};
        unit_stats_t bonus{};
    };

    // Drops the bonus cache and the item views, then the unit's caches.
    void drop_caches();
    // The range by equipment, or kNoEquipmentRange; cached in the status
    // record.
    std::uint32_t equipment_range() const;
    // Writes a handed-out condition table back into the status record.
    void store_conditions() const;

    mutable std::unique_ptr<bonus_cache_t> equipment_bonus_cache_;
    // The status record's condition list decoded; written back after a
    // mutable hand-out, at the next read or at destruction.
    mutable std::optional<data::timed_passives_t> conditions_;
    mutable bool conditions_dirty_ = false;
};

}  // namespace vessik::battle::unit
