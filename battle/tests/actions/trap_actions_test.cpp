// The trap and zone actions: rings of traps around a computer unit, shares
// of the room cells by ratio and by the skill's "area-ratio" entry, traps
// on the use's area, and the zone under the user with its refusal line.
#include "battle/actions/trap_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/tests/condition_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/rules/param_store.h"
#include "data/tests/data_test_support.h"
#include "tools/doc_json_reader.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using row_t = battle_test::condition_row_t;
constexpr float kNan = battle_test::kNoChance;

constexpr std::int32_t kTrap = 0x01000090;       // hidden by default
constexpr std::int32_t kOtherTrap = 0x01000091;  // shown
constexpr std::int32_t kZone = 0x01000092;       // kind 4, sub-kind 5
constexpr std::int32_t kPlainTrap = 0x01000093;  // sub-kind 7: a zone goes over it
constexpr std::int32_t kStop = 1015;
constexpr std::int32_t kSetText = 940;
constexpr std::int32_t kOwnEntry = 0x10800094;

// A room of 5 x 2 (10 floor cells) and one of 3 x 2 (6).
const std::vector<std::string> kTenCells = {"#######", "#11111#", "#11111#", "#######"};
const std::vector<std::string> kSixCells = {"#####", "#111#", "#111#", "#####"};

// Runs the trap placers through global_before_compute and the zone through is_hit and apply, then
// reads the outcome from system_->lowers and from the suborders of the act. Trap weights and skill
// entries come from the configuration and parameter file that a test writes first.
class TrapActionsTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        // kTrap is the only trap here with flags71 1, and it is the one that starts hidden by
        // default. Tests that count hidden traps depend on that difference.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x01000090\nkind 3\nsize 1\nflags71 1\n"
            "record\nid 0x01000091\nkind 3\nsize 1\n"
            "record\nid 0x01000092\nkind 4\nsubtype 5\nsize 1\n"
            "record\nid 0x01000093\nkind 3\nsubtype 7\nsize 1\n"
            "record\nid 1015\nkind 3\nsize 1\n");
        // Key 16777362 is 0x01000092, the zone, so the refusal line can name it. Key 300 names the
        // computer units.
        Texts(R"({"2": {"940": "<unit> sets traps", "95": "<unit> stands in a zone",
                        "94": "<str> is in the way"},
                  "1": {"300": "Imp", "16777362": "Marsh"}})");
    }
    void TearDown() override {
        // Drops the parameters a test loaded from its own btParam.dat, so that the next test does
        // not read them from the store.
        info::release_param_store();
        ConditionTest::TearDown();
    }

    // Turns the JSON into the binary document form, writes it as a loose file and releases the
    // store, so that the next lookup reads the new file instead of parameters loaded earlier. A
    // failed ASSERT leaves only this helper; the calling test runs on.
    void Params(const std::string& json) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(json_to_doc(json, json_to_doc_options_t{}, bytes, error)) << error;
        WriteLoose("data/btParam.dat", std::string(bytes.begin(), bytes.end()));
        info::release_param_store();
    }
    // The configuration's trap table: the two kinds, equal weights.
    void TrapTable() {
        // The entries go in pairs, a kind followed by its weight: 204 and 205 for kTrap, 206 and
        // 207 for kOtherTrap.
        Config({{204, data_test::Int(kTrap)},
                {205, data_test::Double(1.0)},
                {206, data_test::Int(kOtherTrap)},
                {207, data_test::Double(1.0)}});
    }
    // Builds a row of kind 59. Each byte of counts is the count of one ring, the lowest for ring
    // 1: 0x0208 asks for 8 traps on ring 1 and 2 on ring 2. keep0 and keep1 are the keep chances
    // of these rings.
    static row_t Rings(std::int32_t counts, std::int32_t text, float keep0 = kNan,
                       float keep1 = kNan) {
        // The text id sits in the upper 16 bits of p0, so 940 is stored as 940 * 65536 = 61603840.
        // The shift is done unsigned to keep a large id from overflowing a signed value.
        row_t row(59, static_cast<std::int32_t>(static_cast<std::uint32_t>(text) << 16), keep0,
                  keep1);
        row.param(1, counts);
        return row;
    }
    // Shared by the rows of kinds 63 and 90. For kind 63, a and b are the shares of the first and
    // second batch. p1 is set to 0 here, and the area test that expects a log line overwrites it
    // with a text id.
    static row_t Share(std::int32_t kind, std::int32_t trap, float a, float b) {
        row_t row(kind, trap, a, b);
        row.param(1, 0);
        return row;
    }
    template <typename Action>
    static bool Run(battle_test::condition_use_t<Action>& use) {
        // The target list is passed empty: these placers work from the user, the row and the act.
        logic::target_list_t targets;
        return use.action.global_before_compute(targets);
    }
    template <typename Action>
    static std::vector<std::string> Lines(const battle_test::condition_use_t<Action>& use) {
        std::vector<std::string> lines;
        // show_log_t<5> and show_log_t<4> are separate types, so a cast to one does not find the
        // other. Other orders, such as discard_object_t, are skipped, and the lines keep the order
        // in which they were added.
        for (const auto& order : use.act.suborders) {
            if (const auto* line = dynamic_cast<const act::show_log_t<5>*>(order.get()))
                lines.emplace_back(line->text.c_str());
            if (const auto* line = dynamic_cast<const act::show_log_t<4>*>(order.get()))
                lines.emplace_back(line->text.c_str());
        }
        return lines;
    }
    // Zones are ltrap_t objects too and are counted here. The pointers do not own the traps, so
    // they must not be used after lowers is cleared.
    std::vector<const unit::ltrap_t*> Traps() const {
        std::vector<const unit::ltrap_t*> traps;
        for (const auto& [cell, object] : system_->lowers)
            if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get()))
                traps.push_back(trap);
        return traps;
    }
    // Puts a trap on the floor without going through an action, for tests that need a cell to be
    // taken beforehand. Its id comes from the floor's own serial counter, which keeps it distinct
    // from those of the objects the actions make.
    std::shared_ptr<unit::ltrap_t> Lay(std::int32_t record, int x, int y) {
        auto trap = std::make_shared<unit::ltrap_t>(
            unit::object_args_t{system_,
                                unit::next_object_id(system_->serial_counter),
                                info::find_unitinf(record),
                                nullptr,
                                {x, y}},
            0, false, unit::kUnlimitedTurns);
        system_->lowers.add(trap);
        return trap;
    }
};

TEST_F(TrapActionsTest, AUserThatIsNoComputerUnitLaysNothingAndStillReportsTrue) {
    // The table is filled so that a lack of trap kinds cannot be the reason why nothing is laid.
    TrapTable();
    Open();
    const auto party = AddUnit(*system_, kPlayerKind, 4, 3, 0x01);
    battle_test::condition_use_t<logic::add_trap_t> use(*system_, party, party,
                                                        Rings(0x08, kSetText));
    EXPECT_TRUE(Run(use));
    EXPECT_TRUE(system_->lowers.empty());
    // The row does carry a text, so an empty list shows that the action left before it logged
    // anything.
    EXPECT_TRUE(use.act.suborders.empty());
}

// Counts by ring (bytes of parameter 2) and keep chances: each ring's traps
// lie on its own band around the user; the controller's engine is only
// copied.
TEST_F(TrapActionsTest, RingsLayTheirCountsOnTheirBandsAndLeaveTheControllerAlone) {
    TrapTable();
    Open();
    // Ring 1 has 3 * 3 - 1 = 8 cells, so a count of 8 fills it, and ring 2 has 5 * 5 - 9 = 16. A
    // chance of 1.5 keeps every trap, like a certain one. The count byte is read as signed: 0xFF
    // is -1 and lays nothing.
    const struct {
        const char* name;
        std::int32_t counts;
        float keep0, keep1;
        std::size_t traps;
        std::int32_t farthest;  // the largest distance of a trap from the user
    } cases[] = {
        {"ring 1 full", 0x08, kNan, kNan, 8, 1},
        {"ring 1 cut to 3", 0x03, 1.5f, kNan, 3, 1},
        {"ring 1 all dropped by chance 0", 0x08, 0.0f, kNan, 0, 0},
        {"ring 2 only", 0x0500, kNan, kNan, 5, 2},
        {"both rings", 0x0208, kNan, kNan, 10, 2},
        {"negative count", 0xFF, kNan, kNan, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Traps of the previous case would occupy cells and be counted again. The unit is erased
        // at the end of the loop for the same reason, as each case places its own on (4, 3).
        system_->lowers.clear();
        const auto npc = Unit(unit::kOrdinaryEnemyFlag, 4, 3);
        // A copy taken before the run. The controller's engine has to compare equal afterwards,
        // even though placing the traps used random numbers.
        const auto before = battle::unit_ai_get(*npc).ai_engine;
        battle_test::condition_use_t<logic::add_trap_t> use(*system_, npc, npc,
                                                            Rings(c.counts, 0, c.keep0, c.keep1));
        EXPECT_TRUE(Run(use));
        const auto traps = Traps();
        EXPECT_EQ(traps.size(), c.traps);
        // Distance is the larger of the two axis differences, so a diagonal neighbour counts as 1.
        // Without traps the value stays 0, which is what the empty cases expect.
        std::int32_t farthest = 0;
        for (const auto* trap : traps)
            farthest =
                std::max({farthest, std::abs(trap->cell().x - 4), std::abs(trap->cell().y - 3)});
        EXPECT_EQ(farthest, c.farthest);
        EXPECT_EQ(battle::unit_ai_get(*npc).ai_engine, before);
        system_->units.erase(npc->id());
    }
}

TEST_F(TrapActionsTest, RingCountsOfZeroStillLogTheText) {
    TrapTable();
    Open();
    const auto npc = Unit(unit::kOrdinaryEnemyFlag, 4, 3);
    battle_test::condition_use_t<logic::add_trap_t> use(*system_, npc, npc, Rings(0, kSetText));
    EXPECT_TRUE(Run(use));
    EXPECT_TRUE(system_->lowers.empty());
    // The user's name comes wrapped in a colour tag, so the whole line is compared with the tag in
    // place.
    EXPECT_EQ(Lines(use), std::vector<std::string>{"[ff8000]Imp[] sets traps"});
    // The discard order comes first, ahead of the log line.
    EXPECT_NE(dynamic_cast<const act::discard_object_t<4>*>(use.act.suborders.front().get()),
              nullptr);
}

// Shares of the floor cells round half to even.
TEST_F(TrapActionsTest, FloorShareRoundsHalfToEven) {
    // 10 * 0.3 gives 3, 10 * 0.25 = 2.5 goes down to 2, and 6 * 0.25 = 1.5 goes up to 2. Both
    // halves are needed: rounding halves up would give 3 for the first, and cutting off would give
    // 1 for the second.
    const struct {
        const std::vector<std::string>* floor;
        float a;
        std::size_t traps;
    } cases[] = {{&kTenCells, 0.3f, 3}, {&kTenCells, 0.25f, 2}, {&kSixCells, 0.25f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.floor->size()) + " " + std::to_string(c.a));
        system_ = &FloorAt(*c.floor, 1001, 3);
        const auto npc = Unit(unit::kOrdinaryEnemyFlag, 1, 1);
        battle_test::condition_use_t<logic::add_trap_fr_t> use(*system_, npc, npc,
                                                               Share(63, kTrap, c.a, 0.0f));
        EXPECT_TRUE(Run(use));
        EXPECT_EQ(Traps().size(), c.traps);
        // The floor is taken down in this order because system_ is still needed to clear the
        // units. Afterwards it is set to null until FloorAt supplies the next floor.
        system_->units.clear();
        battle::_BTL_Release();
        system_ = nullptr;
    }
}

TEST_F(TrapActionsTest, TheSecondBatchStartsShownAndTheTrapEngineMovesOneStep) {
    system_ = &FloorAt(kTenCells, 1001, 3);
    const auto npc = Unit(unit::kOrdinaryEnemyFlag, 1, 1);
    // A copy of the floor's trap engine, moved one step by hand. Two batches are laid, yet the
    // real engine may advance only once.
    auto expected = system_->rtrap;
    expected.next();
    battle_test::condition_use_t<logic::add_trap_fr_t> use(*system_, npc, npc,
                                                           Share(63, kTrap, 0.3f, 0.2f));
    EXPECT_TRUE(Run(use));
    // ext is set on a hidden trap. Of the 10 cells the first share takes 10 * 0.3 = 3, hidden as
    // kTrap is by default, and the second 10 * 0.2 = 2, shown: 5 traps, 3 of them hidden.
    std::size_t hidden = 0;
    for (const auto* trap : Traps()) hidden += trap->ext ? 1 : 0;
    EXPECT_EQ(Traps().size(), 5u);
    EXPECT_EQ(hidden, 3u);
    EXPECT_EQ(system_->rtrap, expected);
}

TEST_F(TrapActionsTest, AStopLaidAsATrapDropsTheCachedStopCells) {
    Open();
    const auto npc = Unit(unit::kOrdinaryEnemyFlag, 1, 1);
    // An engaged cache stands for stop cells collected before this use. If it survived, lookups
    // would go on without the new stop, so laying one has to empty it.
    system_->stop_cells_cache.emplace();
    battle_test::condition_use_t<logic::add_trap_fr_t> use(*system_, npc, npc,
                                                           Share(63, kStop, 0.1f, 0.0f));
    EXPECT_TRUE(Run(use));
    EXPECT_FALSE(Traps().empty());
    EXPECT_FALSE(system_->stop_cells_cache.has_value());
}

// The use's area reaches from the user's room into the corridor: every
// area cell gets a trap, shown at once inside the room, hidden as its kind
// is by default outside it.
TEST_F(TrapActionsTest, TrapsOnTheUsesAreaStartShownOnlyInTheUsersRoom) {
    // The '1' cells form the user's room, x from 1 to 3. The '+' cells belong to the corridor, so
    // (4, 1) lies outside the room.
    system_ = &FloorAt({"#######", "#111++#", "#111###", "#######"}, 1001, 3);
    const auto npc = Unit(unit::kOrdinaryEnemyFlag, 1, 1);
    battle_test::condition_use_t<logic::add_trap_eff_t> use(*system_, npc, npc,
                                                            Share(90, kTrap, kNan, kNan));
    // Run calls the placer alone, so the area that it reads from the act is filled in by hand.
    use.act.area_cells = {{2, 1}, {4, 1}, {3, 2}};
    EXPECT_TRUE(Run(use));
    std::map<std::pair<int, int>, bool> hidden;
    // Comparing the whole map checks the flags and also that no cell outside the area received a
    // trap.
    for (const auto* trap : Traps()) hidden[{trap->cell().x, trap->cell().y}] = trap->ext;
    const std::map<std::pair<int, int>, bool> expected = {
        {{2, 1}, false}, {{4, 1}, true}, {{3, 2}, false}};
    EXPECT_EQ(hidden, expected);
    // Here the discard order is expected last, unlike the ring placer, where it comes first.
    ASSERT_FALSE(use.act.suborders.empty());
    EXPECT_NE(dynamic_cast<const act::discard_object_t<4>*>(use.act.suborders.back().get()),
              nullptr);
}

TEST_F(TrapActionsTest, TrapsOnTheUsesAreaLogTheirTextAndNeedAKnownKind) {
    Open();
    const auto npc = Unit(unit::kOrdinaryEnemyFlag, 4, 3);
    row_t logged = Share(90, kOtherTrap, kNan, kNan);
    logged.param(1, kSetText);
    battle_test::condition_use_t<logic::add_trap_eff_t> use(*system_, npc, npc, logged);
    // area_cells is left empty. The use still reports true and logs its text, so neither depends
    // on a trap having been laid.
    EXPECT_TRUE(Run(use)) << "an empty area lays nothing";
    EXPECT_TRUE(system_->lowers.empty());
    EXPECT_EQ(Lines(use), std::vector<std::string>{"[ff8000]Imp[] sets traps"});

    // No record has the id 0x010000FF. The area holds a cell this time, so the kind alone stops
    // the placement; the result stays true, but no order is added.
    battle_test::condition_use_t<logic::add_trap_eff_t> unknown(*system_, npc, npc,
                                                                Share(90, 0x010000FF, kNan, kNan));
    unknown.act.area_cells = {{4, 2}};
    EXPECT_TRUE(Run(unknown)) << "an unknown kind";
    EXPECT_TRUE(system_->lowers.empty());
    EXPECT_TRUE(unknown.act.suborders.empty());
}

// 48 room cells: a quarter without the key, the given ratio with it; each
// run reads the next list of the entry.
TEST_F(TrapActionsTest, TheAreaRatioDefaultsToAQuarterAndEachRunTakesTheNextList) {
    // Both entries list kTrap (16777360) first and kOtherTrap (16777361) second. With 48 cells,
    // the default gives 48 * 0.25 = 12 traps and the ratio 0.5 gives 24.
    const struct {
        const char* entry;
        std::size_t traps;
    } cases[] = {
        {R"({"deliverable": [{"1": 16777360}, {"1": 16777361}]})", 12},
        {R"({"area-ratio": 0.5, "deliverable": [{"1": 16777360}, {"1": 16777361}]})", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The parameter file keys the entry without bit 0x00800000: the row's 0x10800094 is looked
        // up as 0x10000094, written in decimal as 268435604.
        Params("{\"" + std::to_string(kOwnEntry & ~0x00800000) + "\": " + c.entry + "}");
        Open();
        const auto npc = Unit(unit::kOrdinaryEnemyFlag, 1, 1);
        row_t row(66, 0, kNan, kNan);
        // The row's own id lies in its first four bytes, and the placer finds its entry through
        // that id, so it is written there directly.
        std::memcpy(row.bytes.data(), &kOwnEntry, 4);
        // The order of the kinds is the order of the lists in the entry: the first run must lay
        // only kTrap, the second only kOtherTrap. Traps are cleared in between so that each count
        // starts from a bare floor.
        for (const std::int32_t kind : {kTrap, kOtherTrap}) {
            system_->lowers.clear();
            battle_test::condition_use_t<logic::add_trap_ex_t> use(*system_, npc, npc, row);
            EXPECT_TRUE(Run(use));
            const auto traps = Traps();
            EXPECT_EQ(traps.size(), c.traps);
            for (const auto* trap : traps) EXPECT_EQ(trap->base_record().id(), kind);
        }
        system_->units.clear();
        battle::_BTL_Release();
        system_ = nullptr;
    }
}

TEST_F(TrapActionsTest, TheAreaRatioPlacerRefusesAPartyUserAnEntryWithoutTrapsAndANegativeRatio) {
    // Entry 9 is complete, 10 has a ratio but no trap lists, and 11 has lists but a negative
    // ratio, so each refusal below has a single cause.
    Params(R"({"9": {"deliverable": [{"1": 16777360}]}, "10": {"area-ratio": 0.5},
               "11": {"area-ratio": -1, "deliverable": [{"1": 16777360}]}})");
    Open();
    const auto party = AddUnit(*system_, kPlayerKind, 4, 3, 0x01);
    const auto npc = Unit(unit::kOrdinaryEnemyFlag, 1, 1);
    const auto row_of = [](std::int32_t id) {
        row_t row(66, 0, kNan, kNan);
        std::memcpy(row.bytes.data(), &id, 4);
        return row;
    };
    battle_test::condition_use_t<logic::add_trap_ex_t> by_party(*system_, party, party, row_of(9));
    // Unlike the ring placer, which reports true for a party user, this one reports false.
    EXPECT_FALSE(Run(by_party));
    battle_test::condition_use_t<logic::add_trap_ex_t> empty(*system_, npc, npc, row_of(10));
    EXPECT_FALSE(Run(empty));
    battle_test::condition_use_t<logic::add_trap_ex_t> no_share(*system_, npc, npc, row_of(11));
    EXPECT_FALSE(Run(no_share));
    EXPECT_TRUE(system_->lowers.empty());
    // The same entry 9 works for the computer unit, so the first refusal was due to the user and
    // not to the entry.
    battle_test::condition_use_t<logic::add_trap_ex_t> laid(*system_, npc, npc, row_of(9));
    EXPECT_TRUE(Run(laid));
    EXPECT_FALSE(system_->lowers.empty());
}

TEST_F(TrapActionsTest, AZoneGoesUnderTheUserOrItsLineNamesWhatIsInTheWay) {
    Open();
    const auto user = Unit(unit::kOrdinaryEnemyFlag, 4, 3);
    {
        // The plain trap lies on the user's own cell. A zone may join it there, which is why two
        // objects are counted after the first use.
        Lay(kPlainTrap, 4, 3);
        battle_test::condition_use_t<logic::add_zone_t> use(*system_, user, user,
                                                            row_t(35, kZone, kNan, kNan));
        EXPECT_TRUE(use.action.is_hit(use.target));
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        EXPECT_EQ(Lines(use), std::vector<std::string>{"[ff8000]Imp[] stands in a zone"});
        // The zone's discard order is the variant with 3, where the trap placers above use the one
        // with 4.
        EXPECT_NE(dynamic_cast<const act::discard_object_t<3>*>(use.act.suborders.front().get()),
                  nullptr);
        EXPECT_EQ(Traps().size(), 2u);
    }
    {
        battle_test::condition_use_t<logic::add_zone_t> use(*system_, user, user,
                                                            row_t(35, kZone, kNan, kNan));
        // The zone from the first use is now in the way, and the line names it, not the plain trap
        // under it. is_hit and apply both refuse, yet only one line may appear, so they must not
        // each log it.
        EXPECT_FALSE(use.action.is_hit(use.target));
        EXPECT_FALSE(use.action.apply(use.subject(), use.target));
        EXPECT_EQ(Lines(use), std::vector<std::string>{"[40ff40]Marsh[] is in the way"});
        EXPECT_EQ(Traps().size(), 2u);
    }
}

}  // namespace
