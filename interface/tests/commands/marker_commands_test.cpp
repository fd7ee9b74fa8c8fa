// The marker commands: marking a set of units as the battle records it,
// resetting, the blind switch, the hides and watchers of one actor, the
// floor map's highlight, the marker type a modification gives, and the
// footer holds.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/random_engine.h"
#include "dungeon/cell.h"
#include "dungeon/grid.h"
#include "dungeon/layout_holder.h"
#include "interface/actors/actor.h"
#include "interface/tests/actors/decoration_fixture.h"

namespace {

namespace Interface = vessik::Interface;
namespace stratum = vessik::stratum;
using Interface::command_kind_t;
using Interface::role_t;

// Sends marker and footer commands through the interface and checks the flags of each actor beside
// the shared set of settled ids that Marked returns. Pushed nodes and recorded commands have taken
// effect by the time the push returns, so most checks follow with no frame between. Hides, watches
// and holds hang on a token the test owns: resetting the shared_ptr ends them, and where the lapse
// has to be noticed, a frame or a footer update is stepped first.
class MarkerCommandsTest : public interface_testing::DecorationTest {
protected:
    // Driver A runs the node within the push when nothing is ahead of it, which is why callers
    // check results on the next line.
    void Run(vessik::driver::node_ptr node) { ui_->driver_a().push(std::move(node)); }
    // The marker command as the battle records it.
    void Mark(std::vector<std::int32_t> units) {
        // The command's own unit is 0; the units to mark travel in ints, so one command replaces
        // the whole set.
        Interface::command_t marker = Interface::actor_command(command_kind_t::marker, 0);
        marker.ints = std::move(units);
        ui_->push(role_t::command, std::move(marker));
    }
    // A reference to the live set, so each call sees the state after the latest command.
    const std::set<std::uint32_t>& Marked() { return Implement().marked().ids(); }
};

TEST_F(MarkerCommandsTest, TheMarkerCommandMarksExactlyItsSetAndOnlySettledMarkersFillTheSet) {
    const auto a = Actor(5, /*kind=*/3);
    const auto b = Actor(6, /*kind=*/3);
    const auto c = Actor(7, /*kind=*/8);
    // Three outcomes at once: 5 is marked and settles, 7 is marked and shown but its type 8 cannot
    // settle, and 6 is not named at all.
    Mark({5, 7});
    EXPECT_TRUE(a->marker().marked);
    EXPECT_TRUE(a->marker().settled) << "nothing hides it";
    EXPECT_TRUE(c->marker().shown);
    EXPECT_FALSE(c->marker().settled) << "only types 1 to 6 settle";
    EXPECT_FALSE(b->marker().shown) << "unmarked, no highlight";
    EXPECT_EQ(Marked(), (std::set<std::uint32_t>{5}));

    // The new set replaces the old one, so 5 loses its marked flag. Its settled flag outlives
    // that, which is why the settled set grows to 5 and 6.
    Mark({6});
    EXPECT_FALSE(a->marker().marked);
    EXPECT_TRUE(a->marker().shown) << "a settled marker stays shown";
    EXPECT_EQ(Marked(), (std::set<std::uint32_t>{5, 6}));

    // No actor here has unit 9, so a reset has to tolerate an id without one. Only a reset that
    // names a unit takes its settled state away.
    Run(ui_->reset_marker({5, 9}));
    EXPECT_FALSE(a->marker().settled);
    EXPECT_FALSE(a->marker().shown);
    EXPECT_TRUE(b->marker().settled) << "not in the reset's set";
    EXPECT_EQ(Marked(), (std::set<std::uint32_t>{6}));
}

TEST_F(MarkerCommandsTest, AHiddenMarkerSettlesWhenItsTokenGoesAndBlindnessIgnoresTheHides) {
    const auto hidden = Actor(5, /*kind=*/3);
    auto gone = std::make_shared<int>(0);
    const std::weak_ptr<const void> expired = gone;
    // Dropping the only owner leaves a weak_ptr that once pointed at something but can no longer
    // be locked.
    gone.reset();
    Run(ui_->hide_marker(5, expired));
    EXPECT_TRUE(hidden->marker().hide_list.empty()) << "an expired token hides nothing";

    auto token = std::make_shared<int>(0);
    // The hide must not keep the token alive, or the reset further down could not end it.
    Run(ui_->hide_marker(5, token));
    Mark({5});
    EXPECT_FALSE(hidden->marker().shown) << "hidden, and no highlight bit 4";
    EXPECT_FALSE(hidden->marker().settled);
    token.reset();
    // Resetting the token notifies nobody. One frame has to pass before the lapse is seen, and
    // then the marker settles without a second marker command.
    Pass(1.0 / 60);
    EXPECT_TRUE(hidden->marker().settled) << "the watcher saw the hide lapse";
    EXPECT_TRUE(hidden->marker().shown);
    EXPECT_TRUE(Marked().contains(5));

    Run(ui_->marker_blind(true));
    const auto blind = Actor(6, /*kind=*/2);
    // 0x20 is 1 << 5, the bit that shows a marker while blind; bit 4, the one for hidden markers,
    // would be 0x10.
    Implement().highlight = 0x20;
    Mark({5, 6});
    EXPECT_TRUE(blind->marker().shown) << "by bit 5 while blind";
    EXPECT_FALSE(blind->marker().settled) << "blind markers ignore that nothing hides them";
    Run(ui_->marker_blind(false));
    // Unit 6 is still marked from the last command, so with blindness off it settles here without
    // being marked again.
    Run(ui_->update_markers(false));
    EXPECT_TRUE(blind->marker().settled);
    EXPECT_EQ(Marked(), (std::set<std::uint32_t>{5, 6}));
}

TEST_F(MarkerCommandsTest, AWatchAppendsALiveTokenAfterDroppingTheLapsedOnesAtTheBack) {
    const auto actor = Actor(5, /*kind=*/3);
    // Refers to the actor's own list, so the sizes below are read live; the actor pointer keeps it
    // valid.
    auto& watchers = actor->marker().watchers;
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    Run(ui_->watch_actor(5, first));
    Run(ui_->watch_actor(5, second));
    ASSERT_EQ(watchers.size(), 2u);
    second.reset();
    auto gone = std::make_shared<int>(0);
    const std::weak_ptr<const void> expired = gone;
    gone.reset();
    // The expired token is turned away before any tidying: the list still counts 2 although its
    // last entry has already lapsed.
    Run(ui_->watch_actor(5, expired));
    EXPECT_EQ(watchers.size(), 2u) << "an expired token changes nothing";
    auto third = std::make_shared<int>(0);
    // The lapsed entry at the back is dropped and the new one appended: 2 - 1 + 1 = 2, with the
    // live first entry still at index 0.
    Run(ui_->watch_actor(5, third));
    ASSERT_EQ(watchers.size(), 2u) << "the lapsed one at the back went";
    EXPECT_EQ(watchers[0].lock(), first);
    EXPECT_EQ(watchers[1].lock(), third);
}

TEST_F(MarkerCommandsTest, AModificationGivesTheMarkerItsTypeAndUnsettlesOtherTypes) {
    const auto actor = Actor(5, /*kind=*/3);
    Mark({5});
    ASSERT_TRUE(actor->marker().settled);
    Interface::command_t modify = Interface::actor_command(command_kind_t::modify_actor, 5);
    modify.ints = {1, 0, 4};  // record, marked flag, type
    modify.reals = {1.0, 1.0};
    // Pushed as a copy, so the same command can be edited and sent again below.
    ui_->push(role_t::command, modify);
    EXPECT_EQ(actor->marker().type, 4);
    EXPECT_TRUE(actor->marker().settled) << "types 1 to 6 keep it";
    // Type 9 lies outside 1 to 6, so the marker loses its settled state and its id leaves the
    // shared set too.
    modify.ints = {1, 0, 9};
    ui_->push(role_t::command, modify);
    EXPECT_EQ(actor->marker().type, 9);
    EXPECT_FALSE(actor->marker().settled);
    EXPECT_TRUE(Marked().empty());
    modify.ints = {1, 0, 0};
    ui_->push(role_t::command, modify);
    EXPECT_EQ(actor->marker().type, 3) << "0: the type it was made with";
}

// The floor map follows the lowest highlight bit only when it changed since
// it was last applied: set (or the flag) reveals, clear takes the revealed
// marks off; the recorded actor switch asks for it.
TEST_F(MarkerCommandsTest, TheHighlightsLowestBitRevealsOrConcealsTheFloorOnlyWhenItChanged) {
    // The layout sets the floor's grid and draws from the global engine.
    struct floor_state_guard_t {
        // Copied when the guard is built, which has to come before floor.create draws from the
        // engine.
        vessik::core::xorshift128_t random = vessik::core::global_random_state();
        // Runs on every way out of the test, a failed ASSERT included. The guard is declared
        // before the floor and the interface, so it is destroyed after both.
        ~floor_state_guard_t() {
            stratum::reset_grid_for_testing();
            vessik::core::global_random_state() = random;
        }
    } guard;
    stratum::floor_seed_t seed{1u, 2u, 3u, 4u};
    stratum::layout_holder_t floor;
    std::int32_t width = 5, height = 5;
    ASSERT_TRUE(floor.create(&seed, nullptr, nullptr, stratum::fixed_room_builder{width, height}));
    // A separate interface, because the floor to be revealed has to be in its services.
    Interface::interface_t ui(Interface::services_t{
        .advancers = &core_->advancers(), .floor = &floor, .core = core_.get()});
    stratum::implement_t& layout = *floor.layout();
    // One cell inside the 5 x 5 room stands for the whole map, since reveal and conceal are
    // applied to the map as a whole.
    const auto revealed = [&] {
        return (layout.cell_at({3, 3}).marks & stratum::kMarkRevealed) != 0;
    };
    struct step_t {
        std::uint32_t highlight;
        bool flag;
        bool before;  // the mark set by hand before the command
        bool after;
    };
    // The order of the rows matters, as each is compared with the highlight applied by the row
    // before. Only the lowest bit counts: 0x03 to 0x02 is a change from 1 to 0 although bit 1
    // stays set.
    const step_t steps[] = {
        {0x01, false, false, true},   // 0 -> 1: reveal
        {0x01, false, false, false},  // unchanged: left alone
        {0x00, false, true, false},   // 1 -> 0: conceal
        {0x03, false, false, true},   // 0 -> 1
        {0x02, true, false, true},    // 1 -> 0 with the flag: reveal
    };
    for (const step_t& s : steps) {
        // Sets the marks behind the interface's back, without touching the bit it remembers. That
        // is how the second row shows that an unchanged bit is not applied again: the map stays
        // concealed under 0x01.
        if (s.before)
            layout.reveal_map();
        else
            layout.conceal_map();
        ui.implement().highlight = s.highlight;
        // As the battle records it with the floor's reveal bit.
        Interface::command_t refresh = Interface::actor_command(command_kind_t::actor_switch, 0);
        refresh.flag = s.flag;
        ui.push(role_t::setup, std::move(refresh));
        EXPECT_EQ(revealed(), s.after) << std::hex << s.highlight << " flag " << s.flag;
    }
}

TEST_F(MarkerCommandsTest, AFooterHoldFreezesTheHpOfKinds12And13Only) {
    const auto held = Actor(5, /*kind=*/12);
    const auto free = Actor(6, /*kind=*/8);
    held->set_footer_hp(0, 50, 100);
    free->set_footer_hp(0, 50, 100);
    // The first update builds the HP content, so that the hold has something to let go of.
    held->footer()->update_frame();
    free->footer()->update_frame();
    ASSERT_TRUE(held->footer()->hp()->has_content());

    auto gone = std::make_shared<int>(0);
    const std::weak_ptr<const void> expired = gone;
    gone.reset();
    Run(ui_->hold_footers(expired));
    EXPECT_FALSE(held->footer()->held()) << "an expired token holds nothing";

    auto token = std::make_shared<int>(0);
    Run(ui_->hold_footers(token));
    EXPECT_TRUE(held->footer()->held());
    EXPECT_FALSE(held->footer()->hp()->has_content()) << "its HP drawer let go";
    EXPECT_FALSE(free->footer()->held()) << "kind 8 is not held";
    // The same call that built the content above must not build it while the token lives.
    held->footer()->update_frame();
    EXPECT_FALSE(held->footer()->hp()->has_content()) << "left alone while the hold lives";

    token.reset();
    // One update both notices the lapsed token and builds the HP content again.
    held->footer()->update_frame();
    EXPECT_FALSE(held->footer()->held());
    EXPECT_TRUE(held->footer()->hp()->has_content()) << "built again once the holds end";
}

}  // namespace
