// Summoned enemies: where e_summon_t puts its units and at what level, how
// z_summon_t tops the floor up, and the evaluators of kinds 41 and 77.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "battle/actions/summon_actions.h"
#include "battle/actions/summon_random.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/tests/condition_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using row_t = battle_test::condition_row_t;
using vessik::stratum::point_t;
constexpr float kNan = battle_test::kNoChance;

constexpr std::int32_t kImp = 300;

// A room one row high: the player at its west end leaves two cells east of
// it at distance 1 and 2, and no other cell the summon's rule reaches.
const std::vector<std::string> kLane = {"############", "#1111111111#", "############"};

class SummonsTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        Texts(R"({"2": {"89": "reinforcements!"}})");
    }
    void OpenOn(const std::vector<std::string>& rows, std::int32_t level = 3) {
        system_ = &FloorAt(rows, 1001, level);
    }
    // An e_summon_t row: p0 the source, p1 the level, p2 the count, p3 the
    // evaluator's limit, p4 the distance; f0 the level factor.
    static row_t SummonRow(std::int32_t source, std::int32_t level, std::int32_t count,
                           std::int32_t limit, std::int32_t distance, float factor) {
        return row_t(41, source, factor, kNan)
            .param(1, level)
            .param(2, count)
            .param(3, limit)
            .param(4, distance);
    }
    std::vector<std::shared_ptr<battle::unit::unit_t>> Made(std::int32_t kind) const {
        std::vector<std::shared_ptr<battle::unit::unit_t>> made;
        for (const auto& [id, object] : system_->units)
            if (auto unit = std::dynamic_pointer_cast<battle::unit::enemy_unit_t>(object);
                unit && unit->current_record().id() == kind)
                made.push_back(unit);
        return made;
    }
};

// Three units and two placeable cells: the shuffled cells are followed by
// a reshuffled copy, so the third unit goes to one of the two again, or
// beside it when it is taken.
TEST_F(SummonsTest, MoreUnitsThanCellsReuseTheCellsInAReshuffledCopy) {
    OpenOn(kLane);
    Unit(0x01, 1, 1);
    const auto user = Unit(0x0100, 10, 1);
    const std::uint32_t before = Stream(logic::kSummonCellStream);
    battle_test::condition_use_t<logic::e_summon_t> use(*system_, user, user,
                                                        SummonRow(kImp, 4, 3, 0, 1, 1.0f));
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    const auto made = Made(kImp);
    ASSERT_EQ(made.size(), 3u);
    for (const auto& unit : made) {
        const point_t at{unit->area().x0, unit->area().y0};
        EXPECT_TRUE(at.y == 1 && at.x >= 2 && at.x <= 4) << at.x << "," << at.y;
        EXPECT_TRUE(battle::unit_ai_get(*unit).summoned);
        EXPECT_TRUE(battle::unit_ai_get(*unit).done) << "it entered without its round";
    }
    EXPECT_NE(Stream(logic::kSummonCellStream), before);
    EXPECT_EQ(battle::unit_ai_get(*user).summon_draw_count, 1u);
}

// The level is p1 (plus the floor's 3 when below 1) times f0, rounded half
// to even and kept within 1 to 99.
TEST_F(SummonsTest, TheLevelIsScaledRoundedHalfToEvenAndClamped) {
    const struct {
        std::int32_t level;
        float factor;
        std::int32_t expected;
    } cases[] = {
        {5, 0.5f, 2}, {7, 0.5f, 4}, {0, 1.0f, 3}, {-1, 2.0f, 4}, {200, 1.0f, 99}, {1, 0.1f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " x " << c.factor);
        OpenOn(battle_test::kWideRoom);
        Unit(0x01, 2, 2);
        const auto user = Unit(0x0100, 7, 5);
        battle_test::condition_use_t<logic::e_summon_t> use(
            *system_, user, user, SummonRow(kImp, c.level, 1, 0, 1, c.factor));
        ASSERT_TRUE(use.action.apply(use.subject(), use.target));
        const auto made = Made(kImp);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made.front()->level(), c.expected);
        system_->units.clear();
        battle::_BTL_Release();
        system_ = nullptr;
    }
}

TEST_F(SummonsTest, NothingIsSummonedForAFallenTargetOrWithoutRecord) {
    OpenOn(battle_test::kWideRoom);
    Unit(0x01, 2, 2);
    const auto user = Unit(0x0100, 7, 5);
    battle_test::condition_use_t<logic::e_summon_t> missing(*system_, user, user,
                                                            SummonRow(999, 4, 2, 0, 1, 1.0f));
    EXPECT_FALSE(missing.action.apply(missing.subject(), missing.target));
    EXPECT_EQ(battle::unit_ai_get(*user).summon_draw_count, 1u) << "counted all the same";
    const auto fallen = Unit(0x0100, 6, 5);
    fallen->raw_hp = 0.0;
    battle_test::condition_use_t<logic::e_summon_t> use(*system_, user, fallen,
                                                        SummonRow(kImp, 4, 2, 0, 1, 1.0f));
    EXPECT_FALSE(use.action.apply(use.subject(), use.target));
    EXPECT_TRUE(Made(kImp).empty());
}

TEST_F(SummonsTest, TheSummonEvaluatorCountsRankedUnitsAgainstP3) {
    OpenOn(battle_test::kWideRoom);
    const auto user = Unit(0x0100, 2, 2);
    Unit(0x0100, 3, 2);
    Unit(0x01, 5, 2);
    const struct {
        std::int32_t limit;
        std::int32_t verdict;
    } cases[] = {
        {1, logic::kVerdictNeutral}, {2, logic::kVerdictUseful}, {INT_MAX, logic::kVerdictUseful}};
    for (const auto& c : cases) {
        const row_t row = SummonRow(kImp, 4, 1, c.limit, 1, 1.0f);
        EXPECT_EQ(logic::e_summon_evaluate(*user, *user, row.record(), 0), c.verdict) << c.limit;
    }
    const row_t none = SummonRow(kImp, 4, 1, -1, 1, 1.0f);
    EXPECT_EQ(logic::e_summon_evaluate(*user, *user, none.record(), 0), logic::kVerdictNeutral);
}

// p1 ranked units wanted: the floor holds one (the user), so two come,
// nearest the party and the bosses; at the count nothing comes.
TEST_F(SummonsTest, TheFloorIsToppedUpToItsCount) {
    OpenOn(battle_test::kWideRoom);
    Unit(0x01, 2, 2);
    const auto user = Unit(0x0100, 7, 5);
    const row_t row = row_t(77, kImp, 1.0f, 1.0f).param(1, 3).param(2, 3);
    battle_test::condition_use_t<logic::z_summon_t> use(*system_, user, user, row);
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(Made(kImp).size(), 2u);
    EXPECT_EQ(logic::count_marked_units(*system_), 3);
    for (const auto& unit : Made(kImp)) {
        if (unit.get() == user.get()) continue;
        EXPECT_EQ(unit->level(), user->level());
    }
    battle_test::condition_use_t<logic::z_summon_t> again(*system_, user, user, row);
    EXPECT_FALSE(again.action.apply(again.subject(), again.target));
    EXPECT_EQ(logic::count_marked_units(*system_), 3);
}

// The chance runs from f1 at no unit to f0 at p2 units; none above p2.
TEST_F(SummonsTest, TheTopUpIsWantedByTheCountOfRankedUnits) {
    OpenOn(battle_test::kWideRoom);
    const auto user = Unit(0x0100, 7, 5);
    const struct {
        const char* name;
        std::int32_t most;
        float at_most, at_none;
        std::int32_t extra;  // ranked units besides the user
        bool wanted;
    } cases[] = {
        {"above p2", 1, 1.0f, 1.0f, 1, false},
        {"at p2 with f0 certain", 2, 1.0f, 0.0f, 1, true},
        {"at p2 with f0 zero", 2, 0.0f, 1.0f, 1, false},
        {"halfway, certain by interpolation", 2, 1.0f, 1.0f, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<battle_test::act_unit_double_t>> extra;
        for (std::int32_t k = 0; k < c.extra; ++k) extra.push_back(Unit(0x0100, 1 + k, 1));
        const row_t row = row_t(77, kImp, c.at_most, c.at_none).param(2, c.most);
        EXPECT_EQ(logic::z_summon_wanted(*user, row.record()), c.wanted);
        EXPECT_EQ(logic::z_summon_evaluate(*user, *user, row.record(), 0),
                  c.wanted ? logic::kVerdictUseful : logic::kVerdictNeutral);
        for (const auto& unit : extra) system_->units.erase(unit->id());
    }
}

}  // namespace

namespace {

// A party unit has no computer controller: its top-up keeps no count and
// draws from the summon-cell stream instead of failing.
TEST_F(SummonsTest, AUserWithoutComputerControllerDrawsFromTheSummonCellStream) {
    OpenOn(battle_test::kWideRoom);
    const auto player = AddPlayer(*system_, 10, 2, 2);
    const std::uint32_t before = Stream(logic::kSummonCellStream);
    const row_t row = row_t(77, kImp, 1.0f, 1.0f).param(1, 2).param(2, 2);
    battle_test::condition_use_t<logic::z_summon_t> use(*system_, player, player, row);
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(Made(kImp).size(), 2u);
    EXPECT_NE(Stream(logic::kSummonCellStream), before);
    EXPECT_EQ(player->controllers().ai, nullptr);
}

}  // namespace
