// The timed steps' pushes: which sound a strong hit plays, a damage step
// with no one to react, and the follow mark of a timed effect.
#include "battle/acts/motion_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/motion_table.h"
#include "battle/tests/battle_test_support.h"
#include "interface/tests/commands/scene_passes.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_reader.h"

namespace {

namespace act = vessik::battle::act;
namespace Interface = vessik::Interface;
namespace driver = vessik::driver;

// Records the sounds pushed through the interface.
class sound_ui_t final : public Interface::interface_t {
public:
    using interface_t::interface_t;
    driver::node_ptr push(Interface::role_t role, Interface::command_t command,
                          const driver::node_ptr& after) override {
        // Text and volume are read here because the command is moved away below. A sound pushed
        // without a volume is kept as -1.0, which matches none of the volumes the cases expect.
        if (command.kind == Interface::command_kind_t::sound)
            sounds.push_back({command.text, command.reals.empty() ? -1.0 : command.reals[0]});
        // The call still goes through to the real interface, so the step gets a true node to chain
        // on.
        return interface_t::push(role, std::move(command), after);
    }
    std::vector<std::pair<std::string, double>> sounds;
};

// One step made from a row, as the table makes it.
std::shared_ptr<act::part_t> Step(const std::string& row) {
    std::vector<std::uint8_t> buffer;
    std::string error;
    EXPECT_TRUE(json_to_doc(row, {}, buffer, error)) << error;
    const std::uint8_t* pos = buffer.data();
    const doc_node_t node = doc_open(pos, buffer.data() + buffer.size(), false);
    act::row_args_t args(node, 0);
    // Cell 0 holds the step's type in its low byte; the higher bits only pick result tracks, so
    // 196610 (0x30002) would make a step of type 2. A row without that cell reads as type 0.
    return act::make_step(act::doc_cell_int(node.at(0), 0) & 0xff, args);
}

class MotionStepsTest : public battle_test::BattleTest {
protected:
    act::action_t Action(std::uint32_t user_flags) {
        act::user_t user;
        user.flags = user_flags;
        // The action has no system and an empty skill, so the steps see just the subjects and
        // struck list that a test fills in.
        return act::action_t(nullptr, info::skillinf_t(), 0, 0, user, false);
    }

    interface_test::scene_passes_t scene;
    // Built from the scene's services, so it has to stay declared after the scene: members are
    // made in order of declaration.
    sound_ui_t ui{scene.services()};
    act::times_t times{0.3, 0.5, 0.7, 1.0, 0};
};

TEST_F(MotionStepsTest, AStrongSoundStepPlaysTheStrongHitSoundOnlyForStrongOrSpecialHits) {
    struct case_t {
        const char* row;
        std::uint32_t user_flags;
        std::int32_t hit_result;
        bool special;
        std::string sound;
        double volume;
    };
    // The last cell of a sound row allows the swap. With it set, result 3 or 4, or a special hit,
    // replaces "ef026" at 0.5 with the strong sound at 1.0; user flag 1 turns "ef073" into
    // "sb022". Result 2 without a special hit keeps the row's own sound, and so does a row with
    // the cell false. A bare [3] still pushes one sound, with no name and at volume 1.0.
    const case_t cases[] = {
        {R"([3, "ef026", 0.5, true])", 0, 3, false, "ef073", 1.0},
        {R"([3, "ef026", 0.5, true])", 1, 4, false, "sb022", 1.0},
        {R"([3, "ef026", 0.5, true])", 0, 2, true, "ef073", 1.0},
        {R"([3, "ef026", 0.5, true])", 0, 2, false, "ef026", 0.5},
        {R"([3, "ef026", 0.5, false])", 1, 3, true, "ef026", 0.5},
        {R"([3])", 0, 3, false, "", 1.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.row);
        // All cases share one interface; without this the count of one sound would fail from the
        // second case on.
        ui.sounds.clear();
        act::action_t action = Action(c.user_flags);
        action.subjects.emplace_back();
        action.subjects.back().hit_result = c.hit_result;
        action.subjects.back().special_hit = c.special;
        // The struck list points at the element inside subjects, so the subject must stay in place
        // until the step has been pushed.
        action.struck.push_back(&action.subjects.back());
        act::act_builder_t builder(ui);
        const driver::node_ptr base = ui.driver_b().push(ui.wait_time(1.0));
        const std::shared_ptr<act::part_t> step = Step(c.row);
        ASSERT_NE(step, nullptr);
        step->push({base, base}, builder, action, 0.0, times, act::motion_t(), false);
        ASSERT_EQ(ui.sounds.size(), 1u);
        EXPECT_EQ(ui.sounds[0].first, c.sound);
        EXPECT_FLOAT_EQ(static_cast<float>(ui.sounds[0].second), static_cast<float>(c.volume));
    }
}

TEST_F(MotionStepsTest, ADamageStepWithNoOneToReactPushesNothing) {
    act::action_t action = Action(0);
    action.subjects.emplace_back();  // neither struck nor marked
    act::act_builder_t builder(ui);
    const driver::node_ptr base = ui.driver_b().push(ui.wait_time(1.0));
    for (const char* row : {"[2]", "[2, 3]", "[2, 0]"}) {
        // The first two rows meet a subject that was not struck, the last one an empty list. It
        // has to come last, since the subjects are not filled again.
        if (std::string(row) == "[2, 0]") action.subjects.clear();
        Step(row)->push({base, base}, builder, action, 0.0, times, act::motion_t(), false);
        EXPECT_TRUE(base->successors().empty()) << row;
    }
}

TEST(MotionEffectFollow, AnEffectAtTheStartFollowsHalfASecondAfterItsSecondTime) {
    EXPECT_DOUBLE_EQ(act::effect_follow(0.0, 0.4), 0.9);
    EXPECT_DOUBLE_EQ(act::effect_follow(0.0, 0.0), 0.5);
    EXPECT_DOUBLE_EQ(act::effect_follow(0.2, 0.4), -0.4);
    EXPECT_DOUBLE_EQ(act::effect_follow(0.0, -0.1), 0.1);
}

}  // namespace
