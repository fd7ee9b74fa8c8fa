// The kind rows: a recorded command whose ints or reals fall short of what
// its kind reads writes one log line naming the kind and finishes at once;
// a whole command is built as its kind says.
#include "interface/commands/kind_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/tests/commands/scene_passes.h"
#include "tests/support/log_lines.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::command_kind_t;
using Interface::role_t;
using interface_test::scene_passes_t;

// Tests push commands through an interface over `scene` and compare the number of log lines before
// and after, as the log keeps growing within a test. A callback chained behind the command shows
// when it finished.
class KindRowsTest : public vlib_test::VlibTest {
protected:
    std::vector<std::string> LogLines() { return solvenk::testing::AsciiLogLines(Log()); }

    scene_passes_t scene;
};

TEST_F(KindRowsTest, ShortArgumentsLogTheKindAndFinishAtOnce) {
    // Each row is short in one way: valet_cockpit has its four ints but one real of two,
    // modify_actor has two ints of three, pop_any has its reals but no id, and sound has no real.
    const struct {
        command_kind_t kind;
        std::vector<std::int32_t> ints;
        std::vector<double> reals;
        const char* name;
    } cases[] = {
        {command_kind_t::sound, {}, {}, "sound"},
        {command_kind_t::valet_cockpit, {1, 2, 3, 4}, {10.0}, "valet_cockpit"},
        {command_kind_t::modify_actor, {1, 0}, {1.0, 1.0}, "modify_actor"},
        {command_kind_t::pop_any, {}, {2.0, 3.0}, "pop_any"},
    };
    for (const auto& c : cases) {
        Interface::interface_t ui(scene.services());
        Interface::command_t command = Interface::actor_command(c.kind, 5);
        command.ints = c.ints;
        command.reals = c.reals;
        int after = 0;
        const auto lines_before = LogLines().size();
        // The inner push is evaluated first and its node becomes the callback's predecessor. The
        // callback can run before the outer push returns only if the short command has already
        // finished.
        ui.push(role_t::command, Interface::callback_command([&] { ++after; }),
                ui.push(role_t::command, std::move(command)));
        EXPECT_EQ(after, 1) << c.name << ": finished inside the push";
        const auto lines = LogLines();
        ASSERT_EQ(lines.size(), lines_before + 1) << c.name;
        // The spaces around the name make it match as a whole word, so a longer name that contains
        // it does not pass.
        EXPECT_NE(lines.back().find(std::string(" ") + c.name + " "), std::string::npos)
            << lines.back();
    }
}

TEST_F(KindRowsTest, WholeCommandsLogNothingAndKeepTheirKindsTiming) {
    Interface::interface_t ui(scene.services());
    Interface::command_t sound = Interface::actor_command(command_kind_t::sound, 0);
    sound.reals = {1.0};
    Interface::command_t cockpit = Interface::actor_command(command_kind_t::valet_cockpit, 3);
    cockpit.ints = {1, 2, 3, 0};
    cockpit.reals = {10.0, 20.0};
    int after = 0;
    const auto lines_before = LogLines().size();
    auto node = ui.push(role_t::command, std::move(sound));
    node = ui.push(role_t::command, std::move(cockpit), node);
    ui.push(role_t::command, Interface::callback_command([&] { ++after; }), node);
    EXPECT_EQ(LogLines().size(), lines_before);
    // Whole commands may take a few passes, so up to three are allowed; the loop stops once the
    // callback has run.
    for (int k = 0; k < 3 && after == 0; ++k) scene.pass(0.1);
    EXPECT_EQ(after, 1);
}

TEST_F(KindRowsTest, EveryKindHasItsOwnRow) {
    // Walks the enum by number, which relies on stw being the last kind and on there being no
    // gaps. A kind added after stw would escape this test.
    for (int k = 0; k <= static_cast<int>(command_kind_t::stw); ++k) {
        const auto kind = static_cast<command_kind_t>(k);
        // Compares the kind stored in the row with the one asked for, so a row out of place fails
        // here.
        EXPECT_EQ(Interface::kind_row(kind).kind, kind);
        EXPECT_STRNE(Interface::kind_row(kind).name, "");
    }
}

}  // namespace
