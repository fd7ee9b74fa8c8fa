// The bindings' tests on scripted input: each step is one poll of the input
// layer with the keys and pad buttons held at it, over the default key
// configuration (Space and pad button 2 shared by ids 3 and 7).
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/input_device.h"
#include "core/tests/scene_fakes.h"
#include "data/keys/key_binding.h"
#include "data/keys/key_config.h"
#include "data/keys/key_input.h"

namespace {

using namespace vessik::data;
using overlap_state = std::uint16_t;

constexpr int kSpace = 0x20;
// The first flag enables the keyboard, the second the pad.
constexpr input_enable_t kAll{true, true};
constexpr input_enable_t kNone{false, false};
constexpr press_result_t kQuiet{false, false};
constexpr press_result_t kFired{true, false};
// The second flag is set when the press came from a shared code, which fires on release. A forced
// poll fires with the flag clear, even on a binding that has shared codes.
constexpr press_result_t kFiredShared{true, true};

// The tests drive a scripted input device and a configuration of their own. Step sets what is
// held, the bindings reached through Id are polled, and the overlap record common to ids 3 and 7
// is read to see which state the poll left it in.
class KeyBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        vessik::core::set_input_device(&input_);
        config_.set_defaults();
    }
    // The device is a plain pointer to a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { vessik::core::set_input_device(nullptr); }

    // The next poll: these keys and pad button indexes are held, all others
    // up; what was held before becomes the previous poll's state.
    void Step(std::initializer_list<int> keys, std::initializer_list<int> pad_buttons = {}) {
        // poll has to come before the arrays are cleared, because it carries the current state
        // over as the previous one. Clearing first would make a key that stays held look newly
        // pressed at each step.
        input_.poll();
        input_.keys.fill(0);
        input_.pads.fill(0);
        for (const int key : keys) input_.keys[static_cast<std::size_t>(key)] = 0x80;
        // Pad buttons are indexed from 0 here, while a binding's pad codes count from 1: button 2
        // is code 3.
        for (const int button : pad_buttons) input_.pads[static_cast<std::size_t>(button)] = 0x80;
    }

    // Ids 1 to 6 are group A at id - 1, ids from 6 on are group B at id - 6, and the number ids
    // have their own array. Id 6 is in both groups, and group_b picks the second one. Id(7) is
    // group_b[1]. The flag must not be set for ids below 6, whose index would be negative.
    overlapable_t& Id(std::int32_t id, bool group_b = false) {
        if (id >= KEYCFG::kFirstNumberId)
            return config_.numbers[static_cast<std::size_t>(id - KEYCFG::kFirstNumberId)];
        if (group_b || id > 6) return config_.group_b[static_cast<std::size_t>(id - 6)];
        return config_.group_a[static_cast<std::size_t>(id - 1)];
    }
    // The record ids 3 and 7 share for Space, and for pad button 2.
    overlap_state SpaceState() { return Id(3).key_overlaps.front()->state; }
    // Taking the front record relies on id 3 sharing its codes, as it does on the defaults; with
    // no record the list would be empty.
    overlap_state PadState() { return Id(3).pad_overlaps.front()->state; }

    vessik::testing::fake_input_t input_;
    KEYCFG config_;
};

TEST_F(KeyBindingTest, RightHandModifiersAreStoredAsTheirLeftHandKeys) {
    const struct {
        std::uint8_t given, stored;
    } cases[] = {{0x5C, 0x5B}, {0xA1, 0xA0}, {0xA3, 0xA2}, {0xA5, 0xA4}, {0x5B, 0x5B},
                 {0xA0, 0xA0}, {0x10, 0x10}, {0x11, 0x11}, {0x12, 0x12}};
    for (const auto& c : cases) {
        EXPECT_EQ(overlapable_t(c.given, 3).key, c.stored) << int(c.given);
        // A word holds the pad code in its high byte and the key in its low byte, so 0x035C comes
        // back as 0x035B: the key is replaced and the pad code is untouched.
        EXPECT_EQ(overlapable_t::from_word(0x0300u | c.given).word(), 0x0300u | c.stored);
    }
}

TEST_F(KeyBindingTest, ABindingSharingNothingFiresOnTheStepItsCodeGoesDown) {
    // A button of -1 marks a keyboard case. The right Shift case holds 0xA1 down although the
    // binding stores 0xA0, so the poll has to see either Shift key.
    const struct {
        const char* what;
        std::int32_t id;
        int key;
        int button;
    } cases[] = {
        {"Return, id 2", 2, 0x0D, -1},
        {"right Shift for left Shift, id 5", 5, 0xA1, -1},
        {"left Shift, id 5", 5, 0xA0, -1},
        {"pad button 5, id 9", 9, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto held = [&] {
            if (c.button >= 0)
                Step({}, {c.button});
            else
                Step({c.key});
        };
        Step({});
        held();
        // The step before had everything up, so this poll sees the code go down. The next one
        // finds it down in both states and stays quiet.
        EXPECT_EQ(Id(c.id).poll(kAll, false), kFired);
        held();
        EXPECT_EQ(Id(c.id).poll(kAll, false), kQuiet);
        Step({});
        EXPECT_EQ(Id(c.id).poll(kAll, false), kQuiet);
        // Disabled, the press is not seen.
        held();
        // The code has just gone down again after a release, so only the disabled input keeps the
        // binding from firing.
        EXPECT_EQ(Id(c.id).poll(kNone, false), kQuiet);
    }
}

TEST_F(KeyBindingTest, ASharedKeyFiresOnReleaseForTheFirstBindingPolledOnly) {
    for (const bool id3_first : {true, false}) {
        SCOPED_TRACE(id3_first ? "id 3 polled first" : "id 7 polled first");
        // Both orders are tried because the result depends on who polls first, not on the id.
        overlapable_t& first = id3_first ? Id(3) : Id(7);
        overlapable_t& second = id3_first ? Id(7) : Id(3);
        Step({});
        Step({kSpace});
        EXPECT_EQ(first.poll(kAll, false), kQuiet);
        EXPECT_EQ(second.poll(kAll, false), kQuiet);
        // While the key is down, a shared binding only arms the common record and reports nothing;
        // the decision waits for the release.
        EXPECT_EQ(SpaceState(), overlapable_t::kArmed);
        Step({kSpace});
        EXPECT_EQ(first.poll(kAll, false), kQuiet);
        EXPECT_EQ(second.poll(kAll, false), kQuiet);
        Step({});
        EXPECT_EQ(first.poll(kAll, false), kFiredShared);
        // The binding that fires also idles the record, so the second one polled in the same step
        // finds nothing armed and stays quiet.
        EXPECT_EQ(SpaceState(), overlapable_t::kIdle);
        EXPECT_EQ(second.poll(kAll, false), kQuiet);
    }
}

TEST_F(KeyBindingTest, ASharedPadButtonAndASharedModifierFireOnRelease) {
    // Pad button 2 (code 3) is shared by ids 3 and 7 on the defaults.
    Step({}, {2});
    EXPECT_EQ(Id(7).poll(kAll, false), kQuiet);
    EXPECT_EQ(PadState(), overlapable_t::kArmed);
    Step({});
    EXPECT_EQ(Id(7).poll(kAll, false), kFiredShared);
    EXPECT_EQ(Id(3).poll(kAll, false), kQuiet);

    // Id 8 on left Shift shares it with id 5; right Shift's release counts.
    Id(8).key = 0xA0;
    // Writing the key directly leaves the record lists as they were, so they must be rebuilt
    // before ids 5 and 8 share left Shift.
    config_.rebuild_overlaps();
    Step({0xA1});
    EXPECT_EQ(Id(5).poll(kAll, false), kQuiet);
    Step({});
    EXPECT_EQ(Id(5).poll(kAll, false), kFiredShared);
}

TEST_F(KeyBindingTest, AHeldSharedKeyThatAPlainPressConsumedFiresNothingOnRelease) {
    Step({});
    Step({kSpace});
    // press_plain answers at once when the key goes down, without waiting for the release as poll
    // does for a shared key. The poll after it still arms the record.
    EXPECT_TRUE(Id(3).press_plain(kAll));
    EXPECT_EQ(Id(7).poll(kAll, false), kQuiet);
    EXPECT_EQ(SpaceState(), overlapable_t::kArmed);
    Step({kSpace});
    EXPECT_FALSE(Id(3).press_plain(kAll));
    // One step later the key is held but no longer newly pressed, so press_plain returns false and
    // turns the armed record into a consumed one.
    EXPECT_EQ(SpaceState(), overlapable_t::kConsumed);
    EXPECT_EQ(Id(7).poll(kAll, false), kQuiet);
    EXPECT_EQ(SpaceState(), overlapable_t::kConsumed);
    Step({});
    EXPECT_FALSE(Id(3).press_plain(kAll));
    // The release of a consumed record only idles it. Had the record still been armed, id 7 would
    // fire here, a second action from one key press.
    EXPECT_EQ(Id(7).poll(kAll, false), kQuiet);
    EXPECT_EQ(SpaceState(), overlapable_t::kIdle);
    // Pressed again, the key arms the record afresh.
    Step({kSpace});
    EXPECT_EQ(Id(7).poll(kAll, false), kQuiet);
    EXPECT_EQ(SpaceState(), overlapable_t::kArmed);
}

TEST_F(KeyBindingTest, ForceFiresWithInputDisabledAndIdlesTheRecords) {
    Step({kSpace}, {2});
    Id(7).poll(kAll, false);
    ASSERT_EQ(SpaceState(), overlapable_t::kArmed);
    ASSERT_EQ(PadState(), overlapable_t::kArmed);
    // Force needs neither enabled input nor a release. It idles the key record and the pad record
    // alike, so letting go of Space or the button later fires nothing more.
    EXPECT_EQ(Id(3).poll(kNone, true), kFired);
    EXPECT_EQ(SpaceState(), overlapable_t::kIdle);
    EXPECT_EQ(PadState(), overlapable_t::kIdle);
}

TEST_F(KeyBindingTest, WithThePadDisabledNoPadRecordIsArmed) {
    const input_enable_t keyboard_only{true, false};
    Step({}, {2});
    EXPECT_EQ(Id(7).poll(keyboard_only, false), kQuiet);
    EXPECT_EQ(PadState(), overlapable_t::kIdle);
    // The button was already down in the previous step and the record is armed all the same, so
    // arming asks whether the code is down, not whether it was just pressed.
    Step({}, {2});
    Id(7).poll(kAll, false);
    ASSERT_EQ(PadState(), overlapable_t::kArmed);
    Step({});
    // The record was armed while the pad was enabled. The release arrives with the pad disabled,
    // so the record goes idle without firing.
    EXPECT_EQ(Id(7).poll(keyboard_only, false), kQuiet);
    EXPECT_EQ(PadState(), overlapable_t::kIdle);

    // A pointer capture turns the pad off.
    input_.capture = 1;
    // from_flag combines its argument with the device's pointer capture: a capture removes the pad
    // and leaves the keyboard, and a false flag turns the keyboard off as well.
    EXPECT_EQ(input_enable_t::from_flag(true).pad, false);
    EXPECT_EQ(input_enable_t::from_flag(true).keyboard, true);
    input_.capture = 0;
    EXPECT_EQ(input_enable_t::from_flag(true).pad, true);
    EXPECT_EQ(input_enable_t::from_flag(false).keyboard, false);
}

TEST_F(KeyBindingTest, PadCodesOutsideOneTo127AreNeverDownPressedOrReleased) {
    const struct {
        std::int8_t code;
        bool valid;
    } cases[] = {{0, false}, {-1, false}, {-128, false}, {1, true}, {127, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        // The two arrays are filled directly instead of through Step, so that every button changes
        // at once: first all go down, then all go up. A code that wrongly reached any button would
        // then show.
        input_.previous_pads.fill(0);
        input_.pads.fill(0x80);
        EXPECT_EQ(pad_down(c.code), c.valid);
        EXPECT_EQ(pad_pressed(c.code), c.valid);
        EXPECT_FALSE(pad_released(c.code));
        input_.previous_pads.fill(0x80);
        input_.pads.fill(0);
        EXPECT_FALSE(pad_down(c.code));
        EXPECT_EQ(pad_released(c.code), c.valid);
        // A binding on the code fires on its press only when the code is valid.
        overlapable_t binding(0, c.code);
        input_.previous_pads.fill(0);
        input_.pads.fill(0x80);
        EXPECT_EQ(binding.poll(kAll, false).fired, c.valid);
    }
}

TEST_F(KeyBindingTest, HeldTestsConsumeTheRecordsOfABindingThatIsNotActive) {
    const struct {
        const char* what;
        bool (*test)(overlapable_t&);
        bool result;
        overlap_state after;
    } cases[] = {
        {"held on the keyboard",
         [](overlapable_t& b) { return b.held(kKeyboardDevice, kAll, false); }, true,
         overlapable_t::kArmed},
        {"held with the keyboard off",
         [](overlapable_t& b) { return b.held(kKeyboardDevice, kNone, false); }, false,
         overlapable_t::kConsumed},
        {"held forced", [](overlapable_t& b) { return b.held(kKeyboardDevice, kNone, true); }, true,
         overlapable_t::kArmed},
        {"held on either device",
         [](overlapable_t& b) { return b.held(kBothDevices, kAll, false); }, true,
         overlapable_t::kArmed},
        {"held_any with input off", [](overlapable_t& b) { return b.held_any(kNone, false); },
         false, overlapable_t::kConsumed},
        {"consume_held",
         [](overlapable_t& b) {
             // consume_held has no result to compare, so the case returns false to match its table
             // entry, as do the other cases without a result.
             b.consume_held(kKeyboardDevice, kAll);
             return false;
         },
         false, overlapable_t::kConsumed},
        {"consume_held with the keyboard off",
         [](overlapable_t& b) {
             // With the keyboard off the key does not count as held, so the record goes idle.
             // held() with the keyboard off consumes it instead.
             b.consume_held(kKeyboardDevice, kNone);
             return false;
         },
         false, overlapable_t::kIdle},
        {"consume_overlaps of an active test",
         [](overlapable_t& b) {
             // The flag says that the caller's test was active, and an active test leaves the
             // record armed.
             b.consume_overlaps(kKeyboardDevice, true);
             return false;
         },
         false, overlapable_t::kArmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Step({kSpace});
        // Id 7 arms the record, then the case runs on id 3, so each result shows what one
        // binding's test does to the state both share.
        Id(7).poll(kAll, false);
        ASSERT_EQ(SpaceState(), overlapable_t::kArmed);
        EXPECT_EQ(c.test(Id(3)), c.result);
        EXPECT_EQ(SpaceState(), c.after);
        // Space stays down from case to case, and a consumed record stays consumed until the
        // release. Without this the next case could not arm it.
        Id(3).set_overlap_state(kBothDevices, overlapable_t::kIdle);
    }
}

TEST_F(KeyBindingTest, ConsumeAllConsumesHeldRecordsAndIdlesTheOthers) {
    Step({kSpace}, {2});
    Id(7).poll(kAll, false);
    // Space stays held while the pad button goes up, which gives consume_all one record of each
    // kind: the held one is consumed, the released one goes idle.
    Step({kSpace});
    EXPECT_FALSE(config_.consume_all(true));
    EXPECT_EQ(SpaceState(), overlapable_t::kConsumed);
    EXPECT_EQ(PadState(), overlapable_t::kIdle);
    // A consumed record stays so; only the code's release idles it.
    EXPECT_FALSE(config_.consume_all(false));
    EXPECT_EQ(SpaceState(), overlapable_t::kConsumed);
    Step({});
    Id(3).track_overlaps(kKeyboardDevice, true, false);
    EXPECT_EQ(SpaceState(), overlapable_t::kIdle);
    Step({kSpace});
    Id(3).track_overlaps(kKeyboardDevice, true, false);
    EXPECT_EQ(SpaceState(), overlapable_t::kArmed);
    // Space is still down here, so it is the last argument that idles the record, not a release.
    Id(3).track_overlaps(kKeyboardDevice, true, true);
    EXPECT_EQ(SpaceState(), overlapable_t::kIdle);
}

}  // namespace
