// The kit of the plan tests: evaluators whose verdicts a test scripts per
// row and unit, a room with its unit records and range shapes, and the
// decision record of a computer unit as its skill choice fills it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_plans.h"
#include "battle/ai/range_table.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/range_test_support.h"

namespace battle_test {

// Verdicts by (row id, unit id); a row without one answers `fallback` for
// the rows it lists and kVerdictNotApplicable otherwise. Records each
// question.
class scripted_evaluators_t final : public vessik::battle::ai_evaluators_i {
public:
    struct asked_t {
        std::int32_t row = 0;
        std::uint32_t unit = 0;
        std::int32_t direction = 0;
        std::int32_t prior = 0;
    };

    bool has_evaluator(std::int32_t type) const override { return type != kNoEvaluatorType; }
    std::int32_t evaluate(vessik::battle::unit::unit_t& /*user*/,
                          vessik::battle::unit::unit_t& target, const info::skillinf_t& row,
                          vessik::battle::logic::ai_row_state_t& state,
                          std::int32_t prior) override {
        asked.push_back({row.id(), target.id(), state.direction, prior});
        const auto found = verdicts.find({row.id(), target.id()});
        if (found != verdicts.end()) return found->second;
        const auto row_default = fallback.find(row.id());
        return row_default != fallback.end() ? row_default->second
                                             : vessik::battle::logic::kVerdictNotApplicable;
    }

    // Rows of this type have no evaluator.
    static constexpr std::int32_t kNoEvaluatorType = 40;
    std::map<std::pair<std::int32_t, std::uint32_t>, std::int32_t> verdicts;
    std::map<std::int32_t, std::int32_t> fallback;
    std::vector<asked_t> asked;
};

// A room of 9 x 7 cells; its unit records 10 (the player's), 110, 111 (kind group 11) and 120
// (group 12); range 0x22000501 the cell in front, 0x22000502 the eight
// neighbours, 0x22000503 the user's cell and its eight neighbours.
class AiPlansTest : public LogicTest {
protected:
    static constexpr std::int32_t kFront = 0x22000501;
    static constexpr std::int32_t kAround = 0x22000502;
    static constexpr std::int32_t kAroundSelf = 0x22000503;
    static constexpr std::uint32_t kPlayerSide = 0x01, kCompanionSide = 0x02, kEnemySide = 0x100,
                                   kBossSide = 0x300;

    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 110\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 111\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 120\nkind 1\nsize 1\nbase_stat[0] 20\n");
        vessik::battle::logic::set_range_table_for_testing(RangeTableOf(R"({
          "570426625": {"1": [0, [0, -1], [1, -1]]},
          "570426626": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]},
          "570426627": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 0, 0, 1, 0, -1, 1, 0, 1, 1, 1]]}
        })"));
        vessik::battle::set_ai_evaluators(&evaluators_);
    }
    void TearDown() override {
        vessik::battle::set_ai_evaluators(nullptr);
        vessik::battle::logic::release_range_table();
        LogicTest::TearDown();
    }

    vessik::battle::system_t& Room() {
        return Floor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                      "#111111111#", "#111111111#", "#111111111#", "###########"});
    }

    // The decision of `user` as its skill choice fills it: the directions
    // 0 to 7 in order, an unbounded sight of 2.
    static vessik::battle::logic::ai_decision_t Decision(
        const std::shared_ptr<vessik::battle::unit::unit_t>& user,
        const std::shared_ptr<vessik::battle::unit::unit_t>& leader = nullptr) {
        vessik::battle::logic::ai_decision_t decision;
        decision.user = user;
        decision.leader = leader;
        const std::uint32_t flags = user->flags();
        decision.boss = (flags & 0x0200u) != 0;
        decision.companion = (flags & 0x02u) != 0;
        decision.party = (flags & 0xFFu) != 0;
        decision.directions = {0, 1, 2, 3, 4, 5, 6, 7};
        decision.sight = {2, 0};
        decision.choice_engine = Engine64(0x9E3779B97F4A7C15ull);
        return decision;
    }

    scripted_evaluators_t evaluators_;
};

}  // namespace battle_test
