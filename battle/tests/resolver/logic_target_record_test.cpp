// The resolver's target record: what it reads of its unit, the HP it
// applies against its ceiling, and the order in which it lets go.
#include "battle/resolver/logic_target_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/tests/act_test_support.h"
#include "battle/units/enemy_unit.h"

namespace {

namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// Gives the record real units to read, since it takes its maximum, stats and rank from the unit it
// is built on.
class TargetRecordTest : public battle_test::ActTest {
protected:
    // Builds an enemy from bare arguments, without placing it on a floor. The id is fixed, so two
    // enemies from here would share it.
    std::shared_ptr<unit::enemy_unit_t> Enemy(std::uint32_t flags = 0) {
        unit::unit_args_t args;
        args.id = 0x20000001;
        args.record = info::find_unitinf(kPlainKind);
        args.flags = flags;
        return std::make_shared<unit::enemy_unit_t>(args, unit::enemy_creation_t{true, 1, {}},
                                                    engine_);
    }
    vessik::battle::engine64_t engine_;
};

TEST_F(TargetRecordTest, ItReadsTheUnitsMaximumAndStats) {
    const auto target = Unit();
    const logic::target_record_t record(target);
    EXPECT_EQ(record.unit, target.get());
    EXPECT_EQ(record.unit_ref, target);
    EXPECT_EQ(record.hp_ceiling, target->max_hp());
    EXPECT_EQ(record.base_stats, target->refresh_base_stats());
    // The effective stats are the base stats plus the bonus of the passives, which is itself
    // worked out from the base stats.
    EXPECT_EQ(record.stats[0],
              record.base_stats[0] + target->passive_stat_bonus(record.base_stats)[0]);
    EXPECT_EQ(record.damage_taken, 0.0);
    EXPECT_FALSE(record.is_marked());
    EXPECT_FALSE(record.attached || record.extra_a || record.extra_b);
}

TEST_F(TargetRecordTest, HostileAndRankIndexComeFromTheRankFlagByte) {
    // Only the second byte counts. In these rows bit 0x0200 gives rank index 2, even together with
    // 0x0100, while 0x0100 or 0x0800 alone gives 1.
    const struct {
        std::uint32_t flags;
        std::int32_t hostile, rank_index;
    } cases[] = {
        {0x0000, 0, 0}, {0x0001, 0, 0},  // the party byte does not count
        {0x0100, 1, 1}, {0x0200, 1, 2}, {0x0300, 1, 2}, {0x0800, 1, 1},
    };
    for (const auto& c : cases) {
        // The unit is a temporary; the record's own shared reference keeps it alive for the checks
        // below.
        const logic::target_record_t record(Unit(kPlainKind, c.flags));
        EXPECT_EQ(record.hostile, c.hostile) << std::hex << c.flags;
        EXPECT_EQ(record.rank_index, c.rank_index) << std::hex << c.flags;
    }
}

TEST_F(TargetRecordTest, AUnitStepsInByItsFormFlagOrItsController) {
    const auto plain = Unit();
    EXPECT_FALSE(logic::target_record_t(plain).steps_in);
    // Either source is enough by itself: this unit has no form flag set, and the one below is not
    // hidden.
    const auto hidden = Unit(kPlainKind, 0, /*hidden=*/true);
    EXPECT_TRUE(logic::target_record_t(hidden).steps_in) << "its controller steps in";
    const auto formed = Unit();
    formed->set_form(info::find_unitinf(kPlainKind), false, /*form_flag=*/true, 0);
    EXPECT_TRUE(logic::target_record_t(formed).steps_in) << "its own form flag";
}

TEST_F(TargetRecordTest, HalfAHitPointIsDown) {
    const auto target = Unit();
    target->raw_hp = 0.5;
    const logic::target_record_t record(target);
    EXPECT_TRUE(record.is_down());
    EXPECT_EQ(record.current_hp(), 0.0);
    // Changed after the record was built: current_hp and is_down read the unit anew each time and
    // keep no copy.
    target->raw_hp = 1.0;
    EXPECT_FALSE(record.is_down());
    EXPECT_EQ(record.current_hp(), 1.0);
}

TEST_F(TargetRecordTest, HpAboveTheCeilingRaisesTheCeilingToTheMaximum) {
    const auto enemy = Enemy();
    logic::target_record_t record(enemy);
    const double max = enemy->max_hp();
    // The maximum must lie above 20, or raising the ceiling to the maximum could not be told from
    // raising it to the applied HP.
    ASSERT_GT(max, 20.0);
    record.hp_ceiling = 10.0;
    record.apply_hp(5.0);
    EXPECT_EQ(record.hp_ceiling, 10.0);
    EXPECT_EQ(enemy->hp(), 5.0);
    // 20 is above the ceiling of 10, so the ceiling jumps to the unit's maximum rather than to 20,
    // and the HP is applied in full.
    record.apply_hp(20.0);
    EXPECT_EQ(record.hp_ceiling, max);
    EXPECT_EQ(record.current_hp(), 20.0);
}

TEST_F(TargetRecordTest, ItLetsGoOfItsHoldingsInOrder) {
    std::vector<std::string> log;
    // A shared pointer made from null with a deleter still calls that deleter when its last owner
    // goes, so each holding logs its name without owning an object.
    const auto holding = [&log](const char* name) {
        return std::shared_ptr<void>(nullptr, [&log, name](void*) { log.push_back(name); });
    };
    {
        const auto target = Unit();
        // A second, separate ownership of the same unit. Its deleter frees nothing and only logs,
        // while the captured copy keeps the real owner alive, so the log shows when the record
        // drops its reference.
        logic::target_record_t record(std::shared_ptr<unit::unit_t>(
            target.get(), [&log, keep = target](unit::unit_t*) { log.push_back("unit"); }));
        record.keep_a = holding("keep_a");
        record.keep_b = holding("keep_b");
        record.attached = std::make_unique<logic::target_record_t::attached_t>();
        record.flags[4] = 1;
        EXPECT_TRUE(record.is_marked());
    }
    // The log is declared outside the block so that the deleters can still write to it. The
    // attached part logs nothing, so its place in the order is not checked.
    EXPECT_EQ(log, (std::vector<std::string>{"keep_b", "keep_a", "unit"}));
}

}  // namespace
