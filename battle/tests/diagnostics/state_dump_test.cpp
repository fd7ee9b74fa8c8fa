// The battle state dump: its unit and floor-object lines and the dump as a
// whole.
#include "battle/diagnostics/state_dump.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/tests/unit_double.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/valet_unit.h"
#include "core/log.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace battle = vessik::battle;
namespace diagnostics = vessik::battle::diagnostics;

namespace {

// A unit whose stat bonuses the test sets.
class bonus_unit_t final : public battle_test::unit_double_t<battle::unit::unit_t> {
public:
    using unit_double_t::unit_double_t;
    // Supplies the first number of each printed bonus pair and ignores the base values, so the
    // test has full control of it.
    battle::unit::unit_stats_t passive_stat_bonus(
        const battle::unit::unit_stats_t& /*base*/) const override {
        return derived;
    }
    // Supplies the second number of the pair. It replaces the result instead of adding to it, so
    // nothing computed before shows in the line.
    void adjust_stats(battle::unit::unit_stats_t& result,
                      const battle::unit::unit_stats_t& /*base*/) const override {
        result = added;
    }
    // Both sets start at zero, so a unit fresh from its constructor prints no bonuses.
    battle::unit::unit_stats_t derived{};
    battle::unit::unit_stats_t added{};
};

// Each test starts from an empty room. UnitLine() formats one unit and Dump() the whole state;
// Valet() and Trap() make the units that need special arguments.
class StateDumpTest : public battle_test::FloorContentsTest {
protected:
    static constexpr std::int32_t kValet = 20;

    void SetUp() override {
        FloorContentsTest::SetUp();
        // Unit 20 is the companion that kValet names, and unit 30, of kind 4, is the record Trap()
        // looks up.
        WriteRecords(
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 20\nkind 1\nsize 1\n"
            "record\nid 30\nkind 4\nsize 1\n");
        system_ = &Floor({"#######", "#11111#", "#11111#", "#11111#", "#######"});
    }
    std::string UnitLine(const battle::unit::unit_t& unit) {
        std::ostringstream line;
        diagnostics::write_unit_line(line, unit);
        return line.str();
    }
    // The order number 3 given here is the one the companion lines are expected to print.
    std::shared_ptr<battle::unit::valet_unit_t> Valet() {
        auto made = std::make_shared<battle::unit::valet_unit_t>(
            Args(*system_, kValet, 2, 2, 0x02), battle::unit::valet_extension_t{{3, false}, 0});
        system_->units[made->id()] = made;
        return made;
    }
    // The trap takes its id from the system's counter but is not entered in the system, so it is
    // written on its own and does not appear in a dump.
    std::shared_ptr<battle::unit::ltrap_t> Trap(std::int32_t no, std::int32_t remain, bool hidden) {
        battle::unit::object_args_t args;
        args.system = system_;
        args.id = battle::unit::next_object_id(system_->serial_counter);
        args.record = info::find_unitinf(30);
        args.cell = {4, 3};
        return std::make_shared<battle::unit::ltrap_t>(args, no, hidden, remain);
    }

    std::string Dump() {
        diagnostics::dump_writer_t writer(diagnostics::dump_sink_t::kept);
        diagnostics::dump_battle_state(*system_, writer);
        std::string text;
        // Joins the batches so that a search cannot fail at a batch border. The writer is not
        // flushed here, so the dump itself must have sent out all of its text.
        for (const std::string& batch : writer.batches()) text += batch;
        return text;
    }

    battle::system_t* system_ = nullptr;
};

// Number 0 prints no "no:" part and unlimited turns print no "remain:" part. Two of the numbers
// have a word of their own, the other is written in hexadecimal, and "hide" comes last.
TEST_F(StateDumpTest, TrapLinesNameTheirKindRemainingTurnsAndHiding) {
    constexpr std::int32_t kUnlimited = battle::unit::kUnlimitedTurns;
    const struct {
        std::uint32_t no;
        std::int32_t remain;
        bool hidden;
        const char* tail;
    } cases[] = {
        {0x80000001u, kUnlimited, false, " Pos:(4,3) next"},
        {0x80000008u, kUnlimited, false, " Pos:(4,3) rescue"},
        {0x80000004u, kUnlimited, false, " Pos:(4,3) no:80000004"},
        {0x80000004u, 12, false, " Pos:(4,3) no:80000004 remain:12"},
        {0u, 3, true, " Pos:(4,3) remain:3 hide"},
        {0u, kUnlimited, false, " Pos:(4,3)"},
    };
    for (const auto& c : cases) {
        // The table holds the numbers unsigned, so that the patterns with the top bit set can be
        // written plainly; the trap takes them signed.
        const auto trap = Trap(static_cast<std::int32_t>(c.no), c.remain, c.hidden);
        std::ostringstream line;
        diagnostics::write_object_line(line, *trap);
        const std::string text = line.str();
        // Compares everything from the position to the end of the line, so an extra part would
        // fail as well as a missing one.
        EXPECT_EQ(text.substr(text.find(" Pos:")), c.tail) << std::hex << c.no;
    }
}

TEST_F(StateDumpTest, StatBonusesCountOneStepAwayFromZero) {
    auto unit = std::make_shared<bonus_unit_t>(Args(*system_, 10, 1, 1, 0));
    EXPECT_EQ(UnitLine(*unit).find(" L:"), std::string::npos);

    // Values are moved one double away from zero before the fraction is dropped. So
    // 2.9999999999999996 becomes 3 and not 2, while -0.5 still gives +0.
    unit->derived = {2.9999999999999996, -0.5, 0.0, 0.0};
    // The second stat prints "+0-1": its first half rounds to zero, but the -1 here is enough to
    // have the pair written. The last two stats are zero in both halves and are left out.
    unit->added = {0.0, -1.0, 0.0, 0.0};
    const std::string line = UnitLine(*unit);
    EXPECT_NE(line.find(" L:+3+0 A:+0-1"), std::string::npos) << line;
    EXPECT_EQ(line.find(" D:"), std::string::npos) << line;
    EXPECT_EQ(line.find(" condition:"), std::string::npos);
    EXPECT_EQ(line.find(" history:"), std::string::npos);
    EXPECT_EQ(line.find(" Money:"), std::string::npos) << "money is the player's";
}

TEST_F(StateDumpTest, ThePlayerLineHoldsPositionPartyValuesAndMoney) {
    // The last argument, direction 6, is the one written as "West".
    const auto player = AddPlayer(*system_, 10, 3, 2, 6);
    const std::string line = UnitLine(*player);
    EXPECT_NE(line.find(" Pos:(3,2),West Lv:"), std::string::npos) << line;
    EXPECT_NE(line.find(" MP:"), std::string::npos) << line;
    EXPECT_NE(line.find(" TP:"), std::string::npos) << line;
    EXPECT_NE(line.find(" DP:"), std::string::npos) << line;
    // The player's money is written even when it is 0, unlike an enemy's.
    EXPECT_NE(line.find(" Money:0"), std::string::npos) << "written without variable 3";
}

TEST_F(StateDumpTest, AnEnemyShowsMoneyOnlyWhileItHoldsSome) {
    auto enemy = std::make_shared<battle::unit::enemy_unit_t>(
        Args(*system_, 10, 1, 1, 0), battle::unit::enemy_creation_t{}, system_->ritem);
    // Entered under its own id, as for the other units made by hand here.
    system_->units[enemy->id()] = enemy;
    EXPECT_EQ(UnitLine(*enemy).find(" Money:"), std::string::npos) << "no money given yet";

    enemy->add_stock(40);
    const std::string holding = UnitLine(*enemy);
    EXPECT_NE(holding.find(" Money:40"), std::string::npos) << holding;

    // Takes the whole 40, so the stock is back at zero and the money part must vanish again.
    enemy->take_stock(/*full=*/40, /*amount=*/40);
    EXPECT_EQ(UnitLine(*enemy).find(" Money:"), std::string::npos) << "an emptied purse";
}

// Active needs a gained companion that is in the party and has enough hit points: 0.5 is above
// zero yet counts as inactive. Without a record the line says "ungained", whatever the hit points
// are.
TEST_F(StateDumpTest, ACompanionIsActiveOnlyInThePartyAndStanding) {
    const auto valet = Valet();
    const struct {
        bool in_party;
        double hp;
        bool gained;
        const char* standing;
    } cases[] = {
        {false, 5.0, false, " order:3 ungained"},
        {true, 5.0, true, " order:3 active"},
        {true, 0.5, true, " order:3 inactive"},
        {false, 5.0, true, " order:3 inactive"},
    };
    for (const auto& c : cases) {
        // The record is replaced or erased before the two setters run, so each case starts without
        // what the case before it left there.
        if (c.gained)
            vessik::data::dvalet_section()[kValet] = {};
        else
            vessik::data::dvalet_section().erase(kValet);
        vessik::data::set_valet_active(kValet, c.in_party);
        vessik::data::set_valet_hp(kValet, c.hp);
        const std::string line = UnitLine(*valet);
        EXPECT_EQ(line.substr(line.find(" order:")), c.standing) << line;
    }
}

TEST_F(StateDumpTest, TheDumpListsUnitsInOrderBetweenSeparators) {
    // Made before the player, so the order checked below cannot come from the order of creation.
    AddUnit(*system_, 30, 1, 1);
    AddPlayer(*system_, 10, 3, 2);
    system_->ui().implement().cockpit().add_log_line(7, basic_string_t<char>("a door opens", -1),
                                                     {});
    const std::string text = Dump();

    EXPECT_EQ(text.rfind("-------------------------\r\n", 0), 0u) << text;
    // Money marks the player's line and the position (1,1) the other unit's, so comparing the two
    // offsets gives the order of the lines.
    const auto player = text.find(" Money:");
    const auto other = text.find("Pos:(1,1)");
    ASSERT_NE(player, std::string::npos) << text;
    ASSERT_NE(other, std::string::npos) << text;
    EXPECT_LT(player, other) << "the player first";
    // The heading is followed directly by a line end, so a table without entries still writes its
    // name.
    EXPECT_NE(text.find("\r\ntrap\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nstopper\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("7: a door opens\r\n-------------------------\r\n"), std::string::npos)
        << "the message log closes the dump\n"
        << text;

    // The "@LOG" line is looked for in the log, not in the kept text, so the dump must reach the
    // log even when a writer is passed in.
    bool tagged = false;
    for (const std::string& line : LogLines()) tagged = tagged || line.rfind("@LOG\t", 0) == 0;
    EXPECT_TRUE(tagged);
}

// Each floor table is its candidates' line, then its weighted records'
// line: items are the drop ids of item kinds, named as unit kinds (the id in
// hexadecimal without a name); extras are the ids below the first kind byte,
// named as equipment slots; traps are kind 0x01.
TEST_F(StateDumpTest, TheFloorTablesSplitTheDropRecordsByKind) {
    // The top byte of an id is its kind. All seven records share the same level window and weight,
    // so each must appear both as a candidate and in the weighted line, and only the kind decides
    // the table.
    std::string drops = "table btDropped\n";
    for (const char* id : {"0x00000002", "0x00000016", "0x00000030", "0x01000001", "0x06000001",
                           "0x08000001", "0x29000001"})
        drops += std::string("record\nid ") + id +
                 "\nlevel_lo 1\nlevel_hi 99\nlevel_step 1\nweight_lo[0] 1\nweight_hi[0] "
                 "99\nweight_from[0] 100\nweight_to[0] 100\n";
    // A record outside the floor's level window and without weight there.
    drops += "record\nid 0x09000001\nlevel_lo 6\nlevel_hi 99\nlevel_step 1\n";
    WriteRecords(drops);
    Texts(R"({"1": {"100663297": "Herb"}})");  // 0x06000001
    system_->floor_desc.level = 5;
    AddPlayer(*system_, 10, 3, 2);

    const std::string text = Dump();
    // One unbroken string, so it fixes the order of the four tables and allows nothing between
    // them. Ids 0x02 and 0x16 have slot names, while 0x30 has none and falls back to hexadecimal.
    // Each weighted line starts with the space written before a word.
    EXPECT_NE(text.find("-------------------------\r\n"
                        "item Herb 0x08000001\r\n Herb 0x08000001\r\n"
                        "extra weapon_not_use protect_not_use 0x00000030\r\n"
                        " weapon_not_use protect_not_use 0x00000030\r\n"
                        "trap 0x01000001\r\n 0x01000001\r\n"
                        "stopper\r\n 0x29000001\r\n"),
              std::string::npos)
        << text;
}

TEST_F(StateDumpTest, WithLoggingOffTheDumpRunsAndWritesNothing) {
    AddPlayer(*system_, 10, 3, 2);
    // Counted after the player is added, so lines logged by that step do not disturb the
    // comparison.
    const std::size_t before = LogLines().size();
    log_enabled = 0;
    diagnostics::dump_battle_state(*system_);
    // The switch is global, so it is turned on again for the tests that follow.
    log_enabled = 1;
    EXPECT_EQ(LogLines().size(), before);
}

}  // namespace
