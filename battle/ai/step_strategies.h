// The step strategies of an enemy's AI controller: once per round each
// strategy may choose a party unit next to the enemy as its pending unit,
// with a chance drawn from a process-wide engine per strategy. The side step
// (passive kind 157) picks a unit to walk around, the back step (kind 158) a
// unit to step away from; the enemy's movement consumes the pending unit.
//
// A strategy holds no unit: the unit and the leader come with every call,
// and the pending unit is a weak reference. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/random_engine.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

class bs_step_t {
public:
    // What a strategy knows about its unit, rebuilt from the unit's passive
    // effects by refresh.
    class data_t {
    public:
        data_t(const data_t&) = delete;
        data_t& operator=(const data_t&) = delete;
        virtual ~data_t() = default;

        // Whether the strategy may choose at all this round.
        virtual bool condition(unit::unit_t& unit, unit::unit_t* leader) = 0;
        // About one candidate: 1 yes, 0 stop the search (no target), -1 no.
        virtual std::int32_t test(unit::unit_t& unit, unit::unit_t& other) = 0;

        // The once-per-round observation: the first call of a round (by the
        // npc-turn counter) drops the pending unit and, when `condition`
        // allows and the chance of `probability` passes on the engine of
        // (-1, `parameter`), takes the target as the fresh pending unit. A
        // passed chance without a target puts the engine back as it was.
        void observe(std::int32_t parameter, unit::unit_t& unit, unit::unit_t* leader);
        // The leader when `test` answers 1 for it; none when it answers 0;
        // otherwise the party member with the smallest order value that
        // answered 1 before any answer 0.
        std::shared_ptr<unit::unit_t> find_target(unit::unit_t& unit, unit::unit_t* leader);

        // The npc-turn counter value of the last observation.
        std::uint32_t round_stamp = 0xFFFFFFFFu;
        std::weak_ptr<unit::unit_t> pending;
        // The largest rate (first real) of the unit's effects of the kind;
        // 0.0 without any.
        double probability = 0.0;
        // Set when the pending unit was chosen; cleared by the first age.
        bool fresh = false;

    protected:
        data_t(const unit::unit_t& unit, std::int32_t kind);
    };

    bs_step_t(const bs_step_t&) = delete;
    bs_step_t& operator=(const bs_step_t&) = delete;
    virtual ~bs_step_t();

    // Clears the dirty mark; when the unit has a passive of the strategy's
    // kind, new data replaces the old, otherwise the old data stays.
    void refresh(unit::unit_t& unit);
    // A fresh pending unit becomes old; an old one is dropped.
    void age();

    bool dirty() const { return dirty_; }
    data_t* data() { return data_.get(); }
    const data_t* data() const { return data_.get(); }
    std::int32_t parameter() const { return parameter_; }
    std::int32_t kind() const { return kind_; }

protected:
    bs_step_t(std::int32_t parameter, std::int32_t kind) : parameter_(parameter), kind_(kind) {}
    virtual std::unique_ptr<data_t> make_data(const unit::unit_t& unit,
                                              std::int32_t kind) const = 0;

private:
    bool dirty_ = true;
    std::unique_ptr<data_t> data_;
    std::int32_t parameter_;
    std::int32_t kind_;
};

// Walks around a party unit in the same room.
class side_step_t final : public bs_step_t {
public:
    static constexpr std::int32_t kParameter = 1;
    static constexpr std::int32_t kKind = 157;

    side_step_t() : bs_step_t(kParameter, kKind) {}

    class data_t final : public bs_step_t::data_t {
    public:
        data_t(const unit::unit_t& unit, std::int32_t kind) : bs_step_t::data_t(unit, kind) {}
        // Unit and leader stand in one room (the room of the area's
        // top-left cell; a corridor is no room).
        bool condition(unit::unit_t& unit, unit::unit_t* leader) override;
        // 1 for a touching unit, else -1.
        std::int32_t test(unit::unit_t& unit, unit::unit_t& other) override;
    };

protected:
    std::unique_ptr<bs_step_t::data_t> make_data(const unit::unit_t& unit,
                                                 std::int32_t kind) const override;
};

// Steps away from a touching party unit.
class back_step_t final : public bs_step_t {
public:
    static constexpr std::int32_t kParameter = 0;
    static constexpr std::int32_t kKind = 158;
    // A unit holding this condition never steps back.
    static constexpr std::int32_t kStayCondition = 0x24000004;

    back_step_t() : bs_step_t(kParameter, kKind) {}

    class data_t final : public bs_step_t::data_t {
    public:
        // Gathers the excluded conditions from the unit's kind-158 effects.
        data_t(const unit::unit_t& unit, std::int32_t kind);
        // Arms the first-party check; false under the stay condition.
        bool condition(unit::unit_t& unit, unit::unit_t* leader) override;
        // -1 for a unit not touching or holding an excluded condition, or
        // when the cell away from it cannot take the unit; 0 (once per
        // observation) when the first able party unit of the unit map
        // touches the unit; else 1.
        std::int32_t test(unit::unit_t& unit, unit::unit_t& other) override;

        bool first_check = false;
        // The non-zero first parameters of the effects, sorted, unique.
        std::vector<std::int32_t> excluded_conditions;
    };

protected:
    std::unique_ptr<bs_step_t::data_t> make_data(const unit::unit_t& unit,
                                                 std::int32_t kind) const override;
};

// The party walk of find_target over the battle's companions in key order:
// each live one whose order number is below `best` is tested; 0 ends the
// walk, 1 makes it the candidate and lowers `best` to its number. The last
// candidate, or none.
std::shared_ptr<unit::unit_t> find_party_target(system_t& system, unit::unit_t& unit,
                                                bs_step_t::data_t& data, std::uint32_t best);

// The first state of the engine of (-1, `parameter`): high word NOT(v10 ^
// v8 ^ parameter), low word NOT(v11 ^ v9 ^ parameter) over the integer
// variables; the engine's default state when both words are 0.
std::uint64_t strategy_engine_seed(std::int32_t parameter);
// The engine of the strategies drawing with `parameter`, kept in the game
// data's keyed engines and made there on first use.
Xorshift::xorshift_t<64>& strategy_engine(std::int32_t parameter);

}  // namespace vessik::battle::logic
