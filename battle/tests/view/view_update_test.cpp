// The player's view update: the scope's life between a lit room and a
// corridor, the blind marker of a new controller, the move bookkeeping of
// trails and exits, the floor-under aura, and the orders of one scan.
#include "battle/view/logic_view_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/tests/view_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
using battle_test::OrdersOf;
using battle_test::ViewCell;

// Notes what the view core reports and hands it on to the order form.
class NotingSink final : public logic::view_sink_i {
public:
    // The wrapped sink writes into the caller's act list, so a test can check the reports and the
    // resulting orders side by side.
    explicit NotingSink(act::act_list_t& acts) : orders_(acts, /*instant=*/false) {}

    bool instant() const override { return orders_.instant(); }
    void floor_under(const battle::unit::unit_t& unit, bool on) override {
        floor_under_reports.push_back(on);
        orders_.floor_under(unit, on);
    }
    void new_scope(const battle::unit::unit_t& player,
                   const std::shared_ptr<std::uint32_t>& scope) override {
        ++new_scopes;
        orders_.new_scope(player, scope);
    }
    // The flag is copied before the record is handed on, because the order sink receives it as a
    // mutable reference and may clear it.
    void scanned(logic::scoped_t& record, const battle::unit::unit_t& player, std::int32_t mode,
                 bool refresh) override {
        ++scans;
        markers_dirty_at_scan = record.markers_dirty;
        orders_.scanned(record, player, mode, refresh);
    }
    void appraised(logic::scoped_t& record, const battle::unit::unit_t& unit) override {
        orders_.appraised(record, unit);
    }

    std::vector<bool> floor_under_reports;
    int new_scopes = 0;
    int scans = 0;
    bool markers_dirty_at_scan = false;

private:
    logic::view_order_sink_t orders_;
};

// These tests move a player or an enemy over a floor with a lit room and a corridor, run part or
// all of the view update, and look at what it changed: the orders in acts_, the state in the
// unit's controller, and the lifetime of the shared scope. acts_ gathers orders over several
// updates, so a test clears it between steps when it wants the orders of one step alone. Orders
// own the objects they carry, so clearing it can also end an object's life.
class ViewUpdateTest : public battle_test::ViewTest {
protected:
    // Moves the player to (x, y) and runs the full view update.
    void Walk(battle::unit::player_unit_t& player, int x, int y) {
        // The old cell has to be read before Place moves the player; update_view needs both to
        // tell which cell was left.
        const vessik::stratum::grid_no from = logic::cell_index(player);
        Place(player, x, y);
        logic::update_view(acts_, player, logic::cell_index(player), from, false, true);
    }
    // Reading through the base makes unit and wait_for_actors the members of toppable_t, whatever
    // scope_t itself declares.
    static const act::toppable_t& Base(const act::scope_t& scope) { return scope; }

    act::act_list_t acts_;
};

TEST_F(ViewUpdateTest, ALitRoomWithoutScanStillReportsTheScanAndSendsTheFirstBlindMarker) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 2, 2);
    const auto enemy = Enemy(system, 3, 3);
    logic::pc_t& pc = battle::unit_pc_get(*player);
    // An id is planted as already shown, so the empty set checked below proves that the stored ids
    // are dropped even without a scan. No marker order goes with it, since the record is not
    // dirty.
    pc.markers.shown_ids = {enemy->id()};

    NotingSink sink(acts_);
    logic::scan_view(*player, logic::cell_index(*player), player->sight_radius(), false, sink);
    EXPECT_EQ(sink.new_scopes, 0) << "no scope in a lit room";
    EXPECT_EQ(sink.scans, 1);
    EXPECT_FALSE(sink.markers_dirty_at_scan) << "nothing was scanned";
    EXPECT_TRUE(pc.markers.shown_ids.empty());
    EXPECT_TRUE(OrdersOf<act::marker_t>(acts_).empty());
    // A new controller has sent no marker mode yet: the sighted one goes.
    const auto blind = OrdersOf<act::marker_blind_t>(acts_);
    ASSERT_EQ(blind.size(), 1u);
    EXPECT_FALSE(blind[0]->blind);
    // Mode 2 is the sighted one: it sends the marker with blind off, and the stored mode keeps
    // later updates from sending it again.
    EXPECT_EQ(pc.markers.blind, 2);
    EXPECT_FALSE(pc.view_scope);
}

TEST_F(ViewUpdateTest, TheScopeLivesInTheCorridorAndIsRetiredInTheRoom) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 5, 2);
    logic::pc_t& pc = battle::unit_pc_get(*player);

    // Out into the corridor: a new scope and its order.
    Walk(*player, 7, 2);
    // The shared number is the sight radius the scope was made for: 2 here, and 4 after the wider
    // sight further down.
    ASSERT_TRUE(pc.view_scope);
    EXPECT_EQ(*pc.view_scope, 2u);
    const auto scopes = OrdersOf<act::scope_t>(acts_);
    ASSERT_EQ(scopes.size(), 1u);
    EXPECT_EQ(scopes[0]->watched.lock(), pc.view_scope);
    EXPECT_EQ(Base(*scopes[0]).unit, 0u) << "a scope that is not instant is about no one";
    EXPECT_TRUE(Base(*scopes[0]).wait_for_actors);
    EXPECT_FALSE(scopes[0]->on);
    // A weak copy, so that the test itself does not keep the scope alive and can see when its last
    // owner lets go.
    const std::weak_ptr<std::uint32_t> first = pc.view_scope;

    // Back into the room: the scope goes into a discard, which keeps it alive.
    acts_.clear();
    Walk(*player, 5, 2);
    EXPECT_FALSE(pc.view_scope);
    EXPECT_TRUE(OrdersOf<act::scope_t>(acts_).empty());
    auto discards = OrdersOf<act::discard_t>(acts_);
    ASSERT_EQ(discards.size(), 1u);
    ASSERT_EQ(discards[0]->objects.size(), 1u);
    EXPECT_EQ(discards[0]->objects[0], first.lock());
    EXPECT_TRUE(discards[0]->chain_by_unit);
    EXPECT_FALSE(discards[0]->wait_for_actors);
    // The discard order was the last owner: dropping it ends the scope, as the next line checks.
    acts_.clear();
    EXPECT_TRUE(first.expired());

    // A wider sight in the corridor: the old scope retired and a new one
    // made in the same update.
    Walk(*player, 8, 2);
    // The player's controller still owns this scope, so it survives the clear below and is retired
    // only by the second walk.
    const std::weak_ptr<std::uint32_t> narrow = pc.view_scope;
    acts_.clear();
    // The player stays in the corridor, so it is the change from 2 to 4, not a room, that makes
    // the update replace the scope.
    SetSight(4);
    Walk(*player, 9, 2);
    discards = OrdersOf<act::discard_t>(acts_);
    ASSERT_EQ(discards.size(), 1u);
    EXPECT_EQ(discards[0]->objects.at(0), narrow.lock());
    ASSERT_EQ(OrdersOf<act::scope_t>(acts_).size(), 1u);
    ASSERT_TRUE(pc.view_scope);
    EXPECT_EQ(*pc.view_scope, 4u);
}

TEST_F(ViewUpdateTest, TheBatchedUpdateGivesTheAuraAndTheScopeAsSubOrders) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 5, 2);
    const auto enemy = Enemy(system, 2, 3);
    ASSERT_TRUE(player->add_passive(info::conditioninf_by_id(kFloorAura), 99).exists);
    // The aura needs both halves: the passive on the player, and this object on the cell the
    // player steps onto.
    Object(system, kAuraObjectKind, 7, 2);

    // Out into the corridor onto the aura object, batched.
    const vessik::stratum::grid_no from = logic::cell_index(*player);
    Place(*player, 7, 2);
    act::action_t action(nullptr, {}, 0, 0, act::user_t(*player, false, false), false);
    logic::update_view_batched(action, *player, logic::cell_index(*player), from);

    EXPECT_TRUE(acts_.empty()) << "nothing goes to the act list";
    // The enemy in the room is told of the player's move by the batched form too.
    EXPECT_TRUE(battle::unit_ai_get(*enemy).player_moved);
    const act::change_aura_so* aura = nullptr;
    const act::scope_so* scope = nullptr;
    for (const auto& order : action.suborders) {
        // The pointers lead into sub-orders owned by the action and stay valid while it lives and
        // its list is left alone.
        if (const auto* a = dynamic_cast<const act::change_aura_so*>(order.get())) aura = a;
        if (const auto* s = dynamic_cast<const act::scope_so*>(order.get())) scope = s;
    }
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->unit, player->id());
    EXPECT_EQ(aura->aura_kind, 2);
    EXPECT_TRUE(aura->set_values);
    ASSERT_NE(scope, nullptr);
    // The sub-order names the player although the scan is not instant; the act-list form leaves
    // its unit at 0 in that case.
    EXPECT_EQ(scope->unit, player->id());
    EXPECT_EQ(scope->watched.lock(), battle::unit_pc_get(*player).view_scope);
    EXPECT_FALSE(scope->on) << "a batched scan is never instant";
}

TEST_F(ViewUpdateTest, ABlindPlayerGetsAScopeInARoomAndTheBlindMarker) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 2, 2);
    ASSERT_TRUE(player->add_passive(info::conditioninf_by_id(kBlind), 99).exists);
    logic::view_order_sink_t sink(acts_, /*instant=*/true);
    logic::scan_view(*player, logic::cell_index(*player), player->sight_radius(), false, sink);
    logic::pc_t& pc = battle::unit_pc_get(*player);
    ASSERT_TRUE(pc.view_scope);
    // Blindness overrides the radius passed in: the scope is made for 0. That there is a scope at
    // all is also its doing, since a sighted player in this room gets none.
    EXPECT_EQ(*pc.view_scope, 0u);
    const auto scopes = OrdersOf<act::scope_t>(acts_);
    ASSERT_EQ(scopes.size(), 1u);
    EXPECT_EQ(Base(*scopes[0]).unit, player->id()) << "an instant scope is about the player";
    EXPECT_TRUE(scopes[0]->on);
    const auto blind = OrdersOf<act::marker_blind_t>(acts_);
    ASSERT_EQ(blind.size(), 1u);
    EXPECT_TRUE(blind[0]->blind);
}

TEST_F(ViewUpdateTest, LeavingARoomStoresTheExitAndGivesTheOtherExitsToItsEnemies) {
    battle::system_t& system = ViewFloor();
    // The expectations below rest on room 0 having exactly these two exits, so a changed floor
    // stops the test here.
    const auto* layout = system.floor_holder().layout();
    ASSERT_EQ(layout->room_cells(0),
              (std::vector<vessik::stratum::grid_no>{ViewCell(6, 2), ViewCell(3, 5)}));
    const auto player = Player(system, 5, 2);
    const auto inside = Enemy(system, 2, 3);
    const auto crowded = Enemy(system, 4, 4);
    const auto outside = Enemy(system, 10, 2);
    // Five exits remembered already: the newest pushes the oldest out.
    battle::unit_ai_get(*crowded).visited_exits = {901, 902, 903, 904, 905};

    Walk(*player, 6, 2);
    logic::pc_t& pc = battle::unit_pc_get(*player);
    EXPECT_EQ(pc.exit_cell, ViewCell(6, 2));
    // The newest cell is at the front: the exit just reached, then the cell the player came from.
    EXPECT_EQ(pc.trail, (std::deque<std::int32_t>{ViewCell(6, 2), ViewCell(5, 2)}));
    // The exit the player took, (6, 2), is left out, so of the two the enemy is given (3, 5).
    EXPECT_EQ(battle::unit_ai_get(*inside).visited_exits,
              (std::deque<std::int32_t>{ViewCell(3, 5)}));
    // The new exit goes in at the front and 905 falls off the back, which keeps the list at five.
    EXPECT_EQ(battle::unit_ai_get(*crowded).visited_exits,
              (std::deque<std::int32_t>{ViewCell(3, 5), 901, 902, 903, 904}));
    // This enemy stands in the corridor, and the exits go to the enemies of the room being left.
    EXPECT_TRUE(battle::unit_ai_get(*outside).visited_exits.empty());
}

TEST_F(ViewUpdateTest, TheFloorUnderStateChangesOnceAndReportsEachChange) {
    battle::system_t& system = ViewFloor();
    const auto enemy = Enemy(system, 2, 2);
    logic::log_t& controller = battle::unit_log_get(*enemy);
    NotingSink sink(acts_);
    const std::vector<bool>& reported = sink.floor_under_reports;
    // The result says whether the state changed, so a second call with nothing altered must return
    // false and report nothing.
    const auto check = [&] { return logic::check_floor_under(*enemy, controller, sink); };

    // Lit before, the passive gone: off once, then nothing.
    controller.floor_under = 1;
    EXPECT_TRUE(check());
    EXPECT_FALSE(check());
    // Off is stored as -1, not 0.
    EXPECT_EQ(controller.floor_under, -1);
    EXPECT_EQ(reported, (std::vector<bool>{false}));

    // With the passive: lit on the aura object, off beside it; the floor
    // flag lights it anywhere.
    ASSERT_TRUE(enemy->add_passive(info::conditioninf_by_id(kFloorAura), 99).exists);
    Object(system, kAuraObjectKind, 2, 2);
    Object(system, kPlainObjectKind, 3, 2);
    EXPECT_TRUE(check());
    // The enemy now stands on the plain object, which does not light the aura even with the
    // passive.
    Place(*enemy, 3, 2);
    EXPECT_TRUE(check());
    // The enemy is still beside the aura object, so this change to on comes from the floor flag.
    SetFloorFlags(0x200);
    EXPECT_TRUE(check());
    EXPECT_FALSE(check());
    // Four changes, four reports; the repeated calls that returned false added none.
    EXPECT_EQ(reported, (std::vector<bool>{false, true, false, true}));
}

TEST_F(ViewUpdateTest, AnEmptyMarkedSetEmptiesTheSentSetAndSendsAMarkerOnlyWhenTouched) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 2, 2);
    for (const bool touched : {false, true}) {
        SCOPED_TRACE(touched);
        // The stored mode 2 equals the mode passed to emit_view_acts, which rules out a blind
        // marker and leaves the marked set as the thing under test.
        logic::scope_state_t state{2, {7, 8}};
        logic::scoped_t record;
        record.shared = &state;
        record.markers_dirty = touched;
        acts_.clear();
        logic::emit_view_acts(acts_, record, *player, false, 2, true);
        // Ids 7 and 8 are forgotten in both rounds. An untouched record does so silently, a
        // touched one also sends a marker with an empty set.
        EXPECT_TRUE(state.shown_ids.empty());
        const auto markers = OrdersOf<act::marker_t>(acts_);
        ASSERT_EQ(markers.size(), touched ? 1u : 0u);
        if (touched) {
            EXPECT_TRUE(markers[0]->marked.empty());
            EXPECT_EQ(markers[0]->unit, player->id());
        }
        EXPECT_TRUE(OrdersOf<act::marker_blind_t>(acts_).empty()) << "the mode did not change";
    }
}

TEST_F(ViewUpdateTest, AnEnemyComingNearIsHiddenByTheUpdateOverThePlayer) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 2, 2);
    auto enemy = Enemy(system, 5, 4);
    enemy->tracked = true;
    enemy->enlist_state = -1;  // tracked from its creation: waits to be enlisted
    enemy->enlist();
    Walk(*player, 2, 1);
    const auto hides = OrdersOf<act::hide_t>(acts_);
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides[0]->unit, enemy->id());
    // The order carries two units: its own is the enemy to hide, the one in its toppable_t part is
    // the player it is played over.
    EXPECT_EQ(static_cast<const act::toppable_t&>(*hides[0]).unit, player->id());
    EXPECT_FALSE(hides[0]->wait_for_actors) << "the actor is not busy";
    EXPECT_TRUE(enemy->controller_flag());
    // Hiding does not use up the roster entry; the enemy stays listed for later updates.
    EXPECT_EQ(battle::unit::pending_npc_units().size(), 1u);

    // A gone unit leaves the roster at the next update.
    system.units.erase(enemy->id());
    const std::weak_ptr<battle::unit::enemy_unit_t> gone = enemy;
    acts_.clear();
    // The roster's reference is weak, so the enemy must really be gone before the next walk. The
    // local pointer is the last one to release, after the system's and any held by the orders.
    enemy.reset();
    ASSERT_TRUE(gone.expired());
    Walk(*player, 2, 2);
    EXPECT_TRUE(battle::unit::pending_npc_units().empty());
}

TEST_F(ViewUpdateTest, TheMarkerRefreshAddsTheUpdateOnlyWhenTheCombinedFlagsChange) {
    battle::system_t& system = ViewFloor();
    const auto player = Player(system, 2, 2);
    // The item flags 0x10 are merged into words[0], which becomes the update's mode value, and are
    // also kept on their own in words[3].
    vessik::data::status_instance().change().item_index = 0x10;
    SetFloorFlags(0x100);
    auto acts = logic::marker_refresh_acts(system, *player);
    auto updates = OrdersOf<act::upd_marker_t>(acts);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]->mode_value, static_cast<std::int32_t>(system.floor_state.words[0]));
    EXPECT_NE(system.floor_state.words[0] & 0x10u, 0u);
    EXPECT_TRUE(updates[0]->set_mode);
    EXPECT_TRUE(updates[0]->force) << "bit 8 of the floor flags";
    EXPECT_EQ(system.floor_state.words[3], 0x10u);

    // Neither the item flags nor the floor flags moved since the first call, so the combined value
    // matches the stored one and no update is added, even though bit 8 is still set.
    acts = logic::marker_refresh_acts(system, *player);
    EXPECT_TRUE(OrdersOf<act::upd_marker_t>(acts).empty());
}

}  // namespace
