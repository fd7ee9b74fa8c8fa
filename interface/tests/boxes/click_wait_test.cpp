// The click wait and the help table: which inputs confirm and cancel, the
// sounds they play, the filter and the time-out, and the help's F2 key.
#include "interface/boxes/click_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audio_input/tests/audio_fixture.h"
#include "core/input_device.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "core/tests/scene_fakes.h"

namespace {

namespace Interface = vessik::Interface;
// Long enough that the time-out plays no part in tests about inputs. Only the time-out test passes
// a short wait.
constexpr double kForever = 1.0e9;

// The fixture drives a wait by hand through the core: Press sets the fake device, Input sends one
// input pass to the core's receivers, and Advance sends one time step. Nothing happens between
// these calls, so a test decides which of them can end the wait.
class ClickWaitTest : public audio_test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        WriteSound("sound\\se001.wav");
        WriteSound("sound\\se002.wav");
        vessik::core::set_input_device(&input_);
    }
    void TearDown() override {
        // The core goes first, while the input device is still registered. The device pointer is
        // cleared after that, because input_ is a member and dies with the fixture.
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        vessik::core::set_input_device(nullptr);
        AudioTest::TearDown();
    }
    // A key (or pad button, from 0) goes down at this poll.
    void Press(int key, bool pad) {
        // The poll runs while the key is still up, and the key is set after it. Release has the
        // opposite order: it clears the keys and pads first, so its poll already sees them up.
        input_.poll();
        (pad ? input_.pads[key] : input_.keys[key]) = 0x80;
    }
    void Release() {
        input_.keys = {};
        input_.pads = {};
        input_.poll();
    }
    // Sends one input pass. With consumed set, the state arrives marked as already used, as if
    // another receiver had taken the input first.
    void Input(bool consumed = false) {
        vessik::inputter::state_t state;
        state.accept_input = true;
        state.consumed = consumed;
        core_->inputters().dispatch(state);
    }
    void Advance(double dt, bool advancing = true) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.advancing = advancing;
        info.running = true;
        core_->advancers().call_each(info);
    }
    // Leaves only the named sound on disk (both for none), so that a sound
    // that plays is that one.
    static void OnlySound(const char* name) {
        for (const char* other : {"se001", "se002"}) {
            const std::string path = std::string("sound\\") + other + ".wav";
            if (name == nullptr || std::string(name) == other)
                WriteSound(path);
            else
                std::filesystem::remove(solvenk::testing::TempHome() /
                                        win::ToRelativeHostPath(path));
        }
        // Comes last, once the files on disk are as wanted, so that a sound held by name from the
        // case before cannot stand in for a missing file.
        sound::reset_named_sounds();
    }

    // Still in the core's suicide list.
    static bool Waiting(const std::weak_ptr<Interface::click_wait_t>& wait) {
        // Being alive is not enough. A wait that has ended is kept to the frame's end, so its weak
        // pointer can still lock, and the missing owner is what shows that it has left the list.
        auto alive = wait.lock();
        return alive && alive->owner() != nullptr;
    }

    vessik::testing::fake_input_t input_;
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
};

TEST_F(ClickWaitTest, EachDecideAndCancelInputEndsTheWaitWithItsSound) {
    // The sound field carries the whole expectation: its name is the file left on disk, and null
    // means no finish call, no sound and a wait that is still listed.
    struct case_t {
        const char* name;
        int key;
        bool pad;
        unsigned capture;
        bool help;
        const char* sound;  // null: the wait goes on
    };
    // Mouse buttons are entries in the key array (0x01 and 0x02), while pad buttons have their own
    // array from 0. F2 appears twice because it confirms on the help but does nothing on a plain
    // wait. Pad button 0 also appears with a capture set, which stops it from confirming.
    const case_t cases[] = {
        {"Enter", 0x0D, false, 0, false, "se001"},
        {"the pad's accept key", 0xC3, false, 0, false, "se001"},
        {"the left button", 0x01, false, 0, false, "se001"},
        {"pad button 0", 0, true, 0, false, "se001"},
        {"pad button 3", 3, true, 0, false, "se001"},
        {"pad button 0 while a trigger is held", 0, true, 1, false, nullptr},
        {"Escape", 0x1B, false, 0, false, "se002"},
        {"Backspace", 0x08, false, 0, false, "se002"},
        {"Space", 0x20, false, 0, false, "se002"},
        {"the right button", 0x02, false, 0, false, "se002"},
        {"pad button 1", 1, true, 0, false, "se002"},
        {"pad button 2", 2, true, 0, false, "se002"},
        {"F2 on a plain wait", 0x71, false, 0, false, nullptr},
        {"an unbound key", 'A', false, 0, false, nullptr},
        {"F2 closes the help like a confirm", 0x71, false, 0, true, "se001"},
        {"Enter on the help", 0x0D, false, 0, true, "se001"},
        {"Escape on the help", 0x1B, false, 0, true, "se002"},
    };
    for (const case_t& c : cases) {
        // If the wrong sound were asked for, its file would be missing and the count would not
        // rise. For a null case both files exist, so a sound played by mistake would be counted.
        OnlySound(c.sound);
        const std::size_t sounds_before = SoundCount();
        int finished = 0;
        std::weak_ptr<Interface::click_wait_t> wait;
        if (c.help)
            wait = Interface::show_manual(*core_, [&] { ++finished; });
        else
            wait = Interface::open_click_wait(
                *core_, [&] { ++finished; }, nullptr, kForever);
        // The capture has to be set before the input pass, because the pass is where the wait
        // reads the device. It is set back to 0 at the end of the loop so the next case starts
        // without it.
        input_.capture = c.capture;
        Press(c.key, c.pad);
        Input();
        EXPECT_EQ(finished, c.sound == nullptr ? 0 : 1) << c.name;
        EXPECT_EQ(SoundCount() - sounds_before, c.sound == nullptr ? 0u : 1u) << c.name;
        EXPECT_EQ(Waiting(wait), c.sound == nullptr) << c.name;
        // The wait ends from inside its own input call, so the core holds on to it as deferred
        // instead of destroying it there.
        if (c.sound != nullptr) {
            EXPECT_GT(core_->deferred_count(), 0u) << c.name << ": kept to the frame's end";
        }
        // Cases with a null sound leave their wait open. Without this teardown it would receive
        // the next case's key as well and could finish or play a second time.
        vessik::suicider::teardown(core_->suicide_list());
        Release();
        input_.capture = 0;
    }
}

TEST_F(ClickWaitTest, InputUsedByAnotherReceiverDoesNotEndTheWait) {
    int finished = 0;
    auto wait = Interface::open_click_wait(
        *core_, [&] { ++finished; }, nullptr, kForever);
    // Enter ends a wait in the table above, so the consumed mark is the only thing that can keep
    // this one open.
    Press(0x0D, false);
    Input(/*consumed=*/true);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(Waiting(wait));
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(ClickWaitTest, ARefusingFilterEndsTheWaitWithoutOnFinishOrSound) {
    int finished = 0;
    bool allow = true;
    // The filter captures allow by reference, so the test can change its answer while the wait is
    // already open.
    auto wait = Interface::open_click_wait(
        *core_, [&] { ++finished; }, [&](const vessik::inputter::state_t&) { return allow; },
        kForever);
    Input();
    EXPECT_TRUE(Waiting(wait)) << "an allowing filter lets it wait";
    allow = false;
    // Enter is down during the refused pass on purpose. The refusal has to win over the confirm,
    // so the wait ends with neither the finish call nor the sound.
    Press(0x0D, false);
    Input();
    EXPECT_FALSE(Waiting(wait));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(ClickWaitTest, TheWaitTimesOutOnAdvancingTimeAndCallsOnFinish) {
    int finished = 0;
    auto wait = Interface::open_click_wait(
        *core_, [&] { ++finished; }, nullptr, 0.5);
    // Of the 0.5 given, 0.3 is used up and the 5.0 that follows is ignored because the scene is
    // not advancing, which leaves 0.2. The last step takes exactly that, so reaching zero is
    // enough to end the wait.
    Advance(0.3);
    Advance(5.0, /*advancing=*/false);
    EXPECT_EQ(finished, 0) << "time counts only while the scene advances";
    EXPECT_DOUBLE_EQ(wait.lock()->time_left(), 0.2);
    Advance(0.2);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(Waiting(wait));
    EXPECT_EQ(SoundCount(), 0u) << "a time-out plays nothing";
}

TEST_F(ClickWaitTest, TheHelpDrawsTheOperationTableInTheCoresDrawListUntilItCloses) {
    // The lock makes this test an owner of the help too. It gives that up with help.reset() before
    // closing it, or the drawer would outlive the core and the last check would fail.
    auto help = Interface::show_manual(*core_, nullptr).lock();
    ASSERT_TRUE(help);
    std::weak_ptr<Interface::manual_t::drawer_t> drawer = help->drawer();
    EXPECT_EQ(help->drawer()->priority_id(), 0x7fff800f);
    EXPECT_EQ(help->drawer()->depth(), 1.0f);
    EXPECT_EQ(help->drawer()->y0, 88.0f) << "55 percent of the free height";
    EXPECT_EQ(help->drawer()->alpha, 1.0) << "shown at once";
    EXPECT_GT(help->time_left(), 1.0e300);
    bool listed = false;
    // Compares node addresses, so the drawer itself has to be in the tree and not just one like
    // it.
    core_->draw_tree().walk(
        [&](vessik::draw::node_t& node) { listed = listed || &node == help->drawer().get(); });
    EXPECT_TRUE(listed);
    help.reset();
    Press(0x1B, false);
    Input();
    EXPECT_FALSE(drawer.expired()) << "kept to the frame's end";
    // Ending the help only defers its destruction. Dropping the core lets go of the deferred
    // objects, and the drawer goes with them.
    core_.reset();
    EXPECT_TRUE(drawer.expired());
}

}  // namespace
