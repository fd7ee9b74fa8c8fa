// The expedition record's last sources of condition 0x24000001 and of the
// hug: written when a party unit gains them, kept apart from the floor's
// trap countdown, and named by the turn end's damage lines.
#include "battle/units/last_sources.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/damage/condition_adding.h"
#include "battle/logic/hp_change.h"
#include "battle/tests/condition_test_support.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;

constexpr std::int32_t kRegeneration = 0x24000001;
constexpr std::int32_t kHug = 0x24000007;
constexpr std::int32_t kSourceKind = 300;

class LastSourcesTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        saved_ = data::dungeon_instance().get();
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000001\nduration_min[0] 3\nduration_max[0] 3\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000001\nkind 22\namount[0] -5\n");
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n");
        Texts(R"({"2": {"15": "<unit> rots <num>"}})");
        Open();
    }
    void TearDown() override {
        ConditionTest::TearDown();
        data::dungeon_instance().change() = saved_;
    }

    data::dungeon_t saved_;
};

// A party unit gaining 0x24000001 records its source's unit-table id and
// flag word; a gain by a unit outside the party, or a gain without a
// source, leaves or clears them as the table says. The floor's trap
// countdown (the record's first and third values) stays as it was.
TEST_F(LastSourcesTest, APartyUnitsGainRecordsItsSource) {
    const struct {
        const char* name;
        std::uint32_t victim_flags;
        bool with_source;
        logic::last_source_t recorded;
    } cases[] = {
        {"party victim", 0x01, true, {kSourceKind, 0x0300}},
        {"enemy victim", 0x0100, true, {7, 8}},
        {"party victim, no source", 0x01, false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::dungeon_t& record = data::dungeon_instance().change();
        record.value1 = 41;
        record.value3 = 43;
        record.value6 = 7;
        record.value7 = 8;
        const auto source = Unit(0x0300, 2, 2);
        const auto victim = Unit(c.victim_flags, 3, 2);
        logic::unit_gain_condition(*victim, c.with_source ? source.get() : nullptr,
                                   info::conditioninf_by_id(kRegeneration), 0,
                                   logic::kTurnsFromRecord, 0);
        EXPECT_EQ(logic::last_condition_source(), c.recorded);
        EXPECT_EQ(data::dungeon_instance().get().value1, 41);
        EXPECT_EQ(data::dungeon_instance().get().value3, 43);
        system_->units.clear();
    }
}

// The two sources sit in fields of their own.
TEST_F(LastSourcesTest, TheHugsSourceIsKeptApart) {
    const auto hugger = Unit(0x0200, 2, 2);
    const auto giver = Unit(0x0100, 4, 2);
    logic::record_last_source(kHug, hugger.get());
    logic::record_last_source(kRegeneration, giver.get());
    EXPECT_EQ(logic::last_hug_source(), (logic::last_source_t{kSourceKind, 0x0200}));
    EXPECT_EQ(logic::last_condition_source(), (logic::last_source_t{kSourceKind, 0x0100}));
}

// The regeneration damage line carries the last source of 0x24000001 as
// its detail, with cause 1.
TEST_F(LastSourcesTest, TheRegenerationDamageLineNamesTheSource) {
    const auto giver = Unit(0x0100, 4, 2);
    logic::record_last_source(kRegeneration, giver.get());
    const auto victim = Unit(0x01, 3, 2);
    Give(*victim, kRegeneration);
    logic::hp_change_t change;
    act::act_list_t acts;
    logic::collect_hp_changes(*victim, acts, nullptr, change, 0, logic::kHpFromAll, false);
    EXPECT_EQ(change.amounts, std::vector<std::int32_t>{-5});
    EXPECT_EQ(change.first_damage_cause, 1);
    EXPECT_EQ(change.first_damage_detail, (logic::last_source_t{kSourceKind, 0x0100}));
}

}  // namespace
