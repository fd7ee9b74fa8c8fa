// A scene core's frame advance on a test clock and test input.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/input_info.h"
#include "core/node.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "core/tests/scene_fakes.h"

namespace vessik::testing {
namespace {

class probe_t : public advancer::node_t, public inputter::node_t {
public:
    // Copies the info of each call, so a test can compare the single sub-steps once the frame is
    // over.
    void advance(const advance_info_t& info) override { steps.push_back(info); }
    void input(const inputter::state_t& state) override { inputs.push_back(*state.info); }
    std::vector<advance_info_t> steps;
    std::vector<advance_info_t> inputs;
};

class scene_t : public core::core_t {
public:
    // pre_shared::make supplies self, so callers pass just the factor.
    scene_t(const std::shared_ptr<core::core_t>& self, double factor)
        : core_t(self), factor(factor) {}
    double fast_forward_factor() const override { return factor; }
    void skipping_changed(bool skipping) override { changes.push_back(skipping); }
    double factor;
    std::vector<bool> changes;
};

class FrameAdvanceTest : public SceneTest {
protected:
    // A scene whose first zero frame has passed, with a probe registered.
    std::shared_ptr<scene_t> make_scene(double factor = 5.0) {
        auto scene = pre_shared::make<scene_t>(factor);
        // Registers the probe that is set at this moment. A test that wants a fresh one has to
        // replace it before calling make_scene.
        ptr_container::push_weak(scene->advancers(), probe);
        scene->inputters().add(probe);
        // Otherwise the first advance would run with zero time instead of the dt the test passes.
        scene->state().zero_next_frame = false;
        return scene;
    }
    std::vector<double> step_times() const {
        std::vector<double> times;
        for (const auto& info : probe->steps) times.push_back(info.dt);
        return times;
    }

    std::shared_ptr<probe_t> probe = std::make_shared<probe_t>();
    CProcess body{"Camp"};
};

TEST_F(FrameAdvanceTest, TheFirstFrameOfANewSharedStateRunsWithZeroTime) {
    auto scene = pre_shared::make<scene_t>(5.0);
    ptr_container::push_weak(scene->advancers(), probe);
    scene->advance(&body, false, 1.0 / 60);
    scene->advance(&body, false, 1.0 / 60);
    EXPECT_EQ(step_times(), (std::vector<double>{0.0, 1.0 / 60}));

    // A second core shares the state and its cleared flag.
    auto second = pre_shared::make<scene_t>(5.0);
    EXPECT_EQ(second->shared_state(), scene->shared_state());
    EXPECT_FALSE(second->state().zero_next_frame);
    // Both cores have to go: the state lives as long as one of them shares it. The next core then
    // gets a new state whose zero frame is still due.
    scene.reset();
    second.reset();
    auto third = pre_shared::make<scene_t>(5.0);
    EXPECT_TRUE(third->state().zero_next_frame) << "the last core's going ends the state";
}

TEST_F(FrameAdvanceTest, SkipAndScaleApplyOnlyToTheTopWithAFactorAboveOne) {
    struct row_t {
        const char* name;
        bool on_top;
        double factor;
        double scale;
        bool blocked;
        double expected_dt;
        bool boosted;
    };
    // Skipping multiplies dt by factor and scale: 0.1 x 5 x 2 = 1.0. When the body is not on top,
    // the factor is 1 or a blocker lives, dt stays 0.1; the "not top" row shows that its scale of
    // 2 is ignored too.
    const row_t rows[] = {
        {"top, skip held", true, 5.0, 1.0, false, 0.5, true},
        {"top, skip held, scale 2", true, 5.0, 2.0, false, 1.0, true},
        {"not top", false, 5.0, 2.0, false, 0.1, false},
        {"camp factor 1", true, 1.0, 1.0, false, 0.1, false},
        {"skip blocker alive", true, 5.0, 1.0, true, 0.1, false},
    };
    input.keys[0xA3] = 0x80;  // right Ctrl
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        probe = std::make_shared<probe_t>();
        auto scene = make_scene(row.factor);
        scene->state().scale = row.scale;
        // Declared outside the if so that the blocker stays alive until the row's advance is over.
        auto blocker = std::make_shared<int>(0);
        if (row.blocked) core::weak_queue_push(blocker);
        std::unique_ptr<CProcess> above;
        // A process created after body lies above it, until this pointer ends with the row.
        if (!row.on_top) above = std::make_unique<CProcess>("Script");
        scene->advance(&body, false, 0.1);
        ASSERT_EQ(probe->steps.size(), 1u);
        EXPECT_DOUBLE_EQ(probe->steps[0].dt, row.expected_dt);
        EXPECT_EQ(probe->steps[0].boosted, row.boosted);
        EXPECT_EQ(scene->changes, row.boosted ? std::vector<bool>{true} : std::vector<bool>{});
        scene->state().skipping = false;
    }
}

TEST_F(FrameAdvanceTest, ABoosterCutsTheFrameIntoSubSteps) {
    struct row_t {
        bool vsync_off;
        double dt;
        int sub_steps;
        bool redo_after;
    };
    // The frame is cut into ceil(dt x 59) equal parts, but into two at the least: 0.05 gives 2.95,
    // so 3, while 1/60 gives 0.98 and still 2. With the immediate present interval the frame stays
    // whole and one kTinyStep step follows it.
    const row_t rows[] = {
        {false, 1.0 / 60, 2, false},
        {false, 0.05, 3, false},
        {true, 1.0 / 60, 1, true},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.dt);
        // Frame advance state is kept outside the scene, so it is reset to keep one row from
        // affecting the next.
        core::reset_frame_advance_for_testing();
        shell.interval = row.vsync_off ? core::kPresentIntervalImmediate : 0;
        probe = std::make_shared<probe_t>();
        auto scene = make_scene();
        scene->boost_advance(0.1);
        scene->advance(&body, false, row.dt);
        // Makes sub_steps copies of the quotient. The comparison below is exact, so the advance
        // has to arrive at the very same double.
        std::vector<double> expected(row.sub_steps, row.dt / row.sub_steps);
        if (row.redo_after) expected.push_back(core::kTinyStep);
        EXPECT_EQ(step_times(), expected);
        // Sub-steps after the first and the last input-only pass poll.
        EXPECT_GE(input.polls, row.sub_steps);
    }
}

TEST_F(FrameAdvanceTest, ANodeAskingForRedoGetsZeroTimeStepsInTheSameFrame) {
    auto scene = make_scene();
    struct redo_t : advancer::node_t {
        explicit redo_t(core::core_t& core) : core(core) {}
        void advance(const advance_info_t&) override {
            // Asks for a redo in calls 1 and 2 only, which gives the real step and two more.
            if (++calls < 3) core.redo = true;
        }
        core::core_t& core;
        int calls = 0;
    };
    // The returned pointer keeps the node alive for the test. The node refers to the scene, and
    // being declared later it is released first.
    auto redo = ptr_container::push_weak(scene->advancers(), std::make_shared<redo_t>(*scene));
    scene->advance(&body, false, 0.02);
    EXPECT_EQ(redo->calls, 3);
    EXPECT_EQ(step_times(), (std::vector<double>{0.02, core::kTinyStep, core::kTinyStep}));
}

TEST_F(FrameAdvanceTest, TimedKeepAliveIsErasedOnTheFrameAfterItRanOut) {
    auto scene = make_scene();
    auto kept = std::make_shared<int>(1);
    scene->keep_alive(0.1, kept);
    // After the reset below the scene holds the last strong reference, so watch expires just when
    // the entry is erased.
    std::weak_ptr<int> watch = kept;
    kept.reset();
    // As a double, 0.05 is exactly half of 0.1, so two frames bring the timer to 0 with no
    // remainder.
    scene->advance(&body, false, 0.05);
    EXPECT_EQ(scene->timed_keep_alive_count(), 1u);
    scene->advance(&body, false, 0.05);
    EXPECT_EQ(scene->timed_keep_alive_count(), 1u) << "at 0 it becomes NaN, erased a frame later";
    EXPECT_FALSE(watch.expired());
    scene->advance(&body, false, 0.05);
    EXPECT_EQ(scene->timed_keep_alive_count(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST_F(FrameAdvanceTest, AHeldBodyAdvancesWithZeroTimeWhileInputtersStillGetInput) {
    auto scene = make_scene();
    // The test polls for the first step of a frame; advance itself polls only for the passes after
    // it.
    input.poll();
    scene->advance(&body, /*held=*/true, 0.05);
    ASSERT_EQ(probe->steps.size(), 1u);
    EXPECT_EQ(probe->steps[0].advance_dt, 0.0);
    EXPECT_FALSE(probe->steps[0].advancing);
    EXPECT_TRUE(probe->steps[0].held);
    // The inputter is still called while the body is held, and learns from accept_input that it
    // must not act on the input.
    ASSERT_EQ(probe->inputs.size(), 1u);
    EXPECT_FALSE(probe->inputs[0].accept_input);

    input.poll();
    scene->advance(&body, /*held=*/false, 0.05);
    EXPECT_TRUE(probe->inputs.back().accept_input);
    EXPECT_EQ(probe->steps.back().advance_dt, 0.05);
}

TEST_F(FrameAdvanceTest, FocusMenusAndInputLockGateTheFrame) {
    auto scene = make_scene();
    // As the menu layer does: the stack counts the menu, the caller's birth
    // and end are announced.
    toplevel_menu_opened();
    notify_toplevel_menu_listeners(/*opened=*/true, /*finished=*/false);
    input.poll();
    scene->advance(&body, false, 0.05);
    EXPECT_FALSE(probe->steps.back().running);
    EXPECT_FALSE(probe->steps.back().focus) << "opening a menu loses focus for a frame";
    toplevel_menu_closed();
    notify_toplevel_menu_listeners(/*opened=*/false, /*finished=*/false);
    input.poll();
    scene->advance(&body, false, 0.05);
    EXPECT_TRUE(probe->steps.back().advancing);
    EXPECT_FALSE(probe->steps.back().accept_input) << "0.25 s input lock after the menu";
    // The lock starts at 0.25 when the menu closes, and this frame of 0.05 has already been taken
    // off.
    EXPECT_DOUBLE_EQ(scene->state().input_lock_timer, 0.2);
}

TEST_F(FrameAdvanceTest, PadButtonTenPostsTheSystemMenuCommandOnceOverSubSteps) {
    auto scene = make_scene();
    scene->boost_advance(0.5);
    // Down from the second poll of the frame on.
    input.on_poll = [this](int polls) {
        if (polls >= 2) input.pads[9] = 0x80;
    };
    scene->advance(&body, false, 0.06);
    ASSERT_EQ(step_times().size(), 4u) << "ceil(0.06 x 59) sub-steps";
    EXPECT_EQ(shell.commands, std::vector<int>{core::kCommandOpenSystemMenu});
}

TEST_F(FrameAdvanceTest, TheBoosterEndsAfterItsTimeAndIsReleasedAtTheNextAdvance) {
    auto scene = make_scene();
    scene->boost_advance(0.03);
    // Had 0.01 replaced 0.03, the booster would have ended in the first frame. Instead 0.01 is
    // left after that frame and runs out in the second.
    scene->boost_advance(0.01);  // keeps the longer time
    scene->advance(&body, false, 0.02);
    EXPECT_EQ(step_times().size(), 2u);
    scene->advance(&body, false, 0.02);
    EXPECT_EQ(scene->deferred_count(), 1u) << "parked until the next advance or draw";
    probe->steps.clear();
    scene->advance(&body, false, 0.02);
    EXPECT_EQ(scene->deferred_count(), 0u);
    EXPECT_EQ(step_times(), std::vector<double>{0.02}) << "no booster: one plain step";
}

// Records, for each input it gets, its name and the input record's state.
class record_probe_t : public inputter::node_t {
public:
    // Probes of one test append to the same string, so its letters show the order across them. The
    // string has to outlive the probes.
    record_probe_t(std::string& calls, char name) : calls_(calls), name_(name) {}
    void input(const inputter::state_t& state) override {
        calls_ += name_;
        records.push_back(state.input);
        // The record is updated in place, so stamp and direction are copied during the call; the
        // stored pointer would later show only the newest values.
        begin_stamps.push_back(state.input->update_begin_stamp);
        dir8s.push_back(state.input->keys.dir8);
    }
    std::vector<const input_info::input_inf_t*> records;
    std::vector<std::uint32_t> begin_stamps;
    std::vector<std::int32_t> dir8s;

private:
    std::string& calls_;
    char name_;
};

TEST_F(FrameAdvanceTest, EachStepHandsTheUpdatedInputRecordToThePrimaryFirst) {
    auto scene = make_scene();
    std::string calls;
    auto other = scene->inputters().add(std::make_shared<record_probe_t>(calls, 'o'));
    auto primary = scene->inputters().add(std::make_shared<record_probe_t>(calls, 'p'));
    // The primary was added second, so 'p' coming first is due to this call and not to the list
    // order.
    scene->inputters().set_primary(primary);
    input.keys[0x26] = 0x80;  // up arrow
    scene->advance(&body, false, 0.02);
    input.poll();
    // Up is released before down is pressed; otherwise two opposite arrows would be held at once.
    input.keys[0x26] = 0;
    input.keys[0x28] = 0x80;  // down arrow
    scene->advance(&body, false, 0.02);

    EXPECT_EQ(calls, "popo");
    const input_info::input_inf_t* record = &scene->input_record();
    for (const auto* probe : {primary.get(), other.get()}) {
        EXPECT_EQ(probe->records, (std::vector<const input_info::input_inf_t*>{record, record}));
        // The stamp grows by one per step and is equal for both receivers, so the record is
        // updated once per step and not once per receiver.
        EXPECT_EQ(probe->begin_stamps, (std::vector<std::uint32_t>{2, 3}));
        // Up reads as direction 0 and down as 4.
        EXPECT_EQ(probe->dir8s, (std::vector<std::int32_t>{0, 4}));
    }
}

}  // namespace
}  // namespace vessik::testing
