// logic::target_record_t: what the skill resolver keeps of one unit a use
// touches: a snapshot of its fighting values taken when it becomes a
// target, and the working state the resolver's actions fill in.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "battle/units/plan.h"
#include "battle/units/unit_values.h"
#include "core/basic_string.h"
#include "data/records/passive_record.h"
#include "data/records/unit_record.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class target_record_t {
public:
    // Reads the unit in this order: maximum HP, base stats, the passive
    // bonus on them, the derived stats, the footer flag, the steps-in test.
    explicit target_record_t(const std::shared_ptr<unit::unit_t>& unit);
    static target_record_t make(const std::shared_ptr<unit::unit_t>& unit) {
        return target_record_t(unit);
    }
    // A copy shares the unit and the kept references and copies each owned
    // part, so that the copy's parts outlive the original.
    target_record_t(const target_record_t& other);
    target_record_t(target_record_t&&) noexcept = default;
    target_record_t& operator=(target_record_t&&) noexcept = default;
    // The members go in reverse order of declaration: keep_b, marks,
    // keep_a, extra_b, extra_a, attached, then unit_ref.
    ~target_record_t() = default;

    // Either of the two marks of `flags` (bytes 3 and 4).
    bool is_marked() const { return flags[3] != 0 || flags[4] != 0; }
    // Sets the unit's HP against `hp_ceiling`; when the value was above it,
    // the ceiling becomes the unit's maximum HP.
    void apply_hp(double hp);
    // HP below 1.0.
    bool is_down() const;
    // 0 below 1 HP, else the HP up to hp_ceiling.
    double current_hp() const;
    // Whether the unit stands in a floor zone (logic::in_zone), remembered
    // with the cell it was tested for: a later call while the unit stands
    // on that cell answers from memory. False for a unit without a battle.
    bool in_zone();

    struct attached_t {
        std::map<std::int32_t, std::int32_t> values;
    };
    struct extra_t {
        std::vector<std::int32_t> values;
    };

    std::shared_ptr<unit::unit_t> unit_ref;  // keeps the target alive
    double hp_ceiling = 0.0;
    std::array<std::uint8_t, 10> small_state{};
    std::unique_ptr<attached_t> attached;
    unit::unit_t* unit = nullptr;
    std::int32_t hostile = 0;  // 1 when the rank flag byte is not 0
    // 2 for a boss (rank bit 1), else 1 when ranked, else 0: selects the
    // per-rank value of a passive entry and the hit engine.
    std::int32_t rank_index = 0;
    unit::unit_stats_t base_stats{};
    unit::unit_stats_t stats{};
    unit::unit_stats_t derived{};
    // The damage the unit took in this use, summed over its hits.
    double damage_taken = 0.0;
    std::unique_ptr<extra_t> extra_a;
    std::unique_ptr<extra_t> extra_b;
    // Byte 1 the processed mark; bytes 3 and 4 the marks of is_marked.
    std::array<std::uint8_t, 8> flags{};
    std::shared_ptr<void> keep_a;
    std::map<std::int32_t, std::int32_t> marks;
    std::shared_ptr<void> keep_b;
    bool flag_c = false;
    bool op28_flag = false;
    bool steps_in = false;
    bool flag_d = false;
    bool flag_e = false;
    std::int32_t count_a = 0;
    std::int32_t count_b = 0;
    // Set when the use took conditions from the unit; the resolver reads
    // and clears it, then appends the unit's condition sub-order.
    std::uint8_t conditions_changed = 0;
    // Set by the resolution before the actions run: the target stands on a
    // floor zone apart from the user, and the use reaches it without effect.
    bool shielded = false;
    // Set on the user's record by an action that asks for another step of
    // the user; the resolution then answers 2.
    bool step_request = false;
    // The cell and answer of the last zone test.
    stratum::point_t zone_cell = stratum::kNonePoint;
    bool zone_answer = false;

    // What the damage leaves for the use's end: lines queued by the damage
    // formula, written out when the damage is dealt; the hit mark; the
    // flag shared with the unit's last damage line.
    std::vector<basic_string_t<char>> messages;
    std::uint8_t hit_mark = 0;
    std::shared_ptr<bool> damage_line_flag;
    // The spawn requests a hit leaves: the unit to turn into, the
    // reinforcements to call, the split (records, ratio, the passive that
    // asked). Each stays empty unless requested.
    struct split_request_t {
        std::vector<info::unitinf_t> records;
        double ratio = 0.0;
        info::passiveinf_t cause;
    };
    std::optional<info::unitinf_t> transform_target;
    std::unique_ptr<std::vector<info::unitinf_t>> spawn_records;
    std::unique_ptr<split_request_t> split_records;

    // What the condition adding marks in this resolution: the unit was
    // affected, a condition halted it, it began a hug (on the user's
    // record), and the lowest id among the bad conditions it gained with
    // their count (0 and 0 when none).
    bool affected = false;
    bool halted = false;
    bool hug_begun = false;
    std::int32_t bad_condition_id = 0;
    std::int32_t bad_condition_count = 0;
    // The move a walking action left on the user's record; the resolution
    // hands it to its caller. A later walk replaces it.
    std::unique_ptr<plan_t> plan;
};

}  // namespace vessik::battle::logic
