// The party entering a floor: the player's cell and facing, HP carried over,
// the companions beside it in order, the HUD, the condition refresh, the
// character switch and the queries over the line of companions.
#include "battle/system/player_setup.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>

#include "battle/driver/battle_main.h"
#include "battle/system/floor_queries.h"
#include "battle/system/party_conditions.h"
#include "battle/system/player_hud.h"
#include "battle/tests/party_test_support.h"
#include "battle/units/companion_line.h"
#include "battle/units/companion_placement.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_view.h"
#include "battle/units/valet_unit.h"
#include "core/driver.h"
#include "data/camp_switch.h"
#include "data/rules/party_ops.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "interface/actors/actor_table.h"
#include "interface/commands/implement.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;
namespace stratum = vessik::stratum;
using Interface = vessik::Interface::command_kind_t;
using stratum::point_t;

// Room 1 covers x 1 to 5 and room 2 x 7 to 11, both on rows 1 to 3, joined by the corridor cell
// (6, 1). Their centres are therefore (3, 2) and (9, 2), which the placement tests rely on.
const std::vector<std::string> kTwoRooms = {
    "##############", "#11111+22222##", "#11111#22222##", "#11111#22222##", "##############",
};
constexpr std::int32_t kNone = stratum::grid_none;

// The tests place a party on a small drawn floor, then read the units in the system, the saved
// status and the commands recorded in pushed_. Records 100 to 102 are characters whose
// base_stat[0] becomes their maximum HP (100, 50 and 200), 300 and 301 are companions, and 500 is
// a 2 x 2 unit.
class PlayerSetupTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 100\nkind 1\nsize 1\nbase_stat[0] 100\n"
            "record\nid 101\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 102\nkind 1\nsize 1\nbase_stat[0] 200\n"
            "record\nid 10\nkind 1\nsize 1\nmodel_id 0x21FFFFFF\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 30\n"
            "record\nid 301\nkind 1\nsize 1\nbase_stat[0] 30\n"
            "record\nid 500\nkind 1\nsize 2\n");
        data::BTL_EnterPlayer(100);
        // Script variable 0 holds the id of the current character; switch_player writes the new id
        // there.
        data::set_ivalue(0, 100);
    }
    // Copies keep the order in which they were pushed. A copy's after field is an index into
    // pushed_, so it has to be looked up before pushed_ is cleared or it points at the wrong
    // command.
    std::vector<battle_test::pushed_t> Of(Interface kind) const {
        std::vector<battle_test::pushed_t> found;
        for (const auto& record : pushed_)
            if (record.kind == kind) found.push_back(record);
        return found;
    }
    // The two lists are independent: avalet is the set of active companions and dvalet maps ids to
    // their records, where indexing alone creates a default one. Calls add to what is there and
    // clear nothing.
    static void ActivateValets(std::initializer_list<std::int32_t> active,
                               std::initializer_list<std::int32_t> with_records) {
        for (const std::int32_t id : active) data::sections().avalet.change().insert(id);
        for (const std::int32_t id : with_records) data::sections().dvalet.change()[id];
    }
    // This is the corner with the smallest x and y, which for a unit of size 1 is its whole area.
    static point_t Cell(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }
    // The actor table loads afresh from the test's records; the battle,
    // whose actors read their records, is released before the table goes.
    struct ActorTableForTheTest {
        ActorTableForTheTest() { vessik::Interface::unload_actor_table(); }
        // Locals declared after this guard are destroyed before it, so unit pointers held by the
        // test are gone by the time the battle is released.
        ~ActorTableForTheTest() {
            battle::_BTL_Release();
            vessik::Interface::unload_actor_table();
        }
    };
};

TEST_F(PlayerSetupTest, WithoutACellThePlayerStandsAtTheCentreOfTheRoomTheEngineNames) {
    battle::system_t& system = Floor(kTwoRooms);
    // The generator is copied, so predicting the draw does not advance the one the placement will
    // use.
    auto next = system.rlocate;
    const std::uint32_t draw = next.next();
    // The draw modulo the number of rooms picks the room: an even draw gives room 1, an odd one
    // room 2.
    const point_t centre = draw % 2 == 0 ? point_t{3, 2} : point_t{9, 2};
    // The second call places the party again on a floor that already has one. It must reach the
    // same centre and leave a single party unit. Passing -1 as the facing gives 4.
    for (int call = 0; call < 2; ++call) {
        ASSERT_TRUE(battle::place_party(kNone, kNone, -1, true)) << call;
        const auto player = battle::active_player(system);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(Cell(*player), centre) << call;
        EXPECT_EQ(player->direction(), 4) << "facing south";
    }
    std::size_t party = 0;
    // Bit 0 of the flags marks the units counted here as party members.
    for (const auto& [id, object] : system.units)
        party += (static_cast<const unit::unit_t&>(*object).flags() & 1u) != 0;
    EXPECT_EQ(party, 1u) << "the second placement replaces the first unit";
    EXPECT_EQ(system.player_cell, stratum::grid_index(centre));
    EXPECT_EQ(system.ui().hud_values().record_id, 100) << "the first set-up fills the HUD";
}

TEST_F(PlayerSetupTest, AFloorWithoutRoomsFailsTheSetUpWithAnErrorLine) {
    // The map has corridor cells but no room digits, so there is no centre to fall back on. One
    // missing coordinate, as in {kNone, 3}, is enough to need that fallback.
    battle::system_t& system = Floor({"#####", "#+++#", "#####"});
    EXPECT_FALSE(battle::set_player(system, 100, {kNone, 3}, 4, true).ok);
    EXPECT_NE(LogLines().back().find("error"), std::string::npos);
    // A failed set-up must not leave a half-made player behind in the system.
    EXPECT_TRUE(system.units.empty());
    EXPECT_TRUE(battle::set_player(system, 100, {2, 1}, 4, true).ok)
        << "a given cell needs no room";
    EXPECT_FALSE(battle::set_player(system, 4242, {2, 1}, 4, true).ok) << "no unit record";
}

TEST_F(PlayerSetupTest, TheStoredHpIsCarriedOverWithinTheNewMaximum) {
    battle::system_t& system = Floor(kTwoRooms);
    data::BTL_EnterPlayer(101);
    data::BTL_EnterPlayer(102);
    // The stored HP is brought into the range from 1 to the unit's maximum: 0 becomes 1, and 1e9
    // becomes 100 for character 100.
    data::status_instance().change().hp = 0.0;
    ASSERT_TRUE(battle::set_player(system, 100, {2, 2}, 4, true).ok);
    EXPECT_DOUBLE_EQ(data::status_instance().get().hp, 1.0) << "never below 1";
    // The first unit is removed so that the next set-up starts on an empty floor with the new
    // stored HP.
    system.units.clear();
    data::status_instance().change().hp = 1e9;
    ASSERT_TRUE(battle::set_player(system, 100, {2, 2}, 4, true).ok);
    const double full = battle::active_player(system)->max_hp();
    ASSERT_EQ(full, 100.0);
    EXPECT_DOUBLE_EQ(data::status_instance().get().hp, full) << "limited to the maximum";
    // Going from 80 HP to character 101, with a maximum of 50, cuts the HP to 50. The loss is
    // lasting: character 102 could hold 200 but still gets 50, since the earlier value is not
    // remembered.
    data::status_instance().change().hp = 80.0;
    ASSERT_TRUE(battle::switch_player(battle::kSwitchPlacement, false, 101));
    EXPECT_DOUBLE_EQ(data::status_instance().get().hp, 50.0) << "a lower maximum lowers it";
    ASSERT_TRUE(battle::switch_player(battle::kSwitchPlacement, false, 102));
    EXPECT_DOUBLE_EQ(data::status_instance().get().hp, 50.0) << "a higher one keeps it";
    EXPECT_EQ(data::ivalue_at(0), 102);
}

// If the ids contain a form passive, before is the list without the forms, and after is the full
// list with one mark appended for each form. So {7, 0x24000011, 0x24000035} gives {7} before and
// two marks after. Without a form both lists are empty, even though ids is not, which is how a
// caller can tell that there is nothing to do.
TEST(LevelResultListsTest, TheFormPassivesLeaveBeforeAndGainTheirMarksAfter) {
    const struct {
        std::vector<std::int32_t> ids, before, after;
    } cases[] = {
        {{7, 0x24000011, 0x24000035}, {7}, {7, 0x24000011, 0x24000035, 0x24800001, 0x24800003}},
        {{0x24000012}, {}, {0x24000012, 0x24800002}},
        {{7, 9}, {}, {}},  // the routine is not called
    };
    for (const auto& c : cases) {
        const battle::level_result_lists_t lists = battle::level_result_lists(c.ids);
        EXPECT_EQ(lists.before, c.before);
        EXPECT_EQ(lists.after, c.after);
    }
}

TEST_F(PlayerSetupTest, CompanionsWithRecordsComeFirstBesideTheLeader) {
    battle::system_t& system = Floor(kTwoRooms);
    // Both companions are active but 301 alone has a record, so it goes ahead of 300 although its
    // id is higher.
    ActivateValets({300, 301}, {301});
    const auto result = battle::set_player(system, 100, {3, 2}, 0, true);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.companions.size(), 2u);
    const auto first = battle::find_companion(system, 301, false);
    const auto second = battle::find_companion(system, 300, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(battle::companion_order_key(system, *first), (battle::listener_key_t{0, false}));
    EXPECT_EQ(battle::companion_order_key(system, *second), (battle::listener_key_t{1, false}));
    // Directions count clockwise in eighths from north at 0, and y grows southward. From (3, 2)
    // facing 0, the first quarter turn gives 2, east, and the next gives 4, south.
    EXPECT_EQ(Cell(*first), (point_t{4, 2})) << "the leader faces north: the search runs east";
    EXPECT_EQ(Cell(*second), (point_t{3, 3})) << "then turned right again: south";
    EXPECT_EQ(first->direction(), 0) << "companions face as the leader";

    // The line runs player, 301, 300. Looking back from the first companion yields the player,
    // while looking on from the last yields null, so callers have to expect null at the end.
    const auto player = battle::active_player(system);
    EXPECT_EQ(battle::companion_before(system, *first, true, true), player);
    EXPECT_EQ(battle::companion_before(system, *second, true, true), first);
    EXPECT_EQ(battle::companion_after(system, *first, true), second);
    EXPECT_EQ(battle::companion_after(system, *second, true), nullptr) << "the last";
    EXPECT_EQ(battle::first_companion(system, true), first);
    EXPECT_EQ(battle::last_living_companion(system), second);
    EXPECT_EQ(battle::count_living_companions(system), 2);
    // The player has no place among the companions, so its key is the marker 0xFFFFFFFF instead of
    // an index.
    EXPECT_EQ(battle::companion_order_key(system, *player),
              (battle::listener_key_t{0xFFFFFFFF, false}));
    // This unit shares record 300 with the second companion but was added by hand. It gets
    // 0x7FFFFFFF and not 1, so the place in the line belongs to the unit and not to its record id.
    const auto stranger = AddUnit(system, 300, 8, 2, /*flags=*/0x0100);
    EXPECT_EQ(battle::companion_order_key(system, *stranger),
              (battle::listener_key_t{0x7FFFFFFF, false}));
    EXPECT_FALSE(battle::can_enter_companion(system, 301)) << "already on the floor";
}

TEST_F(PlayerSetupTest, AFallenCompanionIsAliveButNotLiving) {
    battle::system_t& system = Floor(kTwoRooms);
    // Neither companion has a record, so they line up as 300, then 301, and the one about to fall
    // stands directly behind the player.
    ActivateValets({300, 301}, {});
    ASSERT_TRUE(battle::set_player(system, 100, {3, 2}, 0, true).ok);
    const auto fallen = battle::find_companion(system, 300, false);
    const auto standing = battle::find_companion(system, 301, false);
    ASSERT_NE(fallen, nullptr);
    // At 0 HP the unit stays on the floor. The last argument of is_unit_alive and find_companion
    // decides whether such a unit counts: with false it is still found, with true it is not.
    static_cast<unit::valet_unit_t&>(*fallen).set_hp_value(0.0);
    EXPECT_TRUE(battle::is_unit_alive(system, 300, false));
    EXPECT_FALSE(battle::is_unit_alive(system, 300, true));
    EXPECT_EQ(battle::find_companion(system, 300, true), nullptr);
    EXPECT_FALSE(battle::is_unit_alive(system, 0, false));
    EXPECT_EQ(battle::count_living_companions(system), 1);
    // The last argument makes the search skip the fallen. From 301 it passes over 300 and reaches
    // the player; with false it stops at 300.
    EXPECT_EQ(battle::companion_before(system, *standing, true, true),
              battle::active_player(system))
        << "the fallen one ahead is passed over";
    EXPECT_EQ(battle::companion_before(system, *standing, true, false), fallen);
    // The player's HP is a fraction, and less than 1 counts as fallen: 0.5 is above zero and still
    // does not make it a leader.
    data::status_instance().change().hp = 0.5;
    EXPECT_EQ(battle::companion_before(system, *fallen, true, true), nullptr)
        << "the player below 1 HP does not lead";
}

TEST_F(PlayerSetupTest, TheSearchTurnsAQuarterFromTheLeadersFacing) {
    // The first cell tried lies at facing + 2, modulo 8. Facing 7 gives 9, which wraps to 1,
    // north-east, so the companion lands on (4, 1). With keep set the facing is used as it is: 2
    // stays east and gives (4, 2) instead of (3, 3).
    const struct {
        std::int32_t facing;
        bool keep;
        point_t cell;
    } cases[] = {
        {0, false, {4, 2}},
        {7, false, {4, 1}},
        {2, false, {3, 3}},
        {2, true, {4, 2}},
    };
    for (const auto& c : cases) {
        // An entry left from the round before would make set_player bring a companion in by
        // itself, and that one could take the cell being checked.
        data::sections().avalet.change().clear();  // each round places its own
        battle::system_t& system = Floor(kTwoRooms);
        ASSERT_TRUE(battle::set_player(system, 100, {3, 2}, c.facing, true).ok);
        const auto placed = battle::place_companion(system, 300, 0, c.keep, nullptr, nullptr,
                                                    nullptr, nullptr, false, true);
        ASSERT_NE(placed.unit, nullptr) << c.facing << " " << c.keep;
        EXPECT_EQ(Cell(*placed.unit), c.cell) << c.facing << " " << c.keep;
        battle::_BTL_Release();
    }
}

TEST_F(PlayerSetupTest, WithoutKeepHpACompanionEntersWhole) {
    for (const bool keep : {false, true}) {
        data::sections().avalet.change().clear();  // each round places its own
        battle::system_t& system = Floor(kTwoRooms);
        ASSERT_TRUE(battle::set_player(system, 100, {3, 2}, 0, true).ok);
        // The companion's stored HP is set to 0 after the player's set-up and before the placement
        // that reads it. Keeping HP raises it to 1, the same lower limit as the player's;
        // otherwise the companion enters at its maximum.
        data::status_instance().change().valets[300].change().hp = 0.0;
        const auto placed = battle::place_companion(system, 300, 0, false, nullptr, nullptr,
                                                    nullptr, nullptr, false, keep);
        ASSERT_NE(placed.unit, nullptr) << keep;
        EXPECT_DOUBLE_EQ(placed.unit->current_hp(), keep ? 1.0 : placed.unit->max_hp()) << keep;
        battle::_BTL_Release();
    }
}

TEST_F(PlayerSetupTest, TheCockpitWaitsForTheHoldAndTheSourceHidesTheActor) {
    battle::system_t& system = Floor(kTwoRooms);
    ASSERT_TRUE(battle::set_player(system, 100, {3, 2}, 0, true).ok);
    // Clearing here drops the commands of the player's set-up, so the two cockpits and the single
    // show counted below come from the companion's placement.
    pushed_.clear();
    std::shared_ptr<const void> hold = std::make_shared<int>(1);
    std::shared_ptr<const void> source = std::make_shared<int>(2);
    // Source and hold are optional and passed by address; other tests pass null for both. The
    // local pointers keep them alive, so the weak watches in the recorded commands can still be
    // locked and compared below.
    const auto placed = battle::place_companion(system, 300, 0, false, &source, nullptr, &hold,
                                                nullptr, false, true);
    ASSERT_NE(placed.unit, nullptr);
    const auto cockpits = Of(Interface::valet_cockpit);
    ASSERT_EQ(cockpits.size(), 2u) << "the set-up view's and the hold's";
    // The after indexes give the chain: the first cockpit follows the adding of the actor at once,
    // the second follows a wait on the hold.
    const auto& actor = pushed_[std::size_t(cockpits[0].after)];
    EXPECT_EQ(actor.kind, Interface::add_actor);
    const auto& wait = pushed_[std::size_t(cockpits[1].after)];
    EXPECT_EQ(wait.kind, Interface::wait_watch);
    EXPECT_EQ(wait.watch.lock(), hold);
    const auto shows = Of(Interface::show_actors);
    ASSERT_EQ(shows.size(), 1u);
    // The actor is hidden first, and the command that shows it again depends on that hide and
    // watches the source.
    EXPECT_EQ(pushed_[std::size_t(shows[0].after)].kind, Interface::hide_actors);
    EXPECT_EQ(shows[0].watch.lock(), source);
}

TEST_F(PlayerSetupTest, TheViewsFollowTheModeTheRecordAndTheFlags) {
    battle::system_t& system = Floor(kTwoRooms);
    ASSERT_TRUE(battle::set_player(system, 100, {3, 2}, 0, true).ok);
    ActivateValets({}, {});
    const auto placed = battle::place_companion(system, 300, 0, false, nullptr, nullptr, nullptr,
                                                nullptr, false, true);
    ASSERT_NE(placed.unit, nullptr);
    // A companion's view has a cockpit in the restore mode and none in the presentation mode. The
    // HP gauge comes last in both, so code adding commands to a view should keep them ahead of it.
    for (const auto& [mode, cockpits] :
         {std::pair{battle::kRestoreView, 1u}, std::pair{battle::kPresentationView, 0u}}) {
        pushed_.clear();
        battle::make_unit_actor(system, *placed.unit, mode, vessik::Interface::role_t::setup);
        EXPECT_EQ(Of(Interface::valet_cockpit).size(), cockpits) << mode;
        EXPECT_EQ(pushed_.back().kind, Interface::hp_gauge) << "the gauge after the cockpit";
    }

    // Two part commands are pushed for both players. Record 10 carries a model id and yields real
    // part ids; record 100 has none, and its parts are sent as 0 instead of being left out.
    const struct {
        std::int32_t record;
        std::vector<std::int32_t> parts;
    } players[] = {{10, {0x2E000020, 0x30000020}}, {100, {0, 0}}};
    for (const auto& p : players) {
        pushed_.clear();
        auto player = AddPlayer(system, p.record, 8, 2);
        battle::make_unit_actor(system, *player, battle::kSetupView,
                                vessik::Interface::role_t::setup);
        std::vector<std::int32_t> parts;
        for (const auto& record : Of(Interface::set_actor_part)) parts.push_back(record.ints[1]);
        EXPECT_EQ(parts, p.parts) << p.record;
    }

    // Flag 0x0400 changes three fields of the actor's start values together: kind 8, aura kind 5
    // and unit flag 1. The same record without the flag keeps both kinds at 0.
    const auto marked = AddUnit(system, 300, 9, 2, /*flags=*/0x0400);
    const auto init = battle::unit_actor_init(system, *marked);
    EXPECT_EQ(init->kind, 8);
    EXPECT_EQ(init->aura.kind, 5);
    EXPECT_EQ(init->unit_flag, 1);
    const auto plain = battle::unit_actor_init(system, *AddUnit(system, 300, 10, 2));
    EXPECT_EQ(plain->kind, 0);
    EXPECT_EQ(plain->aura.kind, 0);
}

TEST_F(PlayerSetupTest, AHidingTrapFadesOutWhileHiddenAndInOnceFound) {
    WriteRecords(
        "table btUnit\n"
        "record\nid 2100\nkind 3\nflags71 1\n"
        "record\nid 2101\nkind 3\n");
    battle::system_t& system = Floor(kTwoRooms);
    std::array<std::uint8_t, info::difficultyinf_t::kRecordSize> difficulty{};
    // The difficulty reads from this array and does not copy it: byte 192 is changed in the loop
    // below and the checks see the change. The array has to stay in place while they run.
    system.difficulty = info::difficultyinf_t(difficulty.data());
    enum class fade_t { none, in, out };
    // Here ext true means the trap is still hidden. Fading needs a record with flags71 set and a
    // difficulty that does not reveal traps; the hidden state then picks the direction.
    const struct {
        std::int32_t record;
        bool ext;
        std::uint8_t difficulty_flags;
        fade_t fade;
    } cases[] = {
        {2100, true, 0, fade_t::out},
        {2100, false, 0, fade_t::in},
        {2100, true, 1, fade_t::none},  // the difficulty reveals everything
        {2101, true, 0, fade_t::none},  // a trap that never hides
    };
    for (const auto& c : cases) {
        difficulty[192] = c.difficulty_flags;
        pushed_.clear();
        // The trap is a plain local that is not added to system.units; building its actor needs
        // just the object and its id.
        const unit::ltrap_t trap({&system,
                                  unit::next_object_id(system.serial_counter),
                                  info::find_unitinf(c.record),
                                  nullptr,
                                  {2, 2}},
                                 0, c.ext, unit::kUnlimitedTurns);
        battle::make_lower_actor(system, trap, battle::kSetupView,
                                 vessik::Interface::role_t::setup);
        const auto fades = Of(Interface::fade_actor);
        ASSERT_EQ(fades.size(), c.fade == fade_t::none ? 0u : 1u) << c.record << c.ext;
        if (fades.empty()) continue;
        // One command serves both directions, and its flag tells them apart: true fades in, false
        // fades out.
        EXPECT_EQ(fades[0].flag, c.fade == fade_t::in) << c.record << c.ext;
        EXPECT_EQ(fades[0].actor, trap.id());
        EXPECT_EQ(pushed_[std::size_t(fades[0].after)].kind, Interface::add_actor);
        EXPECT_EQ(pushed_.back().kind, Interface::footer) << "the footer follows the fade";
    }
}

TEST_F(PlayerSetupTest, TheHudShowsTheMpGainedAQuarterSecondLater) {
    battle::system_t& system = Floor(kTwoRooms);
    auto& vars = data::ivalue_section();
    // The section is sized to 23 so that index 22, the highest one these tests use, exists.
    // Variable 14 holds the maximum MP.
    vars.resize(23, 0);
    vars[14] = 9;
    unit::set_player_mp(7);
    auto player = AddPlayer(system, 100, 3, 2);
    // The flag says that one point of the current 7 was just regained. The HUD therefore starts
    // from 7 - 1 = 6, and a gauge command with 7 of 9 follows a wait of 0.25 seconds. The call
    // clears the flag, so a gain is played once.
    system.mp_regenerated = true;
    battle::show_player_hud(system, player);
    EXPECT_EQ(system.ui().hud_values().mp, 6);
    EXPECT_EQ(system.ui().hud_values().max_mp, 9);
    EXPECT_FALSE(system.mp_regenerated);
    const auto waits = Of(Interface::wait);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_DOUBLE_EQ(waits[0].seconds, 0.25);
    const auto gauges = Of(Interface::show_mp);
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0].ints, (std::vector<std::int32_t>{7, 9}));
    const auto marks = Of(Interface::mp_gain_mark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].ints, (std::vector<std::int32_t>{6}));
    const auto sounds = Of(Interface::sound);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].text, "sc299");

    pushed_.clear();
    // The second call finds the flag cleared, so it shows 7 MP straight away and plays no sound.
    data::status_instance().change().hp = 0.5;
    battle::show_player_hud(system, player);
    EXPECT_EQ(system.ui().hud_values().mp, 7) << "no gain this time";
    EXPECT_EQ(system.ui().hud_values().hp, 0.0) << "below 1 shows 0";
    EXPECT_TRUE(Of(Interface::sound).empty());
}

TEST_F(PlayerSetupTest, TheHudsDpIsHeldWithinTheLargestDeviltryRank) {
    // The ranks 10, 20 and 30 go with needs of 5, 99 and 100. A need of 100 is left out, so the
    // largest rank that counts is 20 and not 30.
    WriteRecords(
        "table btSkill\nrecord\nid 0x10000001\nrank 10\nrecord\nid 0x10000002\nrank 20\n"
        "record\nid 0x10000003\nrank 30\n");
    WriteRecords(
        "table btDeviltry\nrecord\nid 0x10000001\nneed 5\ntarget 0x10000001\n"
        "record\nid 0x10000002\nneed 99\ntarget 0x10000002\n"
        "record\nid 0x10000003\nneed 100\ntarget 0x10000003\n");
    battle::system_t& system = Floor(kTwoRooms);
    auto player = AddPlayer(system, 100, 3, 2);
    // A stored 25 is cut to the maximum of 20. The value 12.5 is within it and shows as the whole
    // number 12.
    for (const auto& [stored, shown] : {std::pair{25.0f, 20}, std::pair{12.5f, 12}}) {
        unit::set_player_dp(stored);
        battle::show_player_hud(system, player);
        EXPECT_EQ(system.ui().hud_values().max_dp, 20) << "need 100 is out of reach";
        EXPECT_EQ(system.ui().hud_values().dp, shown) << stored;
    }
}

TEST_F(PlayerSetupTest, TheGaugesNeedAPlayerOrCompanions) {
    battle::system_t& system = Floor(kTwoRooms);
    const auto kinds = [&] {
        std::vector<Interface> found;
        for (const auto& record : pushed_) found.push_back(record.kind);
        return found;
    };
    battle::show_party_gauges(system, vessik::Interface::role_t::setup);
    EXPECT_TRUE(kinds().empty()) << "neither";
    // Companion 300 gets a record without being active, and that is enough for the finishing
    // command. No DP gauge appears, since that needs a player.
    ActivateValets({}, {300});
    battle::show_party_gauges(system, vessik::Interface::role_t::setup);
    EXPECT_EQ(kinds(), (std::vector<Interface>{Interface::cockpit_finish}));
    pushed_.clear();
    AddPlayer(system, 100, 3, 2);
    battle::show_party_gauges(system, vessik::Interface::role_t::setup);
    EXPECT_EQ(kinds(), (std::vector<Interface>{Interface::show_dp, Interface::cockpit_finish}));
    // Index 0 is the DP gauge, the first command pushed since the clear.
    EXPECT_EQ(pushed_[1].after, 0) << "the finish follows the DP gauge";
}

TEST_F(PlayerSetupTest, TheCarryOverIsConsumedOnceAndAbsentCompanionsLoseTheirEntries) {
    battle::system_t& system = Floor(kTwoRooms);
    auto& vars = data::ivalue_section();
    vars.resize(23, 0);
    // Variable 22 carries the carry-over request. A value of 1 is used up by the next condition
    // refresh and becomes -1, whether or not a condition was there to give back.
    vars[22] = 1;
    ActivateValets({300}, {300});
    // Companion 301 has stored conditions but is not active, so the placement must empty its list.
    // The empty list for an absent companion is deliberate, not a loss of data to be guarded
    // against.
    data::status_instance().change().valets[301].change().conditions.entries.push_back({7, 0});
    ASSERT_TRUE(battle::place_party(2, 0, 4, true));
    EXPECT_EQ(data::ivalue_at(22), -1) << "consumed though nothing was dropped";
    EXPECT_TRUE(data::status_instance().get().valets[301].get().conditions.entries.empty())
        << "301 did not come onto the floor";
    // Set again, the request is consumed by a direct refresh as well, so the rule does not depend
    // on going through place_party.
    vars[22] = 1;
    battle::refresh_party_conditions(system, nullptr, nullptr);
    EXPECT_EQ(data::ivalue_at(22), -1);
}

TEST_F(PlayerSetupTest, TheCarryOverGivesBackADroppedConditionAndKeepsThePersistentOnes) {
    constexpr std::int32_t kDropped = 0x24000050, kKept = 0x24000051;
    // The two conditions differ in flags: 0x24000050 has flag 1 and is dropped on entering a
    // floor, while 0x24000051 lacks it and stays.
    WriteRecords(
        "table btPassive\n"
        "record\nid 0x24000050\nkind 40\nflags 1\n"
        "record\nid 0x24000051\nkind 41\n");
    WriteRecords("table btCondition\nrecord\nid 0x24000050\nrecord\nid 0x24000051\n");
    WriteRecords(
        "table btSkill\nrecord\nid 0x1000055\n"
        "record\nid 0x1800055\neffect_kind 4\nparam[0] 0x24000050\nparam[1] 3\n");
    // A set is compared, so the order in which the unit holds its conditions does not matter.
    const auto ids = [](const unit::unit_t& u) {
        std::set<std::int32_t> found;
        for (const auto& [kind, entry] : *u.conditions()) found.insert(entry.id);
        return found;
    };
    for (const bool carry : {false, true}) {
        battle::system_t& system = Floor(kTwoRooms);
        auto& vars = data::ivalue_section();
        vars.resize(23, 0);
        vars[22] = carry ? 1 : 0;
        // Both rounds start from the same two stored conditions. Without the request just
        // 0x24000051 is left; with it 0x24000050 is back as well, and variable 22 goes from 1 to
        // -1 instead of staying 0.
        data::status_instance().change().conditions.entries = {{kDropped, 0}, {kKept, 0}};
        pushed_.clear();
        ASSERT_TRUE(battle::place_party(2, 0, 4, true));
        const auto player = battle::active_player(system);
        EXPECT_EQ(ids(*player), carry ? (std::set<std::int32_t>{kDropped, kKept})
                                      : (std::set<std::int32_t>{kKept}))
            << carry;
        EXPECT_EQ(data::ivalue_at(22), carry ? -1 : 0);
        const auto icons = Of(Interface::actor_condition);
        // The single icon command is expected in both rounds, so giving the condition back neither
        // hides the drop nor adds a second command.
        ASSERT_EQ(icons.size(), 1u) << "the drop shows";
        EXPECT_EQ(icons[0].actor, player->id());
        battle::_BTL_Release();
    }
}

TEST_F(PlayerSetupTest, TheSwitchTakesTheOldPlayerOutAtOnceAndItsActorLater) {
    // Both characters' records name no model: their actors take record 0.
    const ActorTableForTheTest actor_table;
    WriteRecords("table btActor\nrecord\nid 0\nkind_letter 83\nnumber 1\nscale 1\n");
    // With no battle there is no unit to replace; the call just stores the new id in variable 0
    // and succeeds. It therefore has to run before Floor creates the system.
    EXPECT_TRUE(battle::switch_player(battle::kSwitchPlacement, false, 77)) << "no battle";
    EXPECT_EQ(data::ivalue_at(0), 77);
    battle::system_t& system = Floor(kTwoRooms);
    data::BTL_EnterPlayer(101);
    ASSERT_TRUE(battle::set_player(system, 100, {3, 2}, 6, true).ok);
    const auto old = battle::active_player(system);
    // The value 7 is a marker: finding it on the new unit shows that the state came over with the
    // controller and was not built anew.
    battle::unit_pc_get(*old).exit_cell = 7;
    // The controllers are copied before the switch, as the old unit may no longer hold them
    // afterwards.
    const auto controllers = old->controllers();
    pushed_.clear();
    ASSERT_TRUE(battle::switch_player(battle::kSwitchPlacement, false, 101));
    const auto now = battle::active_player(system);
    ASSERT_NE(now, old);
    EXPECT_EQ(now->controllers().pc, controllers.pc) << "the new unit takes the old controllers";
    EXPECT_EQ(now->controllers().ai, controllers.ai);
    EXPECT_EQ(battle::unit_pc_get(*now).exit_cell, 7);
    // The logic drops the old unit during the call, while its actor is still on screen. The two
    // lifetimes differ, so an actor id may outlast its unit.
    EXPECT_FALSE(system.units.contains(old->id()));
    EXPECT_EQ(Cell(*now), (point_t{3, 2}));
    EXPECT_EQ(now->direction(), 6);
    // Read backwards through after, the erase waits for a delay of 1/6 second, and that delay
    // waits for the swap hold to be released.
    const auto erases = Of(Interface::erase_actor);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(erases[0].actor, old->id());
    const auto& wait = pushed_[std::size_t(erases[0].after)];
    EXPECT_EQ(wait.kind, Interface::wait);
    EXPECT_DOUBLE_EQ(wait.seconds, 1.0 / 6.0);
    const auto& hold = pushed_[std::size_t(wait.after)];
    EXPECT_EQ(hold.kind, Interface::wait_watch);
    EXPECT_EQ(Of(Interface::swap_actor).size(), 2u);
    // The new actor's chain ran at once in the idle set-up container, so the
    // callback that held the swap hold last has run and been released.
    EXPECT_TRUE(hold.watch.expired());

    // The old actor stays until 1/6 s of scene time after the hold expired.
    auto& actors = system.ui().implement().actors();
    ASSERT_NE(actors.find_actor(old->id()), nullptr);
    // Three passes of 0.05 make 0.15 seconds, still short of 1/6 (about 0.167). The fourth brings
    // it to 0.2, and the erase runs.
    for (int pass = 1; pass <= 3; ++pass) {
        system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.05));
        EXPECT_NE(actors.find_actor(old->id()), nullptr) << pass;
    }
    system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.05));
    EXPECT_EQ(actors.find_actor(old->id()), nullptr) << "erased once 0.2 s have passed";
    EXPECT_NE(actors.find_actor(now->id()), nullptr);
}

// A camp whose process runs, registered for the test's length.
class running_camp_t final : public data::camp_switch_i {
public:
    // A raw pointer to this object is registered, so the destructor must clear it or the switch
    // code would call a dead object. It resets to null and not to an earlier camp, so two of these
    // must not overlap.
    running_camp_t() { data::set_camp_switch(this); }
    ~running_camp_t() override { data::set_camp_switch(nullptr); }
    bool camp_running() override { return true; }
    void player_switched(std::int32_t) override {}
};

TEST_F(PlayerSetupTest, ABusyDriverRefusesTheSwitchUnlessForcedOrTheCampRuns) {
    battle::system_t& system = Floor(kTwoRooms);
    data::BTL_EnterPlayer(101);
    ASSERT_TRUE(battle::set_player(system, 100, {3, 2}, 4, true).ok);
    std::shared_ptr<battle::main_t> driver = battle::make_battle_main(system);
    // The presentation has caught up with the logic; a window stays open.
    system.turn.driver_counters = {system.turn.first_counter, system.turn.second_counter};
    auto presentation = std::make_shared<int>(0);
    ASSERT_TRUE(driver->open_window_quiet(presentation));
    // A second call while the first window is open, here with an empty handle, returns false.
    EXPECT_FALSE(driver->open_window_quiet({}));
    EXPECT_FALSE(system.driver_idle());

    // A refused switch must come before any change: variable 0 still names 100, so the caller can
    // simply try again later.
    EXPECT_FALSE(battle::switch_player(battle::kSwitchPlacement, false, 101));
    EXPECT_EQ(data::ivalue_at(0), 100) << "nothing changed";
    {
        // The camp is registered for this block alone. The forced switch after it meets the same
        // busy driver without a running camp.
        const running_camp_t camp;
        EXPECT_TRUE(battle::switch_player(battle::kSwitchPlacement, false, 101));
    }
    EXPECT_EQ(battle::active_player(system)->current_record().id(), 101);
    EXPECT_TRUE(battle::switch_player(battle::kSwitchPlacement, true, 100)) << "forced";
    EXPECT_EQ(data::ivalue_at(0), 100);

    // Without a driver nothing waits.
    presentation.reset();
    // system.driver is a weak reference, so it expires once the last owner lets go. Ending the
    // node is not enough while the local pointer lives, which is why that is reset too.
    vessik::node_suicide(driver.get());
    driver.reset();
    ASSERT_TRUE(system.driver.expired());
    EXPECT_TRUE(system.driver_idle());
    EXPECT_TRUE(battle::switch_player(battle::kSwitchPlacement, false, 101));
    EXPECT_EQ(data::ivalue_at(0), 101);
}

TEST_F(PlayerSetupTest, ThePlayersTriggerNeedsTheFlagAndAUnitThatAnswersTheType) {
    WriteRecords("table btUnit\nrecord\nid 103\nkind 1\nsize 1\nbase_stat[0] 100\nflags70 32\n");
    WriteRecords("table btPassive\nrecord\nid 0x24000005\nkind 7\n");
    battle::system_t& system = Floor(kTwoRooms);
    EXPECT_TRUE(battle::active_player_triggers(system, 1).empty()) << "no player";
    // A standing player answers type 1. A fallen one answers 16 and 17 but not 1 or 22, and one
    // under the blocking condition answers 22 but not 1 or 16. Fallen and blocked together, it
    // does not answer 17 either. Record 100 has no trigger flag and gives nothing even when it is
    // healthy.
    const struct {
        std::int32_t record;
        double hp;
        bool blocked;  // under condition 0x24000005
        std::int32_t type;
        bool answers;
    } cases[] = {
        {103, 50.0, false, 1, true},  {100, 50.0, false, 1, false},  // no trigger flag
        {103, 0.5, false, 1, false},  {103, 0.5, false, 16, true},   // fallen
        {103, 0.5, false, 17, true},  {103, 0.5, false, 22, false},  //
        {103, 50.0, true, 1, false},  {103, 50.0, true, 22, true},   // blocked
        {103, 50.0, true, 16, false}, {103, 0.5, true, 17, false},
    };
    for (const auto& c : cases) {
        // The old player goes first, and HP and conditions are written before AddPlayer, so the
        // new unit is built from this row's state and nothing is left from the row before.
        system.units.clear();
        data::status_instance().change().hp = c.hp;
        data::status_instance().change().conditions.entries.clear();
        if (c.blocked)
            data::status_instance().change().conditions.entries.push_back({0x24000005, 1});
        AddPlayer(system, c.record, 3, 2);
        const auto entries = battle::active_player_triggers(system, c.type);
        // An entry holds the player's record id, 0 and the type asked for. A player that does not
        // answer gives an empty list.
        const auto expected = c.answers ? std::vector<unit::trigger_entry_t>{{c.record, 0, c.type}}
                                        : std::vector<unit::trigger_entry_t>{};
        EXPECT_EQ(entries, expected)
            << c.record << " " << c.hp << " " << c.blocked << " " << c.type;
    }
}

TEST_F(PlayerSetupTest, TheOppositeDirectionLooksAtThePlayersCentre) {
    // Without a battle or a player there is nothing to look at, and the result is 4, south. That
    // differs from -1, which stands for a position with no direction: the player's own centre or
    // no cell.
    EXPECT_EQ(battle::_Btl_GetOppositeDir(0, 0, 0), 4) << "no battle";
    battle::system_t& system = Floor(kTwoRooms);
    EXPECT_EQ(battle::_Btl_GetOppositeDir(0, 0, 0), 4) << "no player";
    AddPlayer(system, 100, 5, 2);  // script cell (3, 0)
    // In grid cells the player at (5, 2) has its centre at (5.5, 2.5). Unit 500 at script cell (3,
    // -1) covers (5, 1) to (6, 2) with its centre at (6, 2), so the player lies half a cell west
    // and half a cell south of it: direction 5. With unit 0 the same cell gives 4.
    const struct {
        std::int32_t x, z, unit;
        std::int32_t dir;
    } cases[] = {
        {1, 0, 0, 2},       // west of the player: look east
        {3, -2, 0, 4},      // north: look south
        {3, 0, 0, -1},      // on the centre
        {3, -1, 0, 4},      // straight north
        {3, -1, 500, 5},    // a 2 x 2 there is centred half a cell east
        {kNone, 0, 0, -1},  // none
    };
    for (const auto& c : cases)
        EXPECT_EQ(battle::_Btl_GetOppositeDir(c.x, c.z, c.unit), c.dir) << c.x << "," << c.z;
}

}  // namespace
