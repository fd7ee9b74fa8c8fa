// The player's unit over the party records: HP under the no-death rule, the
// party's MP and TP, experience, sight and the equipment bonus cache.
#include "battle/units/player_unit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "battle/system/lifecycle.h"
#include "battle/tests/battle_test_support.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;

constexpr std::int32_t kPlayer = 100;
constexpr std::int32_t kAxe = 0x21000002;
constexpr std::int32_t kBlindPassive = 0x24000060;

// The player's values live in shared party records rather than in the unit, so tests change those
// records directly and then look at what a unit makes of them. A second unit made by player()
// reads the same records.
class PlayerUnitTest : public battle_test::UnitTablesTest {
protected:
    void SetUp() override {
        UnitTablesTest::SetUp();
        WriteRecords(
            "table btUnit\nrecord\nid 100\nfigure_id 0x55\nbase_stat[0] 100\nbase_stat[1] 20\n"
            "record\nid 0x21000002\nkind 7\nfigure_id 0x1234\n");
        WriteRecords(
            "table btLevel\nrecord\nexp 0\nrecord\nexp 0\nrecord\nexp 100\n"
            "record\nexp 300\n");
        // The axe's set bonus: half the stat plus 5, whatever else is worn.
        WriteRecords(
            "table btPassive\nrecord\nid 0x21000002\nkind 88\namount[0] 5\n"
            "amount[1] 0.5\nrecord\nid 0x24000060\nkind 29\n"
            "record\nid 0x24000012\nkind 50\nrecord\nid 0x24000035\nkind 51\n"
            // a range by equipment while the axe is worn
            "record\nid 0x24000070\nkind 58\nparam[0] 0x21000002\nparam[3] 0x22000077\n");
    }
    // Without a system the unit stands outside a battle, which is enough for the tests that need
    // no difficulty rules.
    static std::shared_ptr<unit::player_unit_t> player(battle::system_t* system = nullptr) {
        unit::unit_args_t args;
        args.system = system;
        args.id = 0x20000001;
        args.record = info::find_unitinf(kPlayer);
        return std::make_shared<unit::player_unit_t>(args);
    }
};

TEST_F(PlayerUnitTest, NoDeathRuleStoresOneBelowOne) {
    ASSERT_TRUE(battle::_BTL_Initialize(false, true));
    battle::system_t* system = battle::current_system();
    ASSERT_NE(system, nullptr);
    std::array<std::uint8_t, info::difficultyinf_t::kRecordSize> record{};
    // Built once, before the loop. The flag words copied into the array later still take effect,
    // so the difficulty reads the array's bytes in place and the array has to outlive its use.
    system->difficulty = info::difficultyinf_t(record.data());
    auto p = player(system);
    // With flag 0x04 set, 0.5 and -10 are both stored as 1 while 7 passes unchanged. Without it
    // even -10 is stored as given.
    for (const auto& [flags, hp, stored] :
         {std::tuple{0x04u, 0.5, 1.0}, std::tuple{0x04u, -10.0, 1.0}, std::tuple{0x04u, 7.0, 7.0},
          std::tuple{0x00u, 0.5, 0.5}, std::tuple{0x00u, -10.0, -10.0}}) {
        std::memcpy(record.data() + 192, &flags, sizeof flags);
        EXPECT_FALSE(p->set_hp(hp, false, 0.0));
        EXPECT_DOUBLE_EQ(p->hp(), stored) << flags << " " << hp;
        EXPECT_DOUBLE_EQ(data::status_instance().get().hp, stored);
        EXPECT_FALSE(unit::set_player_hp(hp));
        EXPECT_DOUBLE_EQ(p->hp(), stored) << "accessor " << flags << " " << hp;
    }
}

TEST_F(PlayerUnitTest, PartyValuesWithinTheirMaxima) {
    auto& vars = data::ivalue_section();
    vars.assign(15, 0);
    vars[14] = 30;
    // The stored number is kept as written and limited only when read: 50 stays stored but reads
    // as 30, and -5 reads as 0.
    for (const auto& [stored, shown] : {std::pair{50, 30}, std::pair{-5, 0}, std::pair{12, 12}}) {
        unit::set_player_mp(stored);
        EXPECT_EQ(unit::player_mp_stored(), stored);
        EXPECT_EQ(unit::player_mp(), shown) << stored;
    }
    EXPECT_EQ(unit::player_mp_max(), 30) << "15 variables hold variable 14";
    // Fourteen variables end at index 13, so there is no variable 14 to read and the maximum falls
    // back to 0.
    vars.assign(14, 9);
    EXPECT_EQ(unit::player_mp_max(), 0) << "14 variables hold no maximum";
    EXPECT_EQ(unit::player_tp_max(), 1) << "configuration 3 and 4 absent";
    unit::set_player_tp(5);
    EXPECT_EQ(unit::player_tp(), 1);
    EXPECT_EQ(unit::clamp_to_player_tp(3), 3);
    // The limit here is the stored TP of 5, not the value of 1 that player_tp() shows.
    EXPECT_EQ(unit::clamp_to_player_tp(9), 5);
}

TEST_F(PlayerUnitTest, ExperienceMovesTheLevelWithinTheTable) {
    auto p = player();
    EXPECT_EQ(p->gain_exp(0), (data::level_t::change_t{0, 0, 0}));
    EXPECT_EQ(data::pc_section(), (data::pc_record_t{1, 1, 0}));
    // The table's rows count from 0, so 150 passes the 100 of row 2 but not the 300 of row 3,
    // which makes level 2.
    EXPECT_EQ(p->gain_exp(150), (data::level_t::change_t{2, 1, 2})) << "a new best level";
    EXPECT_EQ(p->level(), 2);
    EXPECT_EQ(p->skill_level(), 2);
    // The largest possible loss stops at experience 0 and level 1 instead of going below the
    // table.
    EXPECT_EQ(p->gain_exp(std::numeric_limits<std::int32_t>::min()).change, -1);
    EXPECT_EQ(data::pc_section().experience, 0);
    EXPECT_EQ(p->level(), 1);
    EXPECT_EQ(p->skill_level(), 2) << "the best level stays";
}

TEST_F(PlayerUnitTest, BlindPassiveGivesNoSightWhateverTheCache) {
    auto p = player();
    EXPECT_EQ(p->sight_radius(), (unit::sight_t{2, false})) << "the computed start";
    // In this record item_count holds the cached sight radius, so writing 5 makes the next call
    // return 5 without computing anything.
    data::status_instance().get().item_count = 5;
    EXPECT_EQ(p->sight_radius(), (unit::sight_t{5, false})) << "the cache answers";
    data::status_instance().get().conditions.entries.push_back({kBlindPassive, 0});
    p->invalidate_caches();
    // Filled again after the caches were dropped, so that a usable cached value is present and the
    // blind passive has to win over it.
    data::status_instance().get().item_count = 5;
    auto blind = player();
    EXPECT_EQ(blind->sight_radius(), (unit::sight_t{0, true}));
}

TEST_F(PlayerUnitTest, EquipmentBonusIsRecomputedAfterAnItemChange) {
    auto p = player();
    const unit::unit_stats_t base{100.0, 20.0, 0.0, 0.0};
    // This first call also fills the cache, with an empty bonus.
    EXPECT_EQ(p->equipment_bonus(base), (unit::unit_stats_t{}));
    data::item_t axe = data::item_t::make(info::find_unitinf(kAxe).bytes(), 2);
    axe.count_or_owner = kPlayer;
    // Added to the list directly, which does not tell the cache; the bonus stays at zero until
    // invalidate_items() is called.
    data::sections().items.get().items.push_back(axe);
    EXPECT_EQ(p->equipment_bonus(base), (unit::unit_stats_t{})) << "kept while nothing changed";
    data::invalidate_items();
    // Half of the base 20 plus 5 gives 15, in the second stat only.
    EXPECT_EQ(p->equipment_bonus(base), (unit::unit_stats_t{0.0, 15.0, 0.0, 0.0}));
    // The cached bonus belongs to one exact base. A difference of 1e-9 is enough to have it
    // computed anew.
    const unit::unit_stats_t other{100.0, 20.0 + 1e-9, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(p->equipment_bonus(other)[1], 0.5 * (20.0 + 1e-9) + 5.0);
    EXPECT_DOUBLE_EQ(p->computed_stats()[1], 20.0 + 15.0);
}

// The kind 50 passive sets bit 0x0004 and the kind 51 passive sets the form flag. Neither touches
// the other's result, and both hold when the two come together.
TEST_F(PlayerUnitTest, TheFormPassivesSetFlagBit2AndTheFormFlag) {
    struct case_t {
        std::vector<std::int32_t> passives;
        bool bit2;
        bool form_flag;
    };
    for (const case_t& c :
         {case_t{{}, false, false}, case_t{{0x24000012}, true, false},
          case_t{{0x24000035}, false, true}, case_t{{0x24000012, 0x24000035}, true, true}}) {
        SCOPED_TRACE(c.passives.size());
        auto& conditions = data::status_instance().change().conditions.entries;
        conditions.clear();
        for (const std::int32_t id : c.passives) conditions.push_back({id, 0});
        // Made after the list is filled, so its flags come from the passives of this case.
        const auto p = player();
        EXPECT_EQ((p->flags() & 0x0004u) != 0, c.bit2);
        EXPECT_EQ(p->form_flag(), c.form_flag);
    }
}

TEST_F(PlayerUnitTest, ChangingFlagADropsTheItemViews) {
    const auto p = player();
    const std::int32_t counter = data::item_change_counter();
    // Asking for the form the unit already has returns false and leaves the item counter alone.
    // Only the next call, which changes the flag, moves the counter.
    EXPECT_FALSE(p->set_form(p->current_record(), false, false, 0));
    EXPECT_EQ(data::item_change_counter(), counter) << "nothing moved, nothing dropped";
    EXPECT_TRUE(p->set_form(p->current_record(), true, false, 0));
    EXPECT_NE(p->flags() & 0x0004u, 0u);
    EXPECT_NE(data::item_change_counter(), counter);
}

TEST_F(PlayerUnitTest, MaximaTakeTheDungeonHpBonusAndTheLargestDeviltryRank) {
    WriteRecords(
        "table btSkill\nrecord\nid 0x10000001\nrank 10\nrecord\nid 0x10000002\nrank 20\n"
        "record\nid 0x10000003\nrank 30\n");
    // The needs lie on both sides of the limit: 99 still counts and 100 does not. The largest rank
    // among those that count is thus 20, not 30.
    WriteRecords(
        "table btDeviltry\nrecord\nid 0x10000001\nneed 5\ntarget 0x10000001\n"
        "record\nid 0x10000002\nneed 99\ntarget 0x10000002\n"
        "record\nid 0x10000003\nneed 100\ntarget 0x10000003\n");
    auto& vars = data::ivalue_section();
    vars.assign(15, 0);
    vars[14] = 30;
    const auto p = player();
    const double plain = p->max_hp();
    data::dungeon_instance().change().real = 25.0;
    EXPECT_DOUBLE_EQ(p->max_hp(), plain + 25.0);
    // The HP maximum includes the dungeon's 25, MP comes from variable 14, TP is 1 without
    // configuration, and the last value is the rank of 20.
    const unit::player_maxima_t maxima = unit::player_maxima(*p);
    EXPECT_EQ(maxima, (unit::player_maxima_t{plain + 25.0, 30, 1, 20.0f})) << "need 100 is out";

    unit::set_player_mp(50);
    unit::set_player_tp(-4);
    unit::set_player_dp(12.5f);
    // An HP of 0.5 shows as 0, 40 stays, and 1e9 stops at the maximum. MP 50 comes down to 30 and
    // TP -4 goes up to 0, while 12.5 lies within 20 and is kept.
    for (const auto& [hp, shown] :
         {std::pair{0.5, 0.0}, std::pair{40.0, 40.0}, std::pair{1e9, plain + 25.0}}) {
        p->set_hp(hp, false, 0.0);
        EXPECT_EQ(unit::player_values_within(*p, maxima),
                  (unit::player_maxima_t{shown, 30, 0, 12.5f}))
            << hp;
    }
    // The bonus sits in the shared dungeon record and would otherwise raise the maximum HP in
    // later tests.
    data::dungeon_instance().change().real = 0.0;
}

TEST_F(PlayerUnitTest, WornEquipmentGivesTheRangeAndTheShownFigure) {
    data::status_instance().change().conditions.entries.push_back({0x24000070, 0});
    const auto p = player();
    // Starts at 1 so that the 0 expected below proves the call wrote to it.
    std::uint32_t second = 1;
    unit::attack_profile_t profile = p->attack_profile_ex(second);
    EXPECT_EQ(profile.range_id, 0x220000F1u) << "nothing worn: the unit rule";
    EXPECT_EQ(second, 0u);
    EXPECT_FALSE(p->special_attack_flag());
    EXPECT_EQ(p->display_figure_id(), 0x55u);

    data::item_t axe = data::item_t::make(info::find_unitinf(kAxe).bytes(), 2);
    axe.count_or_owner = kPlayer;
    data::sections().items.get().items.push_back(axe);
    // The shown figure follows the item list at once, whereas the attack profile is cached and
    // keeps its old range until the items are invalidated.
    EXPECT_EQ(p->display_figure_id(), 0x1234u);
    EXPECT_EQ(p->attack_profile().range_id, 0x220000F1u) << "kept until the items change";
    data::invalidate_items();
    profile = p->attack_profile_ex(second);
    // With the axe worn, the passive's param[0] matches it and param[3] supplies the range.
    EXPECT_EQ(profile.range_id, 0x22000077u);
    EXPECT_EQ(second, 0x220000F0u);
    EXPECT_EQ(profile.flag, 0);
    EXPECT_EQ(profile.last_flag, 0);
    EXPECT_TRUE(p->special_attack_flag());
}

}  // namespace
