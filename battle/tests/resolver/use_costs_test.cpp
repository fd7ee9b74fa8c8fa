// The party's payment for a use: MP, DP and TP of the active player's
// skills, the shared TP of a companion's, what waives each cost, and the
// warnings of TP running low.
#include "battle/resolver/use_costs.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

constexpr std::int32_t kAllMp = 0x10000201;
constexpr std::int32_t kEveryCost = 0x10000202;  // MP 3, DP 5, TP 4
constexpr std::int32_t kNeedsHit = 0x10000203;   // TP 4, byte 86 bit 6
constexpr std::int32_t kFreeDp = 0x10000204;     // DP 5, byte 80 bit 5
// The sum must be the id of a record written in SetUp: cost 10 gives 0x1000021A. Records exist for
// costs 3, 4, 8 and 10, so another cost needs its own.
constexpr std::int32_t kTpBase = 0x10000210;     // + the TP cost
// The same id is used in btCondition and btPassive; the passive record gives the condition its
// kind 68.
constexpr std::int32_t kNoTpCost = 0x24000101;   // a condition with passive 68

// The pools belong to the party and are set through free functions, not on a unit, so SetUp gives
// them known values: MP 20, TP 25 and DP 8. Pay then runs one payment, and the tests compare the
// stored pools with the sub-order that reports them.
class UseCostsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        Config({{3, data_test::Int(30)}, {4, data_test::Int(30)}});
        auto& vars = data::ivalue_section();
        // Fifteen entries are the least that make index 14 valid.
        vars.assign(15, 0);
        vars[14] = 40;  // the MP maximum
        // flag_bytes[n] is byte 76 + n of the record: index 10 with 0x40 is byte 86 bit 6, and
        // index 4 with 0x20 is byte 80 bit 5.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x1000010A\nrank 10\n"  // the DP maximum 10
            "record\nid 0x10000201\nmp_cost 127\n"
            "record\nid 0x10000202\nmp_cost 3\ntp_cost 4\ndp_cost 5\n"
            "record\nid 0x10000203\ntp_cost 4\nflag_bytes[10] 0x40\n"
            "record\nid 0x10000204\ndp_cost 5\nflag_bytes[4] 0x20\n"
            "record\nid 0x10000213\ntp_cost 3\n"
            "record\nid 0x10000214\ntp_cost 4\n"
            "record\nid 0x10000218\ntp_cost 8\n"
            "record\nid 0x1000021A\ntp_cost 10\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000101\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000101\nkind 68\n");
        system_ = &FloorAt(kWideRoom, 1001, 3);
        player_ = AddPlayer(*system_, kPlayerKind, 2, 2);
        companion_ = AddCompanion(*system_, kPlayerKind, 3, 2, 1);
        battle::unit::set_player_mp(20);
        battle::unit::set_player_tp(25);
        battle::unit::set_player_dp(8.0f);
    }

    // Pays for `skill` used by `user` in a new act order hitting at
    // `hit_level`; returns the consumed-values sub-order, or null.
    const act::show_consumed_t* Pay(battle::unit::unit_t& user, std::int32_t skill,
                                    std::int32_t hit_level = 2, std::uint32_t options = 1) {
        // Replacing the act order destroys the previous one with its sub-orders. A pointer
        // returned by an earlier Pay is therefore dead after the next call, so read it first.
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_by_id(skill), 0, 0,
                                               act::user_t(user, false, false), false);
        // The level has to be set before paying, because a hit-only skill is charged by it: 2
        // counts as a hit, 1 as a miss.
        act_->hit_level = hit_level;
        logic::pay_use_costs(*act_, info::skillinf_by_id(skill), user, options);
        // No sub-order means that nothing was paid, which callers see as null. The cast below also
        // gives null for a sub-order of another type, so a non-null result proves the type too.
        if (act_->suborders.empty()) return nullptr;
        EXPECT_EQ(act_->suborders.size(), 1u);
        return dynamic_cast<const act::show_consumed_t*>(act_->suborders.back().get());
    }
    // Gives the kind of the first speech entry, or 0 when there is no speech or it is empty, so
    // that tables can write 0 for no warning.
    static std::int32_t Warning(const act::show_consumed_t& shown) {
        return shown.speech && !shown.speech->empty() ? shown.speech->front().kind : 0;
    }
    // A difficulty record with `flags` in its flag word.
    void Difficulty(std::uint32_t flags) {
        // The flag word lies at byte 192, lowest byte first, so flags 0x20 set byte 192 to 0x20.
        // The system's record is built on this member array, which has to live as long as the
        // system uses it.
        difficulty_.fill(0);
        for (int i = 0; i < 4; ++i)
            difficulty_[192 + i] = static_cast<std::uint8_t>(flags >> (8 * i));
        system_->difficulty = info::difficultyinf_t(difficulty_.data());
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::shared_ptr<battle_test::plain_unit_t> companion_;
    std::unique_ptr<act::action_t> act_;
    std::array<std::uint8_t, info::difficultyinf_t::kRecordSize> difficulty_{};
};

TEST_F(UseCostsTest, TpCrossingTenTwentyOrZeroWarns) {
    const struct {
        std::int32_t before, cost, after, warning;
    } cases[] = {{25, 10, 15, 33}, {15, 3, 12, 0}, {12, 4, 8, 33}, {8, 8, 0, 34}};
    for (const auto& c : cases) {
        // TP is set anew, so a row does not depend on the result of the one before.
        battle::unit::set_player_tp(c.before);
        const auto* shown = Pay(*player_, kTpBase + c.cost);
        ASSERT_NE(shown, nullptr) << c.before;
        EXPECT_EQ(battle::unit::player_tp_stored(), c.after) << c.before;
        EXPECT_EQ(shown->tp, c.after);
        EXPECT_EQ(shown->tp_max, 30);
        EXPECT_EQ(Warning(*shown), c.warning) << c.before << " -> " << c.after;
    }
}

TEST_F(UseCostsTest, TheActivePlayerPaysMpDpAndTpAndRecordsThem) {
    // From the starting pools the skill takes 20 - 3 = 17 MP, 8 - 5 = 3 DP and 25 - 4 = 21 TP. 21
    // is still above 20, so no warning is due.
    const auto* shown = Pay(*player_, kEveryCost);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(battle::unit::player_mp_stored(), 17);
    EXPECT_FLOAT_EQ(battle::unit::player_dp_stored(), 3.0f);
    EXPECT_EQ(battle::unit::player_tp_stored(), 21);
    EXPECT_EQ(shown->unit, player_->id());
    EXPECT_EQ(shown->mp, 17);
    EXPECT_EQ(shown->mp_max, 40);
    EXPECT_FLOAT_EQ(shown->dp, 3.0f);
    EXPECT_FLOAT_EQ(shown->dp_max, 10.0f);
    EXPECT_EQ(shown->tp, 21);
    EXPECT_EQ(Warning(*shown), 0);

    // 2 - 5 would be -3, but DP is held at 0.
    battle::unit::set_player_dp(2.0f);
    Pay(*player_, kEveryCost);
    EXPECT_FLOAT_EQ(battle::unit::player_dp_stored(), 0.0f) << "DP stops at 0";
}

TEST_F(UseCostsTest, MpCost127TakesAllMpAndAtLeastOne) {
    Pay(*player_, kAllMp);
    EXPECT_EQ(battle::unit::player_mp_stored(), 0);
    const auto* shown = Pay(*player_, kAllMp);
    ASSERT_NE(shown, nullptr) << "an empty pool still pays one";
    // A cost of 127 means the whole pool, but no less than 1. The first use takes all 20; the
    // second finds 0, pays 1 and leaves -1, so MP has no floor at 0 as DP has.
    EXPECT_EQ(battle::unit::player_mp_stored(), -1);
}

TEST_F(UseCostsTest, WaivedCostsAreNotPaid) {
    struct Case {
        const char* name;
        std::int32_t skill;
        std::int32_t hit_level;
        std::uint32_t options, difficulty;
        bool passive;
        std::int32_t mp, tp;
        float dp;
    };
    // Options 5 are bits 0 and 2 together and waive everything, while bit 2 alone, value 4, leaves
    // all three costs in place. Difficulty 0x02 spares MP and 0x20 spares TP, each without
    // touching the other pools.
    const Case cases[] = {
        {"a hit-only skill that missed", kNeedsHit, 1, 1, 0, false, 20, 25, 8.0f},
        {"a hit-only skill that hit", kNeedsHit, 2, 1, 0, false, 20, 21, 8.0f},
        {"options 0 and 2", kEveryCost, 2, 5, 0, false, 20, 25, 8.0f},
        {"option 2 alone", kEveryCost, 2, 4, 0, false, 17, 21, 3.0f},
        {"difficulty waives MP", kEveryCost, 2, 1, 0x02, false, 20, 21, 3.0f},
        {"difficulty waives TP", kEveryCost, 2, 1, 0x20, false, 17, 25, 3.0f},
        {"passive 68 spares TP", kEveryCost, 2, 1, 0, true, 17, 25, 3.0f},
        {"byte 80 bit 5 spares DP", kFreeDp, 2, 1, 0, false, 20, 25, 8.0f},
    };
    for (const auto& c : cases) {
        // Pools and difficulty are reset for each case, and the passive is removed at the end, so
        // that no waiver or payment leaks into the next row.
        battle::unit::set_player_mp(20);
        battle::unit::set_player_tp(25);
        battle::unit::set_player_dp(8.0f);
        Difficulty(c.difficulty);
        if (c.passive) player_->add_passive(info::conditioninf_by_id(kNoTpCost), 5);
        Pay(*player_, c.skill, c.hit_level, c.options);
        EXPECT_EQ(battle::unit::player_mp_stored(), c.mp) << c.name;
        EXPECT_EQ(battle::unit::player_tp_stored(), c.tp) << c.name;
        EXPECT_FLOAT_EQ(battle::unit::player_dp_stored(), c.dp) << c.name;
        if (c.passive) player_->remove_condition(kNoTpCost);
    }
}

TEST_F(UseCostsTest, ACompanionPaysOnlySharedTp) {
    battle::unit::set_player_tp(21);
    // The skill costs MP and DP as well, but a companion is charged for TP alone. 21 - 4 = 17
    // passes 20, so the warning comes as it does for the player, and the MP field stays unset.
    const auto* shown = Pay(*companion_, kEveryCost);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(battle::unit::player_mp_stored(), 20);
    EXPECT_FLOAT_EQ(battle::unit::player_dp_stored(), 8.0f);
    EXPECT_EQ(battle::unit::player_tp_stored(), 17);
    EXPECT_EQ(Warning(*shown), 33);
    EXPECT_EQ(shown->mp, act::kUnsetValue);

    // The passive goes on the player, not on the companion who uses the skill. With TP spared a
    // companion has nothing left to pay, so no sub-order is made.
    player_->add_passive(info::conditioninf_by_id(kNoTpCost), 5);
    EXPECT_EQ(Pay(*companion_, kEveryCost), nullptr) << "the player's passive spares it";
    EXPECT_EQ(battle::unit::player_tp_stored(), 17);
}

TEST_F(UseCostsTest, AnEnemyPaysNothing) {
    // The same skill that charges the player on three pools leaves them all alone here and adds no
    // sub-order.
    auto enemy = Npc(*system_, kEnemyKind, 0x100, 5, 2);
    EXPECT_EQ(Pay(*enemy, kEveryCost), nullptr);
    EXPECT_EQ(battle::unit::player_tp_stored(), 25);
    EXPECT_EQ(battle::unit::player_mp_stored(), 20);
}

}  // namespace
