// The HUD kinds of recorded commands: each reaches the cockpit with the
// values it was recorded with, when it runs in its chain.
#include "interface/commands/hud_kind_nodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interface/commands/implement.h"
#include "interface/hud/caption_drawer.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/hp_panels.h"
#include "interface/hud/mp_drawer.h"
#include "interface/hud/tp_drawer.h"
#include "interface/hud/valet_relocater.h"
#include "interface/shapes/pops.h"
#include "interface/tests/hud/party_panels_fixture.h"
#include "ui/image_text.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::command_kind_t;
using Interface::role_t;

// Every test pushes recorded commands through ui_ and looks at the cockpit or at the core's node
// list for the result. Commands with no predecessor act inside the push, so most checks need no
// pass. The interface is built over the base fixture's core_, and the panels exist only after
// SetUpHud has run, which tests that read them call first.
class HudKindsTest : public interface_testing::PartyPanelsTest {
protected:
    void TearDown() override {
        // ui_ holds pointers to core_ and its advancers, so it goes before the base fixture is
        // torn down.
        ui_.reset();
        PartyPanelsTest::TearDown();
    }
    Interface::cockpit_t& Hud() { return ui_->implement().cockpit(); }
    // The floor's panels: HP 5 of 50, MP 3 of 7, TP 40 of 100.
    void SetUpHud() {
        Hud().setup_hud(/*actor_info=*/1, /*level=*/4, {5.0, 3, 40}, {50.0, 7, 100}, 0, 0);
    }
    // Fills a command the way a recording does: whole numbers in ints, fractions in reals and a
    // single flag. Unit 0 is the default for kinds that concern no particular unit.
    static Interface::command_t Recorded(command_kind_t kind, std::vector<std::int32_t> ints,
                                         std::vector<double> reals = {}, bool flag = false,
                                         std::uint32_t unit = 0) {
        Interface::command_t command = Interface::actor_command(kind, unit);
        command.ints = std::move(ints);
        command.reals = std::move(reals);
        command.flag = flag;
        return command;
    }
    // Counts the relocation nodes still waiting in the core's list; each cast that succeeds adds
    // 1.
    std::size_t Relocaters() const {
        std::size_t count = 0;
        for (const auto& node : core_->suicide_list())
            count += dynamic_cast<const Interface::valet_relocater_t*>(node.get()) != nullptr;
        return count;
    }

    // This initializer runs during construction, before any SetUp, and dereferences core_, so the
    // base class must already have created it by then.
    std::unique_ptr<Interface::interface_t> ui_ = std::make_unique<Interface::interface_t>(
        Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
};

TEST_F(HudKindsTest, PartyPanelRowsPassTheirRecordedValues) {
    struct case_t {
        const char* name;
        Interface::command_t command;
        std::function<void(Interface::cockpit_t&, Interface::implement_t&)> check;
    };
    // The current value comes first and its limit second. MP {7, 5} is cut to 5 of 5; {3, -1} has
    // its capacity raised to 0, which takes the MP down to 0 as well. TP is held between 0 and its
    // maximum: 120 becomes 100 and -5 becomes 0.
    const case_t cases[] = {
        {"MP above its capacity shows the capacity", Recorded(command_kind_t::show_mp, {7, 5}),
         [](Interface::cockpit_t& hud, Interface::implement_t&) {
             EXPECT_EQ(hud.mp_panel()->pips().size(), 5u);
             EXPECT_EQ(hud.mp_panel()->mp(), 5);
             EXPECT_EQ(hud.mp_panel()->capacity(), 5);
         }},
        {"a negative capacity shows 0 of 0", Recorded(command_kind_t::show_mp, {3, -1}),
         [](Interface::cockpit_t& hud, Interface::implement_t&) {
             EXPECT_EQ(hud.mp_panel()->pips().size(), 0u);
             EXPECT_EQ(hud.mp_panel()->mp(), 0);
             EXPECT_EQ(hud.mp_panel()->capacity(), 0);
         }},
        {"TP above its maximum shows the maximum",
         Recorded(command_kind_t::unit_display, {120, 100, 0}),
         [](Interface::cockpit_t& hud, Interface::implement_t&) {
             EXPECT_EQ(hud.tp_panel()->value().target, 100);
         }},
        {"negative TP shows 0", Recorded(command_kind_t::unit_display, {-5, 100, 0}),
         [](Interface::cockpit_t& hud, Interface::implement_t&) {
             EXPECT_EQ(hud.tp_panel()->value().target, 0);
         }},
        {"HP with a third value shows at once", Recorded(command_kind_t::show_hp, {}, {30, 50, 1}),
         [](Interface::cockpit_t& hud, Interface::implement_t&) {
             EXPECT_EQ(hud.player_panel()->parts().hp().target, 30);
             EXPECT_EQ(hud.player_panel()->parts().hp().shown, 30.0);
         }},
        {"HP with a third value of 0 chases its value",
         Recorded(command_kind_t::show_hp, {}, {30, 50, 0}),
         [](Interface::cockpit_t& hud, Interface::implement_t&) {
             EXPECT_EQ(hud.player_panel()->parts().hp().target, 30);
             // The panel was set up with HP 5, so right after the push the shown value is still on
             // its way to 30, while the target is already there.
             EXPECT_NE(hud.player_panel()->parts().hp().shown, 30.0);
         }},
        {"DP", Recorded(command_kind_t::show_dp, {250}, {}, true),
         [](Interface::cockpit_t& hud, Interface::implement_t&) {
             EXPECT_EQ(hud.dp_value(), 250);
         }},
        {"the reveal flags become the highlight word",
         Recorded(command_kind_t::reveal_flags, {0x21}),
         [](Interface::cockpit_t&, Interface::implement_t& implement) {
             EXPECT_EQ(implement.highlight, 0x21u);
         }},
    };
    for (const case_t& c : cases) {
        // A new interface for every case keeps the values of one from reaching the next. The case
        // that shows HP 30 at once would otherwise leave 30 on the panel, and the chasing case
        // after it could not tell a chase from a jump.
        ui_ = std::make_unique<Interface::interface_t>(
            Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
        SetUpHud();
        SCOPED_TRACE(c.name);
        ui_->push(role_t::command, c.command);
        // Checked with no pass in between: nothing precedes the command, so it has already run.
        c.check(Hud(), ui_->implement());
    }
}

TEST_F(HudKindsTest, TheValuesAreThoseRecordedAndApplyOnlyWhenTheCommandRuns) {
    SetUpHud();
    // Heads a chain of three: the wait, then the keep_alive, then the show_mp. Neither later
    // command may act before the 0.5 seconds are over.
    vessik::driver::node_ptr wait = ui_->push(role_t::command, Interface::wait_command(0.5));
    auto kept = std::make_shared<int>(1);
    std::weak_ptr<int> watched = kept;
    Interface::command_t keep = Recorded(command_kind_t::keep_alive, {});
    // Moved so that the command is the only owner; watched then expires exactly when the command
    // gives the object up.
    keep.data = std::move(kept);
    vessik::driver::node_ptr node = ui_->push(role_t::command, std::move(keep), wait);
    ui_->push(role_t::command, Recorded(command_kind_t::show_mp, {6, 7}), node);
    EXPECT_FALSE(watched.expired()) << "the command keeps it until it runs";
    // Still the 3 from the set-up, although the command recorded with 6 has been pushed.
    EXPECT_EQ(Hud().mp_panel()->mp(), 3);
    // At 30 frames a second the wait takes about 15 frames; the limit of 60 makes a chain that
    // never runs fail instead of looping for good.
    for (int frame = 0; frame < 60 && !watched.expired(); ++frame) Pass(1.0 / 30);
    EXPECT_TRUE(watched.expired());
    // No further pass is made after the expiry, so the show_mp must have run in the very pass that
    // finished the keep_alive.
    EXPECT_EQ(Hud().mp_panel()->mp(), 6);
}

TEST_F(HudKindsTest, ValetRowsStackUnderTheDpPanelAndTheFinishSettlesThemAtOnce) {
    Deviltry(300);
    SetUpHud();
    ui_->push(role_t::command, Recorded(command_kind_t::show_dp, {120}, {}, true));
    // Record id, level, slot, group; HP, maximum HP.
    ui_->push(role_t::command,
              Recorded(command_kind_t::valet_cockpit, {2, 3, 1, 0}, {10, 20}, false, 11));
    // Unit 12 is pushed after unit 11 but has slot 0 against slot 1. The slot decides the row and
    // not the order of arrival: y is 78 for unit 12 and 104 for unit 11, one row of 26 below.
    ui_->push(role_t::command,
              Recorded(command_kind_t::valet_cockpit, {3, 3, 0, 0}, {10, 20}, false, 12));
    // No pass follows, so the positions checked below are those the finish itself has set.
    ui_->push(role_t::command, Recorded(command_kind_t::cockpit_finish, {}));
    EXPECT_EQ(Relocaters(), 0u) << "the relocation ran in the finish";
    ASSERT_NE(Hud().valet_panel(12), nullptr);
    ASSERT_NE(Hud().valet_panel(11), nullptr);
    EXPECT_EQ(Hud().valet_panel(12)->position().y, 78.0f) << "slot 0 first";
    EXPECT_EQ(Hud().valet_panel(11)->position().y, 104.0f);
}

TEST_F(HudKindsTest, ACaptionShowsWhileItsCellLives) {
    SetUpHud();
    // The test owns the cell; the queue entry refers to it through a weak pointer, so queueing a
    // caption does not prolong the cell's life.
    auto cell = std::make_shared<int>(0);
    ui_->push(role_t::command, Interface::caption_command("B1", cell));
    const auto& queue = Hud().caption_drawer(0)->queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].lines[0], std::optional<std::string>("B1"));
    // caption_command was given a single text, so the second line is absent, which is not the same
    // as an empty string.
    EXPECT_FALSE(queue[0].lines[1].has_value());
    EXPECT_EQ(queue[0].owner.lock(), cell);
}

TEST_F(HudKindsTest, PopRowsPopTheirPictureAtTheRecordedCell) {
    struct case_t {
        command_kind_t kind;
        std::int32_t id;
        std::int32_t image;
    };
    // Kind and id together choose the picture: id 0 gives 1015 for pop_any but 1014 for
    // pop_any_at, and another id under pop_any gives 1018.
    for (const case_t& c : {case_t{command_kind_t::pop_any, 0, 1015},
                            case_t{command_kind_t::pop_any, 0x02300001, 1018},
                            case_t{command_kind_t::pop_any_at, 0, 1014}}) {
        ui_->push(role_t::command, Recorded(c.kind, {c.id}, {4.0, 6.0}));
        // The push has just appended the pop to the core's list, so the last node is the one to
        // look at; this works only if nothing else is added in between.
        const auto* pop =
            dynamic_cast<const Interface::pop_any_t*>(core_->suicide_list().back().get());
        ASSERT_NE(pop, nullptr) << c.id;
        const auto* image = dynamic_cast<const Interface::image_shape_t*>(pop->shape().get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->image_id(), c.image) << c.id;
        EXPECT_EQ(image->box().alpha, 0.0) << "the standard pop fades in";
    }
}

TEST_F(HudKindsTest, TpCountsAsAPercentageAgainstTheConfiguredThreshold) {
    struct case_t {
        double threshold;
        std::int32_t tp;
        bool hungry;
    };
    // 29 / 100 x 100 is 28.999... in double precision: 28 percent.
    for (const case_t& c : {case_t{0.15, 15, true}, case_t{0.15, 16, false}, case_t{0.15, -5, true},
                            case_t{0.28, 29, true}, case_t{0.28, 30, false}}) {
        // The threshold is written anew for each case before is_hungry reads it. The threshold
        // itself counts as hungry: at 0.15, a TP of 15 is hungry and 16 is not. At 0.28, a TP of
        // 29 is cut to 28 percent and still is, while 30 is not; a negative TP is below any
        // threshold used here.
        Config({{27, data_test::Double(c.threshold)}});
        EXPECT_EQ(Interface::is_hungry(c.tp), c.hungry) << c.threshold << " " << c.tp;
    }
}

}  // namespace
