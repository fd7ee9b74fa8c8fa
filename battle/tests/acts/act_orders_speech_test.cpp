// The speech, log and screen-effect orders: what they attach, their delays,
// and the mirror image that resets the builder's record of the last step.
#include <gtest/gtest.h>

#include "battle/acts/act_builder.h"
#include "battle/tests/acts/order_test_support.h"
#include "interface/hud/cockpit.h"
#include "interface/tests/commands/recording_music.h"

namespace {

using namespace order_test;

// Exercises the orders for speech, log lines, presentations, screen states and music. Most tests
// pass an order to Body and inspect the nodes and recorded commands, where several successors of
// root mean a joint start and a returned root means that the next order does not wait. The log and
// music tests also run the chain, since their effects appear only then. The mirror order has a
// second role when it is given a builder: it clears what the builder remembers of the last step.
constexpr std::uint32_t kUnit = 0x20000001;

class SpeechOrdersTest : public OrderTest {};

TEST_F(SpeechOrdersTest, ASoundlessSpeechlessSpeakAttachesNothing) {
    act::se_speak_t order;
    order.target = kUnit;
    EXPECT_EQ(Body(order), root);
    EXPECT_TRUE(Attached().empty());

    // The same order is reused with its target kept, so the sound and the speech alone make the
    // difference.
    order.sound = act::text_t("ef001", 5);
    order.speech = {{1, 0, 2}};
    Body(order);
    EXPECT_EQ(root->successors().size(), 2u) << "the sound and the speech start together";
}

TEST_F(SpeechOrdersTest, DelayedLinesAndPresentationsWaitFirst) {
    struct case_t {
        double delay;
        // Without a delay the payload is the only node; with 0.25 a wait is put in front of it.
        std::size_t nodes;
    } const cases[] = {{0.0, 1}, {0.25, 2}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.delay);
        for (int kind = 0; kind < 2; ++kind) {
            // A fresh root and an emptied record keep the nodes of the previous pass out of the
            // counts below.
            root = std::make_shared<driver::dummy_t>();
            ui.pushed.clear();
            if (kind == 0) {
                act::log_t line;
                line.text = act::text_t("A rat falls.", 12);
                line.delay = c.delay;
                EXPECT_EQ(Body(line), root);
            } else {
                act::singly_od singly;
                singly.singly_id = 45;
                singly.delay = c.delay;
                EXPECT_EQ(Body(singly), root);
            }
            EXPECT_EQ(Attached().size(), c.nodes);
            // Holds in both cases: the successor is either the payload itself or the wait that the
            // payload hangs behind.
            EXPECT_EQ(root->successors().size(), 1u);
            if (c.delay > 0.0) {
                ASSERT_EQ(Of(command_kind_t::wait).size(), 1u);
                EXPECT_EQ(Of(command_kind_t::wait)[0]->seconds, c.delay);
            }
        }
    }
}

TEST_F(SpeechOrdersTest, ALogLineGoesToTheMessageLogUnderItsStamp) {
    act::log_t line;
    line.depth = 3;
    line.sequence = 2;
    line.text = act::text_t("A rat falls.", 12);
    Body(line);
    Start();
    Run(0.05);
    const auto& history = ui.implement().cockpit().sorted_history();
    ASSERT_EQ(history.size(), 1u);
    // The depth fills the low 32 bits and the sequence the high ones, so 3 and 2 give 8589934595.
    // Compared as whole numbers, stamps order by sequence first and by depth within it.
    EXPECT_EQ(history[0].stamp, (std::uint64_t{2} << 32) | 3u) << "low word first";
    EXPECT_STREQ(history[0].text.c_str(), "A rat falls.");
}

TEST_F(SpeechOrdersTest, TheMirrorHoldsItsUnitHalfASecond) {
    // No builder is set here, so only the presentation is under test.
    act::mirror_t outside;
    outside.target = kUnit;
    outside.volume = {kUnit, 1, 1, 2, 2};
    const driver::node_ptr last = Body(outside);
    EXPECT_EQ(root->successors().size(), 3u) << "sound, btSingly 46 and the wait";
    ASSERT_EQ(Of(command_kind_t::wait).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::wait)[0]->seconds, 0.5);
    // The next order waits for the half second alone; the sound and the presentation do not hold
    // it up.
    EXPECT_EQ(last, Of(command_kind_t::wait)[0]->node);
    ASSERT_EQ(Of(command_kind_t::sound).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::sound)[0]->text, "ef906");
}

TEST_F(SpeechOrdersTest, TheMirrorInPlaybackLetsNoLaterStepContinueAnEarlierAction) {
    act::act_builder_t builder(ui);
    // The fields get values other than their cleared state, as otherwise the checks below would
    // pass even if nothing were reset.
    builder.last_kind = 2;
    builder.last_key = 7;
    builder.last_after = root;
    builder.busy_ids = {kUnit};
    act::mirror_t order;
    order.target = kUnit;
    order.builder = &builder;
    Body(order);
    EXPECT_EQ(builder.last_kind, 0);
    EXPECT_EQ(builder.last_key, 0);
    // The fixture still owns root, so the weak pointer can only be expired because the order
    // cleared it, not because the node died.
    EXPECT_TRUE(builder.last_after.expired());
    // The mirror's own target becomes the unit to wait for. The cast is lossless, as 0x20000001
    // fits a signed 32-bit integer.
    EXPECT_EQ(builder.main_wait, static_cast<std::int32_t>(kUnit));
    EXPECT_TRUE(builder.busy_ids.empty());
}

TEST_F(SpeechOrdersTest, TheScreenStatesCarryTheirSwitches) {
    act::show_alert_t alert;
    alert.on = true;
    Body(alert);
    act::show_loss_t loss;
    loss.on = true;
    Body(loss);
    act::show_dark_t dark;
    dark.level = 0.0f;
    dark.source = 1;
    Body(dark);
    ASSERT_EQ(Of(command_kind_t::alert).size(), 1u);
    EXPECT_TRUE(Of(command_kind_t::alert)[0]->flag);
    ASSERT_EQ(Of(command_kind_t::loss).size(), 1u);
    // The switch comes first in the list; the second entry is 0 for an order that sets nothing
    // else.
    EXPECT_EQ(Of(command_kind_t::loss)[0]->ints, (std::vector<std::int32_t>{1, 0}));
    ASSERT_EQ(Of(command_kind_t::darkness).size(), 1u);
    EXPECT_EQ(Of(command_kind_t::darkness)[0]->ints, (std::vector<std::int32_t>{1}));
    // The level travels among the reals and the source among the integers. Zero converts exactly
    // from float to double, so an exact comparison holds.
    EXPECT_EQ(Of(command_kind_t::darkness)[0]->reals, (std::vector<double>{0.0}));
}

TEST_F(SpeechOrdersTest, RestoringTheWorldBringsBackTheRememberedMusicOrOnlyStops) {
    interface_test::recording_music_t music;
    // With 0 stored there is nothing to resume, so the order ends at the stop.
    vessik::data::store_music_no(0);
    act::restore_the_world_t order;
    EXPECT_EQ(Body(order), root);
    EXPECT_EQ(root->successors().size(), 1u);
    EXPECT_TRUE(music.calls.empty()) << "nothing before the chain reaches it";
    Start();
    Run(0.05);
    EXPECT_EQ(music.calls, std::vector<std::string>{"stop"}) << "no music was remembered";

    music.calls.clear();
    vessik::data::store_music_no(7);
    // The first chain has already run to its end, so the second pass needs an unplayed root.
    root = std::make_shared<driver::dummy_t>();
    Body(order);
    Start();
    Run(0.05);
    // The stop precedes the play, and the stored 7 comes back as the first number of the play
    // call.
    EXPECT_EQ(music.calls, (std::vector<std::string>{"stop", "play 7 2 100"}));
}

}  // namespace
