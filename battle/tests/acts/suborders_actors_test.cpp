// The actor sub-orders and the entry of a unit's actor: which moment each
// waits for, what a removal or an erase does without its options, where a
// dropped item's fall starts, and how an entering unit's actor is made.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "battle/acts/act_suborders.h"
#include "battle/system/floor_records.h"
#include "battle/tests/acts/timeline_test_support.h"
#include "battle/tests/party_test_support.h"
#include "interface/actions/actor_commands.h"

namespace {

using namespace timeline_test;

// No unit with this id is added in the ActorSubordersTest tests. The sub-orders only carry the
// number, and the tests look at the nodes and commands that result.
constexpr std::uint32_t kUnit = 0x20000011;

// Each test plays a sub-order onto Pair() and reads back two things: the waits kept on the second
// lane and the commands recorded in ui.pushed. Playing only hangs nodes on the two heads. Nothing
// starts until Run() pushes those heads to the driver, so a test without Run() checks the shape of
// the graph and not its timing.
class ActorSubordersTest : public TimelineTest {
protected:
    // The four moments differ, so a wait found under one cannot be mistaken for another's. Each is
    // a whole number of clock steps (0.25 is 16 passes of 1/64), and since the delays are also
    // looked up as exact keys, rounded values would be risky here.
    void SetUp() override { times = act::times_t(0.25, 0.5, 0.75, 1.0, 0); }
    // The second lane's wait of `delay`; null when none was asked for.
    driver::node_ptr WaitAt(double delay) {
        // The lookup uses find and not operator[], because a missing key would otherwise be
        // inserted with a null node and spoil the tests that count the waits.
        const auto found = Pair().second.waits.find(delay);
        return found != Pair().second.waits.end() ? found->second : nullptr;
    }
};

TEST_F(ActorSubordersTest, AnEraseWithoutFadeTimeErasesAtOnceWithoutAToken) {
    act::erase_actor_t erase;
    erase.unit = kUnit;
    erase.play(ui, Pair(), times);
    // Of() returns pointers into ui.pushed, so this list is used up before the second play adds
    // records.
    const auto erases = Of(command_kind_t::erase_actor);
    ASSERT_EQ(erases.size(), 1u);
    // This compares node identity: the erase must hang on the very wait the lane keeps for
    // hit_end, not on another node with the same delay.
    EXPECT_EQ(erases[0]->after, WaitAt(times.hit_end));
    EXPECT_TRUE(Of(command_kind_t::hide_actors).empty());
    // Waits for a moment are not recorded as wait commands, so this list can be empty although the
    // erase waits for hit_end. A recorded wait here would be the token that holds for the fade.
    EXPECT_TRUE(Of(command_kind_t::wait).empty());

    act::erase_actor_t faded;
    faded.unit = kUnit;
    faded.time = 0.5;
    faded.late = true;
    faded.play(ui, Pair(), times);
    // The first erase left neither a hide nor a wait command behind, so the single records counted
    // from here on belong to the faded one.
    ASSERT_EQ(Of(command_kind_t::hide_actors).size(), 1u);
    // Setting late moves the start from hit_end to after_hit.
    EXPECT_EQ(Of(command_kind_t::hide_actors)[0]->after, WaitAt(times.after_hit));
    ASSERT_EQ(Of(command_kind_t::wait).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::wait)[0]->seconds, 0.5);
}

TEST_F(ActorSubordersTest, AnEraseOfNoUnitsStillLetsItsObjectGo) {
    act::erase_actors_t erase;
    auto object = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = object;
    // The move leaves the test with only the weak pointer, so from here the object's life depends
    // on the sub-order and the nodes it makes.
    erase.object = std::move(object);
    erase.play(ui, Pair(), times);
    EXPECT_EQ(Attached().size(), 2u) << "the wait and the release";
    EXPECT_FALSE(watch.expired());
    Run(0.75);
    // The sub-order is still in scope here. The object can only be gone if play handed the
    // reference over and the release then dropped it.
    EXPECT_TRUE(watch.expired());
}

TEST_F(ActorSubordersTest, AUnitKindWithoutTheMotionFirstFlagLeavesWithItsDeathMotion) {
    act::dead_to_hide_like_so dead;
    dead.unit = kUnit;
    dead.kind = 0x01999999;  // no btUnit record
    dead.with_token = true;
    dead.play(ui, Pair(), times);
    // The death motion and the removal both start at motion_end.
    const driver::node_ptr wait = WaitAt(times.motion_end);
    ASSERT_TRUE(wait);
    // Two direct successors mean that neither the motion nor the removal is chained behind the
    // other.
    EXPECT_EQ(wait->successors().size(), 2u);
    std::size_t removals = 0;
    for (const driver::node_ptr& next : wait->successors())
        if (dynamic_cast<const Interface::dead_t*>(next.get()) != nullptr) ++removals;
    EXPECT_EQ(removals, 1u);
    // Even with with_token set, this path pushes no wait command.
    EXPECT_TRUE(Of(command_kind_t::wait).empty());
}

TEST_F(ActorSubordersTest, MomentsOfTheActorSuborders) {
    // A moment can come out negative. The wait is then clamped to 0.0 and kept under that key, so
    // looking it up by hit_end itself would find nothing.
    times.hit_end = -0.25;
    act::begin_hug_so hug;
    hug.play(ui, Pair(), times);
    EXPECT_TRUE(WaitAt(0.0)) << "a negative hit_end waits 0.0";
    // One entry in all rules out a second wait stored under -0.25.
    EXPECT_EQ(Pair().second.waits.size(), 1u);

    act::modify_actor_s modify;
    modify.immediate = true;
    modify.play(ui, Pair(), times);
    act::show_hp_t hp;
    hp.immediate = true;
    hp.play(ui, Pair(), times);
    // Immediate sub-orders ask for delay 0.0, the same key the clamped hit_end produced, so the
    // lane still holds one wait after three plays.
    EXPECT_EQ(Pair().second.waits.size(), 1u) << "every immediate sub-order shares the 0.0 wait";

    act::actor_condition_so late;
    late.late = true;
    late.play(ui, Pair(), times);
    EXPECT_TRUE(WaitAt(times.end));
}

TEST_F(ActorSubordersTest, ADroppedItemWhoseFlightIsGoneIsLiftedRightAfterTheRelease) {
    // Ten seconds is far longer than this test runs the clock, so this flight is still under way
    // at the last check.
    auto flight = ui.driver_b().push(ui.wait_time(10.0));
    act::drop_items_t drop;
    // The first entry has an empty flight handle and the second a live one. That difference
    // decides what each lift waits for.
    drop.entries = {{kUnit, {}}, {kUnit + 1, flight}};
    drop.play(ui, Pair(), times);
    const auto lifts = Of(command_kind_t::lift_actor);
    ASSERT_EQ(lifts.size(), 2u);
    // Taking the front successor relies on the release being attached to the after_hit wait before
    // anything else.
    EXPECT_EQ(lifts[0]->after, WaitAt(times.after_hit)->successors().front())
        << "right after the release";
    EXPECT_EQ(lifts[0]->reals, std::vector<double>{1.5});
    EXPECT_EQ(lifts[1]->after, flight);
    // Each falls once the release and its own lift are both gone: the
    // records must not hold them.
    const auto falls = Of(command_kind_t::subside);
    ASSERT_EQ(falls.size(), 2u);
    // Weak pointers are taken before the records are cleared, because falls points into those
    // records and the test must not keep the nodes alive itself.
    const std::weak_ptr<driver::node_t> fall = falls[0]->node;
    const std::weak_ptr<driver::node_t> held = falls[1]->node;
    ui.pushed.clear();
    const auto started = [](const std::weak_ptr<driver::node_t>& node) {
        const auto live = node.lock();
        // A node that no longer exists counts as started, since it may have run and been dropped
        // between two checks.
        return !live || live->started();
    };
    // The two runs bracket the moment: the first stops two passes before after_hit, and the next
    // four passes end two passes after it.
    Run(times.after_hit - 2 * kStep);
    EXPECT_FALSE(started(fall));
    Run(4 * kStep);
    EXPECT_TRUE(started(fall));
    EXPECT_FALSE(started(held)) << "its flight still runs";
}

// The entry of a unit's actor, on a battle whose units make their actors.
class AddActorTest : public battle_test::PartyTest {
protected:
    // The order matters. The hook runs before the floor exists, so a derived fixture can swap the
    // interface factory in time, and the btUnit record is written before the unit that uses its id
    // is added.
    void SetUp() override {
        PartyTest::SetUp();
        BeforeTheBattle();
        WriteRecords("table btUnit\nrecord\nid 0x01000104\nkind 1\nsize 1\n");
        system_ = &Floor({"#####", "#...#", "#...#", "#####"});
        unit_ = AddUnit(*system_, 0x01000104, 1, 1);
        ui_ = &system_->ui();
        // Neither head is pushed to the driver here, so what a play hangs on them stays unstarted
        // unless the test pushes a head itself.
        pair_ = std::make_unique<act::timing_pair_t>(
            act::timing_pair_t{{{}, ui_, std::make_shared<driver::dummy_t>()},
                               {{}, ui_, std::make_shared<driver::dummy_t>()}});
        times_ = act::times_t(0.25, 0.5, 0.75, 1.0, 0);
    }
    virtual void BeforeTheBattle() {}
    // The entry cell (2, 2) differs from the unit's own cell (1, 1), so a test can tell which of
    // the two was used.
    std::unique_ptr<act::add_actor_t> Entry(std::int32_t entry) {
        auto add = std::make_unique<act::add_actor_t>(unit_);
        add->target = unit_->id();
        add->entry = entry;
        add->cell_x = 2;
        add->cell_y = 2;
        return add;
    }
    // The records pushed after the record `index`.
    std::vector<const battle_test::pushed_t*> After(int index) const {
        std::vector<const battle_test::pushed_t*> found;
        for (const battle_test::pushed_t& p : pushed_)
            if (p.after == index) found.push_back(&p);
        return found;
    }
    // Gives the first record of the kind, or -1 when there is none. Callers assert that it is not
    // negative before they use it as an index.
    int IndexOf(command_kind_t kind) const {
        for (std::size_t k = 0; k < pushed_.size(); ++k)
            if (pushed_[k].kind == kind) return static_cast<int>(k);
        return -1;
    }

    vessik::battle::system_t* system_ = nullptr;
    std::shared_ptr<battle_test::plain_unit_t> unit_;
    Interface::interface_t* ui_ = nullptr;
    std::unique_ptr<act::timing_pair_t> pair_;
    act::times_t times_;
};

TEST_F(AddActorTest, EntryFourHoldsTheNewActorHiddenForASecondAndZeroAndSixDoNot) {
    struct case_t {
        std::int32_t entry;
        bool held;
    };
    for (const case_t c : {case_t{4, true}, case_t{0, false}, case_t{6, false}}) {
        SCOPED_TRACE(c.entry);
        // Clearing makes IndexOf find this round's actor and not the one from the round before.
        pushed_.clear();
        Entry(c.entry)->play(*ui_, *pair_, times_);
        const int made = IndexOf(command_kind_t::add_actor);
        ASSERT_GE(made, 0);
        bool hidden = false, held = false;
        for (const battle_test::pushed_t* p : After(made)) {
            hidden = hidden || p->kind == command_kind_t::hide_actors;
            held = held || (p->kind == command_kind_t::wait && p->seconds == 1.0);
        }
        EXPECT_EQ(hidden, c.held);
        EXPECT_EQ(held, c.held);
    }
}

TEST_F(AddActorTest, TheActorIsMadeWhereTheUnitStoodAndTheUnitStaysWhereItIs) {
    Entry(4)->play(*ui_, *pair_, times_);
    const int made = IndexOf(command_kind_t::add_actor);
    ASSERT_GE(made, 0);
    // The cast is unchecked. It relies on the add_actor record carrying its init data in this
    // type.
    const auto init =
        std::static_pointer_cast<const Interface::unit_actor_init_t>(pushed_[made].data);
    ASSERT_TRUE(init);
    EXPECT_EQ(init->cell, (vessik::stratum::point_t{2, 2}));
    EXPECT_EQ(unit_->area().x0, 1);
    EXPECT_EQ(unit_->area().y0, 1);
}

TEST_F(AddActorTest, AUnitGoneBeforeThePlayGetsNothing) {
    auto add = Entry(4);
    // The id is read from unit_, so the erase has to come before the reset. Together they drop the
    // battle's reference and the fixture's.
    system_->units.erase(unit_->id());
    unit_.reset();
    pushed_.clear();
    add->play(*ui_, *pair_, times_);
    EXPECT_TRUE(pushed_.empty());
}

// The entry on a battle whose screen interface fails to make actors.
class FailingEntryTest : public AddActorTest {
protected:
    struct refusing_interface_t final : Interface::interface_t {
        using interface_t::interface_t;
        driver::node_ptr push(Interface::role_t role, Interface::command_t command,
                              const driver::node_ptr& after) override {
            // Only the creation of an actor throws. Every other command goes through to the real
            // interface.
            if (command.kind == command_kind_t::add_actor) throw std::runtime_error("no figure");
            return interface_t::push(role, std::move(command), after);
        }
    };
    struct refusing_factory_t final : Interface::factory_i {
        std::shared_ptr<Interface::interface_t> make(
            const Interface::services_t& services) override {
            return std::make_shared<refusing_interface_t>(services);
        }
    };
    void BeforeTheBattle() override { saved_ = Interface::set_interface_factory(&refusing_); }
    // The earlier factory is put back before the base tears down, because refusing_ is a member
    // and the global pointer must not outlive it.
    void TearDown() override {
        Interface::set_interface_factory(saved_);
        AddActorTest::TearDown();
    }

    refusing_factory_t refusing_;
    Interface::factory_i* saved_ = nullptr;
};

TEST_F(FailingEntryTest, AFailedCreationIsLoggedAndPutsTheUnitBack) {
    // Direction 6 differs from the facing 2 asked for below, so the check shows that the old
    // direction is restored along with the area.
    unit_->place({1, 1, 2, 2}, 6);
    auto add = Entry(4);
    add->facing = 2;
    EXPECT_NO_THROW(add->play(*ui_, *pair_, times_));
    EXPECT_EQ(unit_->area().x0, 1);
    EXPECT_EQ(unit_->area().y0, 1);
    EXPECT_EQ(unit_->direction(), 6);
    std::size_t logged = 0;
    for (const std::string& line : LogLines())
        if (line.find("not made") != std::string::npos) ++logged;
    EXPECT_EQ(logged, 1u);
}

TEST_F(AddActorTest, EntryFiveKeepsItsObjectsUntilTheSuborderGoes) {
    for (const std::int32_t entry : {5, 4}) {
        SCOPED_TRACE(entry);
        auto add = Entry(entry);
        auto object = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = object;
        add->objects.push_back(std::move(object));
        add->play(*ui_, *pair_, times_);
        add.reset();
        // Entry 4 hands a copy to its release; entry 5 releases nothing.
        EXPECT_EQ(watch.expired(), entry == 5);
    }
}

TEST_F(AddActorTest, ATimeStopHandleGoesToTheBattlesHolderOnlyWhileItHasOne) {
    for (const bool holder : {true, false}) {
        SCOPED_TRACE(holder);
        auto record = std::make_shared<vessik::battle::stw_record_t>();
        // The test keeps its own reference to the record, so it can still read it after the battle
        // has let go of its holder.
        system_->floor_state.stw = record;
        pair_ = std::make_unique<act::timing_pair_t>(
            act::timing_pair_t{{{}, ui_, std::make_shared<driver::dummy_t>()},
                               {{}, ui_, std::make_shared<driver::dummy_t>()}});
        act::the_world_so world;
        world.system = system_;
        world.play(*ui_, *pair_, times_);
        // The holder goes after the play but before the clock runs, which shows that it is looked
        // up when the node starts and not when the sub-order is played.
        if (!holder) system_->floor_state.stw.reset();
        ui_->driver_b().push(pair_->second.head);
        for (double t = 0.0; t < times_.end + 0.25; t += 1.0 / 32.0)
            system_->advancers().call_each_sorted(
                interface_test::scene_passes_t::playing(1.0 / 32.0));
        EXPECT_EQ(record->presentation != nullptr, holder);
    }
}

}  // namespace
