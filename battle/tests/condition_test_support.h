// The condition tests' kit: effect rows of the condition actions built
// byte by byte, and one use by a unit on a target with its act order, use
// context, participants and a condition action.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/damage/condition_actions.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/records/skill_record.h"
#include "data/save/data_store.h"

namespace battle_test {

inline constexpr float kNoChance = std::numeric_limits<float>::quiet_NaN();

// An effect row of `kind` with its integer parameters (p1 to p4 unset
// unless given) and chances f0, f1 (NaN: certain), flag byte 84 as given.
struct condition_row_t {
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> bytes{};
    condition_row_t(std::int32_t kind, std::int32_t p0, float near, float far,
                    std::uint8_t byte84 = 0) {
        std::memcpy(bytes.data() + 28, &kind, 4);
        const std::int32_t params[5] = {p0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
        std::memcpy(bytes.data() + 32, params, sizeof params);
        const float reals[4] = {near, far, kNoChance, kNoChance};
        std::memcpy(bytes.data() + 52, reals, sizeof reals);
        bytes[84] = byte84;
    }
    condition_row_t& param(std::size_t k, std::int32_t value) {
        std::memcpy(bytes.data() + 32 + 4 * k, &value, 4);
        return *this;
    }
    info::skillinf_t record() const { return info::skillinf_t(bytes.data()); }
};

// One use by `user_unit` on `target_unit` (hit) with an action `Action`
// over a copy of `row`; `skill` is the used skill's id (0 none).
template <typename Action = vessik::battle::logic::condition_t>
struct condition_use_t {
    condition_use_t(vessik::battle::system_t& system,
                    const std::shared_ptr<vessik::battle::unit::unit_t>& user_unit,
                    const std::shared_ptr<vessik::battle::unit::unit_t>& target_unit,
                    const condition_row_t& row, std::int32_t skill = 0)
        : act(&system, {}, 0, 0, vessik::battle::act::user_t(*user_unit, false, false), false),
          use(skill != 0 ? info::skillinf_by_id(skill) : info::skillinf_t{}, 0, 0, {}, false),
          user(user_unit),
          target(target_unit),
          row(row),
          action(&act, &user, &identified, &use, this->row.record(), {}) {
        act.subjects.emplace_back(*target_unit);
        act.subjects.back().hit_result = 2;
    }
    vessik::battle::act::subject_t& subject() { return act.subjects.front(); }

    vessik::battle::act::action_t act;
    vessik::battle::use_context_t use;
    vessik::battle::logic::participant_t user;
    vessik::battle::logic::participant_t target;
    vessik::battle::logic::identified_items_t identified;
    condition_row_t row;  // the action's effect row points into it
    Action action;
};

// The turn logic's fixture with a battle opened on a wide room after the
// test's records are written, the dungeon record's streams put back at
// the end, and helpers for units and their conditions.
class ConditionTest : public LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        streams_ = vessik::data::dungeon_instance().get().streams;
    }
    void TearDown() override {
        if (system_ != nullptr) {
            system_->units.clear();
            vessik::battle::_BTL_Release();
        }
        vessik::data::dungeon_instance().change().streams = streams_;
        LogicTest::TearDown();
    }
    // Opens the battle once the test's records are written.
    void Open() { system_ = &FloorAt(kWideRoom, 1001, 3); }

    static void SetStream(std::size_t n, std::uint32_t state) {
        vessik::data::dungeon_instance().change().stream(n).x = state;
    }
    static std::uint32_t Stream(std::size_t n) {
        return vessik::data::dungeon_instance().get().stream(n).x;
    }
    static void Give(vessik::battle::unit::unit_t& unit, std::int32_t id) {
        unit.add_passive(info::conditioninf_by_id(id), 99);
    }
    // The turns left of condition `id` on the unit; -1 when it has none.
    static double Turns(const act_unit_double_t& unit, std::int32_t id) {
        for (const auto& [kind, entry] : unit.table)
            if (entry.id == id) return entry.remaining;
        return -1.0;
    }
    std::shared_ptr<act_unit_double_t> Unit(std::uint32_t flags, int x, int y) {
        return Npc(*system_, kEnemyKind, flags, x, y);
    }

    vessik::battle::system_t* system_ = nullptr;

private:
    std::array<vessik::data::dungeon_t::stream_t, vessik::data::kDungeonStreams> streams_{};
};

}  // namespace battle_test
