// A unit's HP, stats, basic attack and its passive effects and conditions,
// over master tables written by the record tool.
#include <gtest/gtest.h>

#include "battle/system/battle_services.h"
#include "battle/system/lifecycle.h"
#include "battle/tests/battle_test_support.h"
#include "battle/tests/unit_double.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;

// The four ids index btPassive records and, for all but the floor's own, btCondition records as
// well. Several btPassive records may share one id, so one condition can bring several kinds.
constexpr std::int32_t kCountdown = 0x24000015;
constexpr std::int32_t kFloorCondition = 0x2400002F;
constexpr std::int32_t kMarked = 0x24000050;
constexpr std::int32_t kLasting = 0x24000051;

// A unit kind with its own tables, level and raw HP.
class test_unit_t final : public battle_test::unit_double_t<unit::unit_t> {
public:
    // The record is looked up while the base is being built, so the tables must be written before
    // a unit is made, which SetUp sees to. The tests that read floor state pass a system here.
    explicit test_unit_t(std::int32_t record_id, std::uint32_t flags = 0,
                         battle::system_t* system = nullptr)
        : unit_double_t(args_for(record_id, flags, system)) {}
    const data::unordered_multimap_ex* static_passives() const override { return &statics; }
    // Both accessors answer from the same switch, so a unit never has a readable table without a
    // writable one. With the switch off they answer null, while whatever was put into the table
    // stays there.
    const data::timed_passives_t* conditions() const override {
        return with_conditions ? &table : nullptr;
    }
    data::timed_passives_t* conditions_mutable() override {
        return with_conditions ? &table : nullptr;
    }

    bool with_conditions = true;
    data::unordered_multimap_ex statics;
    data::timed_passives_t table;

private:
    // Static, because it runs before the base class exists. Every unit made here gets the same
    // object id, so two of them cannot stand in one id-keyed map.
    static unit::unit_args_t args_for(std::int32_t id, std::uint32_t flags, battle::system_t* s) {
        unit::unit_args_t args;
        args.system = s;
        args.id = 0x20000001;
        args.record = info::find_unitinf(id);
        args.flags = flags;
        return args;
    }
};

class UnitStatsTest : public battle_test::UnitTablesTest {
protected:
    void SetUp() override {
        UnitTablesTest::SetUp();
        // Record 100 alone names a growth record, so the HP of the others does not depend on the
        // level a test gives them.
        WriteRecords(
            "table btUnit\n"
            // 100: HP 100 growing by 10 % of level 1 and 1 per level.
            "record\nid 100\ngrow_id 5\nbase_stat[0] 100\nbase_stat[1] 20\n"
            // 101: tiny HP; 102: ignores the floor's appended conditions.
            "record\nid 101\nbase_stat[0] 0.25\n"
            "record\nid 102\nbase_stat[0] 200\nflags70 2\n"
            // 103: a master record whose first learnt skill is 0.
            "record\nid 103\nbase_stat[0] 200\n"
            // 104: learns skill 7001 from level 1 to 5, 7002 from 5 to 10.
            "record\nid 104\nbase_stat[0] 200\n");
        // This is the growth record named by record 100's grow_id. The step to level n adds 100 x
        // 0.1 + n to HP, giving 112 at level 2, 125 at level 3 and 139 at level 4.
        WriteRecords("table btGrow\nrecord\nid 5\nfactor[0] 0.1\naddition[0] 1\n");
        // Master records share their ids with the btUnit records. Record 103 fills slot 1 and
        // leaves slot 0 at 0, which is enough for it to end up without a basic attack although
        // 7001 spans its level.
        WriteRecords(
            "table btMaster\n"
            "record\nid 103\nlearn_skill[1] 7001\nlearn_from[1] 0\nlearn_to[1] 99\n"
            "record\nid 104\nlearn_skill[0] 7001\nlearn_from[0] 1\nlearn_to[0] 5\n"
            "learn_skill[1] 7002\nlearn_from[1] 5\nlearn_to[1] 10\n");
        // Skill 7002 gets no record on purpose: a unit that has learnt it shows the id together
        // with the default range.
        WriteRecords(
            "table btSkill\nrecord\nid 7001\narea_range_id 0x22000033\ntarget_range_id 0x22000044\n"
            "flag_bytes[8] 0x40\n");
        // Flag 0x20 on the second record is what the copy test turns on; the third record has no
        // flags and serves as its opposite.
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000015\nrecord\nid 0x24000050\nflags 0x20\nrecord\nid 0x24000051\n");
        // Kind 50 appears once in each of three sources, with param 1, 2 or 3 naming the source. A
        // visitor that collects param(0) therefore records the order in which the sources were
        // searched.
        WriteRecords(
            "table btPassive\n"
            // static passives: stat bonus +10 and half the base of stat 0;
            // search-order marker 1.
            "record\nid 0x2C000100\nkind 1\nparam[0] 0\namount[0] 10\namount[1] 0.5\n"
            "record\nid 0x2C000100\nkind 50\nparam[0] 1\n"
            "record\nid 0x24000015\nkind 40\n"
            // marks 7 and 0 of a static passive
            "record\nid 0x2C000101\nkind 32\nparam[0] 7\nparam[1] 0\n"
            // marks 7 and 3; factors 0.5, 2.0; marker 2.
            "record\nid 0x24000050\nkind 32\nparam[0] 7\nparam[1] 3\n"
            "record\nid 0x24000050\nkind 119\namount[0] 0.5\namount[1] 2.0\n"
            "record\nid 0x24000050\nkind 50\nparam[0] 2\n"
            "record\nid 0x24000051\nkind 60\n"
            // the floor's appended condition: marker 3.
            "record\nid 0x2400002F\nkind 50\nparam[0] 3\n");
    }
    static info::conditioninf_t condition(std::int32_t id) { return info::conditioninf_by_id(id); }
};

// HP below 1 reads as 0 and HP above the maximum reads as the maximum. Danger includes its border
// at a fifth of the maximum: 20 of 100 is in danger and 21 is not.
TEST_F(UnitStatsTest, HpAndDangerFollowTheRawHpAndTheMaximum) {
    struct case_t {
        std::int32_t record;
        double hp;
        double current;
        bool danger;
        double max;
    };
    // Record 100 at level 1 has HP maximum 100; 101's 0.25 reads as 1.0.
    for (const case_t& c :
         {case_t{100, 0.5, 0.0, true, 100.0}, case_t{100, 20.0, 20.0, true, 100.0},
          case_t{100, 21.0, 21.0, false, 100.0}, case_t{100, 150.0, 100.0, false, 100.0},
          case_t{101, 1.0, 1.0, false, 1.0}}) {
        test_unit_t u(c.record);
        // The raw value is written straight into the field, so any limit seen below is applied on
        // reading and not on storing.
        u.raw_hp = c.hp;
        EXPECT_DOUBLE_EQ(u.max_hp(), c.max) << c.record << " " << c.hp;
        EXPECT_DOUBLE_EQ(u.current_hp(), c.current) << c.hp;
        EXPECT_EQ(u.is_in_danger(), c.danger) << c.hp;
    }
    // A maximum of 200 shows that the border is a share and not a fixed amount: 40 is still in
    // danger here, though it would not be with a maximum of 100.
    test_unit_t big(102);
    for (const auto& [hp, danger] :
         {std::pair{30.0, true}, std::pair{40.0, true}, std::pair{41.0, false}}) {
        big.raw_hp = hp;
        EXPECT_EQ(big.is_in_danger(), danger) << hp << " of 200";
    }
}

TEST_F(UnitStatsTest, BaseStatsGrowByLevelWithTheFlagOptions) {
    // grow(3) = 100 + (100 x 0.1 + 1 x 2) + (100 x 0.1 + 1 x 3) = 125; the
    // options a and b raise HP by 1.0 x 3 / 100 (configuration defaults).
    struct case_t {
        std::uint32_t flags;
        double hp;
    };
    // An option adds 3 % of the grown value at level 3: 125 x 1.03 = 128.75. Bits 0x0004, 0x0008
    // and 0x0400 each bring it on their own, while 0x0800 leaves the 125 as it is.
    for (const case_t& c : {case_t{0x0000, 125.0}, case_t{0x0004, 128.75}, case_t{0x0008, 128.75},
                            case_t{0x0400, 128.75}, case_t{0x0800, 125.0}}) {
        test_unit_t u(100, c.flags);
        u.unit_level = 3;
        EXPECT_DOUBLE_EQ(u.refresh_base_stats()[0], c.hp) << std::hex << c.flags;
        // The growth record sets index 0 alone, so stat 1 keeps its base of 20 whatever the level
        // or the flags.
        EXPECT_DOUBLE_EQ(u.refresh_base_stats()[1], 20.0);
    }
}

// The share in amount[1] is taken from the base in force and not from the level 1 value: at level
// 2 it is 0.5 x 112 = 56, and the total becomes 178.
TEST_F(UnitStatsTest, StatBonusesAddToTheBaseAndTheCacheFollowsTheLevel) {
    test_unit_t u(100);
    u.statics.add_passive_records(0x2C000100, 1);
    // 100 + 0.5 x 100 + 10
    EXPECT_DOUBLE_EQ(u.computed_stats()[0], 160.0);
    u.unit_level = 2;  // grow(2) = 112
    EXPECT_DOUBLE_EQ(u.refresh_base_stats()[0], 112.0);
    EXPECT_DOUBLE_EQ(u.computed_stats()[0], 112.0 + 56.0 + 10.0);
}

TEST_F(UnitStatsTest, AFormChangeSwapsTheRecordInForceButNotTheBaseStats) {
    test_unit_t u(100);
    u.unit_level = 4;
    // Reading the attack before the form change gives any remembered result the chance to go
    // stale. Record 100 has no master record, hence skill 0 here and 7001 after the change.
    EXPECT_EQ(u.basic_attack().skill_id, 0u);
    const unit::unit_stats_t base = u.refresh_base_stats();
    const info::unitinf_t other = info::find_unitinf(104);
    // The return value tells whether something changed; passing the record already in force with
    // the same flag counts as no change.
    EXPECT_FALSE(u.set_form(u.current_record(), false, false, 0)) << "nothing moved";
    EXPECT_TRUE(u.set_form(other, false, false, 0));
    EXPECT_EQ(u.current_record(), other);
    EXPECT_EQ(u.base_record().id(), 100);
    EXPECT_EQ(u.refresh_base_stats(), base) << "104 would give 200";
    // Guards the check above: at level 4 the base is 139, so equal stats before and after cannot
    // come from both records giving 200.
    EXPECT_NE(base[0], 200.0);
    EXPECT_EQ(u.basic_attack().skill_id, 7001u) << "the attack follows the record in force";
    // The record is the same as in the call before, and the third argument differs. That is enough
    // for the call to report a change.
    EXPECT_TRUE(u.set_form(other, false, true, 0)) << "the form flag alone";
    EXPECT_TRUE(u.form_flag());
}

TEST_F(UnitStatsTest, TheBasicAttackComesFromTheMasterRecordByLevel) {
    struct case_t {
        std::int32_t record;
        std::int32_t level;
        std::uint32_t skill;
        std::uint32_t range;
    };
    // The end of a learning span is exclusive. At level 5 the span 1 to 5 is over and 5 to 10 has
    // begun, so 7002 is chosen; at level 10 nothing is left and the skill is 0 with the default
    // range.
    for (const case_t& c : {case_t{103, 1, 0, 0x22000001}, case_t{104, 4, 7001, 0x22000033},
                            case_t{104, 5, 7002, 0x22000001}, case_t{104, 10, 0, 0x22000001}}) {
        test_unit_t u(c.record);
        u.unit_level = c.level;
        const unit::basic_attack_t& attack = u.basic_attack();
        EXPECT_EQ(attack.skill_id, c.skill) << c.record << " level " << c.level;
        EXPECT_EQ(attack.range_id, c.range) << c.record << " level " << c.level;
    }
    test_unit_t none(103);
    // Starts at a value the call would not give, so the 0 expected below proves that the call
    // writes its out parameter even without a skill.
    std::uint32_t second = 99;
    const unit::attack_profile_t profile = none.attack_profile_ex(second);
    EXPECT_EQ(profile.range_id, 0x220000F1u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(profile.flag, 1);

    // The unit stays at its starting level, which lies in 7001's span. The returned range is the
    // skill's area range, and the out parameter receives its target range.
    test_unit_t armed(104);
    const unit::attack_profile_t skilled = armed.attack_profile_ex(second);
    EXPECT_EQ(skilled.range_id, 0x22000033u);
    EXPECT_EQ(second, 0x22000044u);
    EXPECT_EQ(skilled.flag, 1) << "bit 6 of the skill's byte 84";
}

TEST_F(UnitStatsTest, TakeWholeUnitsSplitsTheGeneralAccumulator) {
    struct case_t {
        std::int32_t general;
        std::int32_t taken;
        std::int32_t left;
    };
    // 10000 points make one whole unit, and the division cuts toward zero. So -25000 gives -2 and
    // leaves -5000, and the rest keeps the sign of the accumulator instead of being made positive.
    for (const case_t& c : {case_t{25000, 2, 5000}, case_t{-25000, -2, -5000},
                            case_t{9999, 0, 9999}, case_t{-10000, -1, 0}, case_t{0, 0, 0}}) {
        test_unit_t u(100);
        u.set_general(c.general);
        EXPECT_EQ(u.take_whole_units(), c.taken) << c.general;
        EXPECT_EQ(u.general(), c.left) << c.general;
    }
}

TEST_F(UnitStatsTest, HpScaledChance) {
    // With a step count of 1 there is nothing to spread between 0.2 and 0.6, so the upper value is
    // taken. The fourth field scales the result at full HP: 0.6 x 0.5 = 0.3.
    const unit::hp_chance_record_t one{1, 0.2f, 0.6f, 0.5f, 1.0f};
    EXPECT_NEAR(unit::hp_scaled_chance(one, 0, 1, 10, 100), 0.6, 1e-6) << "n = 1 uses high";
    EXPECT_NEAR(unit::hp_scaled_chance(one, 0, 1, 100, 100), 0.3, 1e-6) << "full HP halves it";
    // With three steps the chance climbs evenly from low to high: step 1 gives 0.2, and step 2
    // gives 0.2 + 0.4 x 1/2 = 0.4. Both factors are 1.0, which keeps HP out of the result.
    const unit::hp_chance_record_t three{3, 0.2f, 0.6f, 1.0f, 1.0f};
    EXPECT_NEAR(unit::hp_scaled_chance(three, 0, 1, 10, 100), 0.2, 1e-6);
    EXPECT_NEAR(unit::hp_scaled_chance(three, 0, 2, 10, 100), 0.4, 1e-6);
    // Indexing alone creates the entry that makes 77 an owned companion. Step 1 then gives 0.6,
    // where the same call with id 0 gave 0.2.
    data::dvalet_section()[77];
    EXPECT_NEAR(unit::hp_scaled_chance(three, 77, 1, 10, 100), 0.6, 1e-6)
        << "a companion uses high";
}

TEST_F(UnitStatsTest, SearchesGoStaticThenConditionsThenAppendedStoppingAtTheFirstTrue) {
    ASSERT_TRUE(battle::_BTL_Initialize(false, true));
    battle::system_t* system = battle::current_system();
    // The presence of this record on the floor is what makes the appended condition apply. It is
    // set before the unit is made and first searched, since a unit holds on to the appended set it
    // has obtained.
    system->floor_state.anacoustic = std::make_shared<vessik::battle::indicator_record_t>();
    test_unit_t u(100, 0, system);
    u.statics.add_passive_records(0x2C000100, 1);
    ASSERT_TRUE(u.add_passive(condition(kMarked), 3).exists);
    std::vector<std::int32_t> order;
    // A visitor that returns false lets the search go on, and the search itself answers false when
    // no visitor call returned true.
    EXPECT_FALSE(u.visit_passives(50, [&](const info::passiveinf_t& r) {
        order.push_back(r.param(0));
        return false;
    }));
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 2, 3}));
    order.clear();
    // Returning true at marker 2 ends the search there, so the appended marker 3 is not visited
    // and the answer is true.
    EXPECT_TRUE(u.visit_passives(50, [&](const info::passiveinf_t& r) {
        order.push_back(r.param(0));
        return r.param(0) == 2;
    }));
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 2}));

    // The marked condition is still in the table, but the accessor now answers null, so the search
    // has to skip that source and carry on to the appended one.
    u.with_conditions = false;  // without a condition table: S, then A
    order.clear();
    u.visit_passives(50, [&](const info::passiveinf_t& r) {
        order.push_back(r.param(0));
        return false;
    });
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(u.has_passive(50));
    EXPECT_FALSE(u.has_passive(51));
}

TEST_F(UnitStatsTest, AppendedConditionsAreSharedUntilResetAndIgnoredByMarkedRecords) {
    ASSERT_TRUE(battle::_BTL_Initialize(false, true));
    battle::system_t* system = battle::current_system();
    system->floor_state.anacoustic = std::make_shared<vessik::battle::indicator_record_t>();
    test_unit_t first(100, 0, system);
    test_unit_t second(100, 0, system);
    test_unit_t deaf(102, 0, system);
    // Equality here means one shared instance, not two sets with like contents. The unit of record
    // 102 gets an empty set instead of a null one.
    EXPECT_EQ(first.append_conditions(), second.append_conditions());
    EXPECT_TRUE(first.has_passive(50));
    EXPECT_FALSE(deaf.has_passive(50));
    EXPECT_TRUE(deaf.append_conditions()->empty());

    // Two steps are needed: the floor record goes, and the shared instance is dropped so that the
    // next unit to ask builds a new one from the changed floor.
    system->floor_state.anacoustic.reset();
    unit::append_conditions_reset();
    test_unit_t later(100, 0, system);
    EXPECT_FALSE(later.has_passive(50));
    EXPECT_TRUE(first.has_passive(50)) << "a unit keeps its instance until its caches go";
    // After this the unit fetches the shared set anew, which is why it ends up with the same
    // instance as the unit made later.
    first.invalidate_caches();
    EXPECT_FALSE(first.has_passive(50));
    EXPECT_EQ(first.append_conditions(), later.append_conditions());
}

TEST_F(UnitStatsTest, AConditionAddedAgainKeepsTheLongerDuration) {
    struct case_t {
        std::int32_t first, again;
        double kept;
    };
    // Adding a condition twice does not sum the durations: 5 then 3 stays 5, and 5 then 7 becomes
    // 7.
    for (const case_t& c : {case_t{5, 3, 5.0}, case_t{5, 7, 7.0}}) {
        test_unit_t u(100);
        u.add_passive(condition(kLasting), c.first);
        const auto added = u.add_passive(condition(kLasting), c.again);
        EXPECT_TRUE(added.exists);
        // The kinds are noted before the second adding takes effect, so the 60 listed here comes
        // from the first. The table is a multimap, hence the separate check that there is still
        // one entry.
        EXPECT_EQ(added.kinds_before, (std::vector<info::passive>{60}));
        ASSERT_EQ(u.table.count(60), 1u);
        EXPECT_DOUBLE_EQ(u.table.find(60)->second.remaining, c.kept)
            << c.first << " then " << c.again;
    }
    test_unit_t u(100);
    EXPECT_FALSE(u.add_passive(condition(0x24000099), 3).exists) << "no records for the id";
}

TEST_F(UnitStatsTest, TheCountdownConditionRunsOutAfterZero) {
    test_unit_t u(100);
    u.add_passive(condition(kCountdown), 1);
    u.add_passive(condition(kLasting), 3);
    u.table.emplace(0, data::timed_passive_t{});  // an entry without a record
    // The countdown goes from 1 to 0 and stays in the table, so what was erased in this tick is
    // the entry without a record.
    EXPECT_TRUE(u.tick_countdown_condition().erased);
    ASSERT_EQ(u.table.count(40), 1u);
    EXPECT_DOUBLE_EQ(u.table.find(40)->second.remaining, 0.0);
    EXPECT_EQ(u.table.count(0), 0u) << "record-less entries go at once";
    EXPECT_DOUBLE_EQ(u.table.find(60)->second.remaining, 3.0) << "other conditions stay";
    // The countdown starts this tick at 0 and is now removed, so a duration of 1 lasts through one
    // tick and ends with the second. The kinds listed are those from before the removal.
    const auto change = u.tick_countdown_condition();
    EXPECT_TRUE(change.erased);
    EXPECT_EQ(change.kinds_before, (std::vector<info::passive>{40, 60}));
    EXPECT_EQ(u.table.count(40), 0u);
}

TEST_F(UnitStatsTest, MarksFactorsAndSpeedStates) {
    test_unit_t u(100);
    EXPECT_EQ(u.actor_factors(), (std::pair{1.0f, 1.0f}));
    u.add_passive(condition(kMarked), 3);
    u.statics.add_passive_records(0x2C000101, 1);
    // Marks of conditions and static passives are merged, sorted and freed of duplicates: 7 and 3
    // with 7 and 0 give 3 and 7, and the 0 is dropped as an empty slot.
    EXPECT_EQ(u.condition_marks(), (std::vector<std::int32_t>{3, 7}));
    EXPECT_EQ(u.actor_factors(), (std::pair{0.5f, 2.0f}));
    EXPECT_TRUE(u.has_passive_id(kMarked));
    // Kind 32 comes from both the condition and the static passive, yet it is listed once; the
    // list is in ascending order.
    EXPECT_EQ(u.passive_kinds(), (std::vector<info::passive>{32, 50, 119}));

    struct case_t {
        std::int32_t value;
        std::int32_t state;
    };
    for (const case_t& c : {case_t{2, 1}, case_t{0, -1}}) {
        // A passive record is laid out by hand, with its kind at byte 12 and its value at byte 16.
        // The array is declared before the unit, so it outlives the unit that refers to it.
        std::array<std::uint8_t, 48> bytes{};
        bytes[12] = 28;
        bytes[16] = static_cast<std::uint8_t>(c.value);
        test_unit_t fast(100);
        fast.statics.emplace(
            28, std::pair{data::passive_t{0, 0, info::passiveinf_t(bytes.data())}, 1u});
        EXPECT_EQ(fast.speed_state(), c.state) << c.value;
        EXPECT_EQ(fast.alt_speed_state(), 0) << "no kind 27";
    }
}

TEST_F(UnitStatsTest, CopyingTakesOnlyPermittedConditions) {
    test_unit_t from(100);
    from.add_passive(condition(kMarked), 4);   // flag 0x20
    from.add_passive(condition(kLasting), 4);  // no copy flag
    test_unit_t to(100);
    // The first switch is the one that lets conditions with flag 0x20 across. With it off, the
    // second switch alone brings nothing over.
    EXPECT_FALSE(to.copy_conditions_from(from, false, true).changed);
    const auto copied = to.copy_conditions_from(from, true, false);
    EXPECT_TRUE(copied.changed);
    EXPECT_EQ(copied.condition_ids, (std::vector<std::int32_t>{kMarked}));
    EXPECT_TRUE(to.has_passive_id(kMarked));
    EXPECT_FALSE(to.has_passive_id(kLasting));
    // Assigning takes the whole table without looking at copy flags, so the lasting condition
    // arrives this time.
    to.assign_conditions_from(from);
    EXPECT_TRUE(to.has_passive_id(kLasting));
    EXPECT_TRUE(to.clear_conditions().erased);
    EXPECT_TRUE(to.table.empty());
}

TEST_F(UnitStatsTest, ABossIsAliveWhileAUnitWithTheBossFlagHasHp) {
    EXPECT_FALSE(battle::running_battle_service().boss_alive()) << "no battle";
    ASSERT_TRUE(battle::_BTL_Initialize(false, true));
    battle::system_t* system = battle::current_system();
    struct case_t {
        std::uint32_t flags;
        double hp;
        bool alive;
    };
    // Bit 0x0200 is the one that counts, alone or among others as in 0x0E00. HP is judged as it
    // reads, so a raw 0.5 counts as 0 and 1.0 is enough to be alive.
    for (const case_t& c : {case_t{0x0100, 50.0, false}, case_t{0x0200, 0.5, false},
                            case_t{0x0200, 1.0, true}, case_t{0x0E00, 20.0, true}}) {
        auto u = std::make_shared<test_unit_t>(100, c.flags, system);
        u->raw_hp = c.hp;
        system->units[u->id()] = u;
        EXPECT_EQ(battle::running_battle_service().boss_alive(), c.alive) << std::hex << c.flags;
        // Removes the unit before the next case, so each answer depends on a single unit.
        system->units.clear();
    }
}

}  // namespace
