// Holds between units: where the held unit is shown, how holds start, move
// to another holder, end and are bound anew, their saved form, and the
// hold a new player takes over from the old one.
#include "battle/units/unit_hold.h"

#include <gtest/gtest.h>

#include "battle/system/player_setup.h"
#include "battle/tests/party_test_support.h"
#include "battle/units/spawn_cells.h"
#include "data/rules/party_ops.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;
using Interface = vessik::Interface::command_kind_t;
using unit::area_t;
using unit::cell_t;

// Eight by six open cells inside a border, x from 1 to 8 and y from 1 to 6. The units below all
// stand inside, which leaves (0, 0) free to mean no cell.
const std::vector<std::string> kRoom = {
    "##########", "#11111111#", "#11111111#", "#11111111#",
    "#11111111#", "#11111111#", "#11111111#", "##########",
};

// Records 100 and 101 serve as players. Record 300 covers one cell and 500 covers 2 x 2, so tests
// can tell a hold's cell from the size of the unit shown there.
class UnitHoldTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 100\nkind 1\nsize 1\nbase_stat[0] 100\n"
            "record\nid 101\nkind 1\nsize 1\nbase_stat[0] 100\n"
            "record\nid 300\nkind 1\nsize 1\n"
            "record\nid 500\nkind 1\nsize 2\n");
    }
    static cell_t Cell(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }
};

// While the anchor still equals the start, the held unit is shown at the cell it was taken at,
// even three cells away as in the first row. Once the anchor differs, it is shown one step from
// the anchor in the hold's direction: anchor (4, 2) and direction 2, east, give (5, 2).
TEST_F(UnitHoldTest, TheHeldUnitIsShownAtTheHeldCellUntilTheHolderMoves) {
    battle::system_t& system = Floor(kRoom);
    const struct {
        const char* name;
        cell_t held;
        cell_t moved_anchor;  // (0, 0): the holder stays
        std::int32_t direction;
        cell_t shown;
    } cases[] = {
        {"unmoved, not adjacent", {2, 5}, {0, 0}, 4, {2, 5}},
        {"unmoved, east", {3, 2}, {0, 0}, 2, {3, 2}},
        {"moved two east", {3, 2}, {4, 2}, 2, {5, 2}},
        {"held south, moved south-west", {2, 3}, {1, 3}, 4, {1, 4}},
    };
    for (const auto& c : cases) {
        const auto holder = AddUnit(system, 300, 2, 2);
        const auto held = AddUnit(system, 300, c.held.x, c.held.y);
        const auto hold = unit::hug_t::make(*holder, *held);
        EXPECT_EQ(hold->direction, c.direction) << c.name;
        EXPECT_EQ(hold->start, (cell_t{2, 2})) << c.name;
        // Moving the anchor alone is enough; the holder's own area stays at (2, 2) and has no part
        // in the result.
        if (!(c.moved_anchor == cell_t{0, 0})) hold->anchor = c.moved_anchor;
        EXPECT_EQ(unit::held_position(*hold), c.shown) << c.name;
        // Rectangles leave out their far edge, so one cell at (5, 2) is {5, 2, 6, 3}.
        EXPECT_EQ(unit::held_rect(*hold),
                  (area_t{c.shown.x, c.shown.y, c.shown.x + 1, c.shown.y + 1}))
            << c.name;
        // The next row puts its holder at (2, 2) again, so this row's units leave the map first.
        system.units.clear();
    }
}

TEST_F(UnitHoldTest, TheStatesAndQueriesOfBothEnds) {
    battle::system_t& system = Floor(kRoom);
    const auto holder = AddUnit(system, 300, 2, 2);
    auto held = AddUnit(system, 500, 3, 3);  // 2 x 2, centred south-east
    for (const auto& u : {holder, held}) {
        EXPECT_EQ(u->hug_state(), 0);
        EXPECT_FALSE(u->in_hug());
    }
    // Directions run from 0 to 7 clockwise, so the opposite of 3 is 3 + 4 = 7.
    const auto [hold, facing] = unit::hug_t::start_hold(*holder, *held);
    EXPECT_EQ(hold->direction, 3);
    EXPECT_EQ(facing, 7) << "the held unit faces back towards the holder";
    // The state is -1 for the unit that holds, 1 for the one that is held and 0 for a unit in no
    // hold.
    EXPECT_EQ(holder->hug_state(), -1);
    EXPECT_EQ(held->hug_state(), 1);
    EXPECT_TRUE(holder->in_hug());
    EXPECT_TRUE(held->in_hug());
    EXPECT_EQ(holder->hug_target(), held);
    EXPECT_EQ(held->hugged_by(), holder);
    EXPECT_EQ(held->holding_hug(), hold);
    EXPECT_EQ(unit::hug_holder(hold), holder);
    EXPECT_EQ(unit::hug_held(hold), held);
    EXPECT_EQ(unit::held_rect(*hold), (area_t{3, 3, 5, 5})) << "the held unit's size";

    system.units.erase(held->id());
    // The map and this pointer both keep the unit alive. Both have to let go before the hold's
    // link to it runs out.
    held.reset();
    EXPECT_EQ(holder->hug_target(), nullptr);
    EXPECT_EQ(holder->hug_state(), -1) << "the hold stays until it is released";
    EXPECT_EQ(unit::held_rect(*hold), (area_t{3, 3, 4, 4})) << "1 x 1 once the unit is gone";
    EXPECT_EQ(unit::hug_held(nullptr), nullptr);
}

// A unit cannot hold and be held at once. When c takes hold of a, the hold that a had on b is
// destroyed, and b is free again although no call names it.
TEST_F(UnitHoldTest, ANewHoldOnAHolderEndsItsEarlierHoldWithoutATrace) {
    battle::system_t& system = Floor(kRoom);
    const auto a = AddUnit(system, 300, 2, 2);
    const auto b = AddUnit(system, 300, 3, 2);
    const auto c = AddUnit(system, 300, 2, 3);
    // A weak pointer watches the hold without keeping it alive, so expired() proves that no owner
    // is left.
    const std::weak_ptr<unit::hug_t> first = unit::hug_t::make(*a, *b);
    unit::hug_t::make(*c, *a);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(b->hug_state(), 0);
    EXPECT_EQ(b->hugged_by(), nullptr);
    EXPECT_EQ(a->hug_state(), 1);
    EXPECT_EQ(a->hug_target(), nullptr);
    EXPECT_EQ(c->hug_state(), -1);
}

TEST_F(UnitHoldTest, MovingAHoldToAnotherUnitKeepsItsGeometry) {
    battle::system_t& system = Floor(kRoom);
    const auto holder = AddUnit(system, 300, 2, 2);
    const auto first = AddUnit(system, 300, 3, 2);
    const auto second = AddUnit(system, 300, 6, 6);
    unit::unit_t::hold(*holder, *first);
    // The anchor is moved so that the hold has a geometry of its own to lose. The second unit
    // stands at (6, 6), south-east of the holder, so a hold worked out anew would not keep
    // direction 2 and the shown cell (5, 2).
    holder->own_hug()->anchor = {4, 2};
    unit::unit_t::hold(*holder, *second);
    const auto& hold = holder->own_hug();
    EXPECT_EQ(hold->held.id, second->id());
    EXPECT_EQ(hold->direction, 2);
    EXPECT_EQ(unit::held_position(*hold), (cell_t{5, 2}));
    EXPECT_EQ(first->hug_state(), 0);
    EXPECT_EQ(second->hugged_by(), holder);
}

TEST_F(UnitHoldTest, ReleasingAnswersTheHeldCellOrNothingWhenTheHeldUnitIsGone) {
    battle::system_t& system = Floor(kRoom);
    const auto holder = AddUnit(system, 300, 2, 2);
    auto held = AddUnit(system, 300, 3, 2);
    unit::unit_t::hold(*holder, *held);
    holder->own_hug()->anchor = {4, 2};
    {
        // The result owns both units while it lives. The inner block ends it before the second
        // half, where a leftover pointer would keep the held unit from going away.
        const unit::released_hold_t released = unit::unit_t::release_hold(*holder);
        // The cell answered is the one shown, a step east of the anchor (4, 2), and not (3, 2)
        // where the held unit itself stands.
        EXPECT_EQ(released.cell, (cell_t{5, 2}));
        EXPECT_EQ(released.holder, holder);
        EXPECT_EQ(released.held, held);
        EXPECT_EQ(holder->hug_state(), 0);
        EXPECT_EQ(held->hug_state(), 0);
    }

    // The same pair is bound again, this time to release a hold whose held unit is gone. The
    // answer is then empty on all sides, the holder included, but the hold must still be removed.
    unit::unit_t::hold(*holder, *held);
    system.units.erase(held->id());
    held.reset();
    const unit::released_hold_t empty = unit::unit_t::release_hold(*holder);
    EXPECT_EQ(empty.cell, (cell_t{0, 0}));
    EXPECT_EQ(empty.holder, nullptr);
    EXPECT_EQ(empty.held, nullptr);
    EXPECT_EQ(holder->own_hug(), nullptr) << "the expired hold is dropped";
}

TEST_F(UnitHoldTest, APositionOverrideMovesTheShownCellUntilItExpires) {
    battle::system_t& system = Floor(kRoom);
    const auto holder = AddUnit(system, 300, 2, 2);
    const auto held = AddUnit(system, 500, 5, 5);
    // The unit watches these cells without owning them, so an override lasts as long as the test
    // keeps its pointer.
    auto lasting = std::make_shared<const cell_t>(cell_t{3, 4});
    auto brief = std::make_shared<const cell_t>(cell_t{6, 1});
    held->push_position_override(lasting);
    held->push_position_override(brief);
    // The override pushed last wins, and the rectangle takes the unit's size: (6, 1) with 2 x 2
    // gives {6, 1, 8, 3}.
    EXPECT_EQ(held->effective_rect(), (area_t{6, 1, 8, 3}));
    brief.reset();
    EXPECT_EQ(held->effective_rect(), (area_t{3, 4, 5, 6})) << "the expired one is passed";
    const auto hold = unit::hug_t::make(*holder, *held);
    // A hold starts from the cell the unit is shown at, (3, 4) by the remaining override, and not
    // from its area at (5, 5).
    EXPECT_EQ(hold->held_cell, (cell_t{3, 4}));
    lasting.reset();
    // With no override left the unit's own area counts again, though the hold made above still
    // exists.
    EXPECT_EQ(held->effective_rect(), held->area());
}

TEST_F(UnitHoldTest, RelinkingTranslatesIdsAndDropsAHoldWhoseUnitIsMissing) {
    battle::system_t& system = Floor(kRoom);
    const auto holder = AddUnit(system, 300, 2, 2);
    const auto held = AddUnit(system, 300, 3, 2);
    // Held id 77, holder id 66, direction 2, then the anchor (4, 2), the start (2, 2) and the held
    // cell (3, 2). The ids are those of the saved battle, which relink_hug turns into current ones
    // through the map.
    const std::array<std::int32_t, 9> saved = {77, 66, 2, 4, 2, 2, 2, 3, 2};

    unit::unit_args_t args = Args(system, 300, 4, 2, 0);
    args.hug = unit::hug_from_saved(saved);
    auto again = std::make_shared<battle_test::plain_unit_t>(args, 10.0);
    // The unit is registered before relinking, so both ends of the hold can be found in the
    // system.
    system.units[again->id()] = again;
    EXPECT_TRUE(again->relink_hug({{66, again->id()}, {77, held->id()}}));
    EXPECT_EQ(again->hug_target(), held);
    EXPECT_EQ(held->hugged_by(), again);
    // The anchor (4, 2) and direction 2 come from the saved values, although both units have other
    // ids now.
    EXPECT_EQ(unit::held_position(*again->own_hug()), (cell_t{5, 2})) << "geometry kept";

    args = Args(system, 300, 6, 2, 0);
    args.hug = unit::hug_from_saved(saved);
    auto orphan = std::make_shared<battle_test::plain_unit_t>(args, 10.0);
    EXPECT_FALSE(orphan->relink_hug({{66, orphan->id()}})) << "77 is on no unit";
    EXPECT_EQ(orphan->own_hug(), nullptr);

    // This unit is held and holds no one, so there is nothing to relink and the link from its
    // holder must survive the call.
    EXPECT_FALSE(held->relink_hug({})) << "no hold of its own";
    EXPECT_EQ(held->hugged_by(), again) << "and its link stays";
    unit::unit_t::hold(*holder, *held);
    EXPECT_FALSE(holder->relink_hug({{holder->id(), 1}})) << "the holder id is not its own";
    EXPECT_EQ(holder->own_hug(), nullptr);
}

TEST(HugSavedFormTest, RoundTripsAndMissingValuesTakeTheirDefaults) {
    unit::hug_t hold;
    hold.held.id = 0x20000005;
    hold.holder.id = 0x20000002;
    hold.direction = 6;
    hold.anchor = {1, 2};
    hold.start = {3, 4};
    hold.held_cell = {5, 6};
    const auto saved = unit::hug_to_saved(hold);
    // The saved order is held id, holder id, direction, anchor, start and held cell, with x before
    // y. Changing it would make stored holds read back wrongly.
    EXPECT_EQ(saved, (std::array<std::int32_t, 9>{0x20000005, 0x20000002, 6, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(unit::hug_to_saved(*unit::hug_from_saved(saved)), saved);
    // Four values reach as far as the anchor's x, so its y and all that follows take their
    // defaults.
    const std::int32_t partial[] = {9, 8, 3, 7};
    EXPECT_EQ(unit::hug_to_saved(*unit::hug_from_saved(partial)),
              (std::array<std::int32_t, 9>{9, 8, 3, 7, -1, -2, -2, -1, -1}));
    // With nothing saved the ids are 0, the direction, anchor and held cell are -1, and the start
    // is -2, so anchor and start differ.
    EXPECT_EQ(unit::hug_to_saved(*unit::hug_from_saved({})),
              (std::array<std::int32_t, 9>{0, 0, -1, -1, -1, -2, -2, -1, -1}));
}

// Switching players makes a new unit, which must carry on the hold of the old one. Both outcomes
// run: the held unit still on the floor, and the held unit gone from it.
TEST_F(UnitHoldTest, ANewPlayerTakesOverTheOldPlayersHold) {
    data::BTL_EnterPlayer(100);
    data::BTL_EnterPlayer(101);
    data::set_ivalue(0, 100);
    for (const bool held_stays : {true, false}) {
        battle::system_t& system = Floor(kRoom);
        ASSERT_TRUE(battle::set_player(system, 100, {2, 2}, 2, true).ok);
        const auto old = battle::active_player(system);
        auto held = AddUnit(system, 300, 3, 2);
        unit::unit_t::hold(*old, *held);
        // Away from the start, so a hold begun afresh by the new player would show another cell
        // than (5, 2).
        old->own_hug()->anchor = {4, 2};
        const std::uint32_t held_id = held->id();
        // The local pointer still keeps the unit alive here. What ends the hold is that the
        // system's map no longer has the unit, not that the object is gone.
        if (!held_stays) system.units.erase(held_id);
        // Cleared so that the counts and the after index below concern the switch alone.
        pushed_.clear();
        ASSERT_TRUE(battle::switch_player(battle::kSwitchPlacement, false, 101));
        const auto now = battle::active_player(system);
        ASSERT_NE(now, old);
        std::vector<battle_test::pushed_t> restarts, ends;
        for (const auto& record : pushed_) {
            if (record.kind == Interface::hug_restart) restarts.push_back(record);
            if (record.kind == Interface::end_hug) ends.push_back(record);
        }
        if (held_stays) {
            EXPECT_EQ(now->hug_target(), held);
            EXPECT_EQ(held->hugged_by(), now);
            EXPECT_EQ(unit::held_position(*now->own_hug()), (cell_t{5, 2})) << "geometry kept";
            ASSERT_EQ(restarts.size(), 1u);
            // The restart names the held unit first and its new holder second.
            EXPECT_EQ(restarts[0].ints,
                      (std::vector<std::int32_t>{std::int32_t(held_id), std::int32_t(now->id())}));
            // The restart waits for an add_actor command, so it does not run before the actor is
            // there.
            EXPECT_EQ(pushed_[std::size_t(restarts[0].after)].kind, Interface::add_actor);
            EXPECT_TRUE(ends.empty());
        } else {
            EXPECT_EQ(now->own_hug(), nullptr);
            EXPECT_TRUE(restarts.empty());
            ASSERT_EQ(ends.size(), 1u);
            // No hold passes to the new player, so one end_hug with the old held id is sent in
            // place of a restart.
            EXPECT_EQ(ends[0].ints, (std::vector<std::int32_t>{std::int32_t(held_id)}));
        }
        pushed_.clear();
        // The second pass builds its floor and player from nothing, so this battle ends first.
        battle::_BTL_Release();
    }
}

}  // namespace
