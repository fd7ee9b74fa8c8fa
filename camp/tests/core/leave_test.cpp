/*
 * Checks that leaving the dungeon waits for its notice: the box keeps the closing callback, and
 * the test runs it by hand to compare the state before and after. Both recorders write to one
 * list, so the order of the notice and the wheel reset is part of the check. The command sent to
 * the shell is read from the fake shell instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/core/leave.h"
#include "camp/core/scenario_links.h"
#include "camp/tests/camp_fixture.h"
#include "core/pre_shared.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"

namespace camp_testing {
namespace {

using namespace vessik;

class recording_links_t final : public camp::scenario_links_i {
public:
    bool system_flag(int) override { return false; }
    void reset_wheel_reference() override { calls.push_back("wheel reset"); }
    std::vector<std::string>& calls;
    explicit recording_links_t(std::vector<std::string>& calls) : calls(calls) {}
};

class recording_box_t final : public camp::notice_box_i {
public:
    explicit recording_box_t(std::vector<std::string>& calls) : calls(calls) {}
    void notice(const char*, std::function<void()> on_closed) override {
        calls.push_back("notice");
        closed = std::move(on_closed);
    }
    // Answers as if the box could not be made; this test expects no question.
    bool query(const char*, const char*, std::function<void(bool)>) override { return false; }
    std::vector<std::string>& calls;
    std::function<void()> closed;
};

class LeaveTest : public CampTest {
protected:
    void SetUp() override {
        // The base runs first because it installs its own box, which the lines below replace.
        CampTest::SetUp();
        camp::set_scenario_links(&links_);
        camp::set_notice_box(&box_);
    }
    void TearDown() override {
        DestroyScriptHost();
        reset_prepare_script_for_testing();
        // The global pointers are cleared before the members they point to are destroyed.
        camp::set_notice_box(nullptr);
        camp::set_scenario_links(nullptr);
        CampTest::TearDown();
    }

    // Declared before the recorders, which hold references to it, so it is built first and
    // destroyed last.
    std::vector<std::string> calls_;
    recording_links_t links_{calls_};
    recording_box_t box_{calls_};
};

TEST_F(LeaveTest, TheNoticeClosesTheChainAndWithoutReturnTitleTheScenarioRestarts) {
    auto facility = std::make_shared<test_facility_t>(true, true);
    ASSERT_TRUE(camp::open_camp(facility));
    auto command = facility->first.lock();
    auto child =
        pre_shared::make<test_menu_t>(*System(), command->path, std::vector<std::int64_t>{9});
    const std::weak_ptr<test_menu_t> weak_command = command;
    camp::leave_dungeon(command);
    // Releases the test's reference; from here the weak pointer tells whether the menu is still
    // open.
    command.reset();
    EXPECT_EQ(calls_, std::vector<std::string>{"notice"});
    EXPECT_FALSE(weak_command.expired()) << "nothing closes before the notice does";
    EXPECT_TRUE(shell_.commands.empty());

    // Plays the part of the user closing the notice.
    box_.closed();
    EXPECT_TRUE(weak_command.expired()) << "the command menu closed with its chain";
    EXPECT_EQ(calls_, (std::vector<std::string>{"notice", "wheel reset"}));
    EXPECT_EQ(shell_.commands, std::vector<int>{camp::kRestartScenarioCommand})
        << "no script \"battle\" to return to";
}

}  // namespace
}  // namespace camp_testing
