// The camp under test: the menu library's fixture (recording device, fake
// input and shell, manual clock) with the camp's process-wide state put back
// afterwards; sinks that record the sounds the camp plays and the boxes it
// opens; an input driver that presses keys through the camp's own input
// pass; a facility whose first menu is a test menu; test menus that record
// what they receive; and a stand-in process for the scenario or the battle
// beneath the camp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/shell_fakes.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/nodes/menu_node.h"
#include "core/process.h"
#include "ui/tests/menu_fixture.h"

namespace camp_testing {

// A process beneath the camp that records how it was advanced.
class probe_process_t : public CProcess {
public:
    explicit probe_process_t(const char* name) : CProcess(name) {}
    int Update(double dt) override;

    struct update_t {
        double dt;
        bool on_top;
        bool camp_active;  // the camp process's advance flag during the call
    };
    std::vector<update_t> updates;
};

// A camp menu with one row per payload; it records its decides and its
// captions and closes by the result the test gives.
class test_menu_t : public vessik::camp::menu_node_t {
public:
    test_menu_t(const std::shared_ptr<test_menu_t>& self, vessik::camp::system_t& system,
                const vessik::camp::path_t& path, std::vector<std::int64_t> payloads,
                bool command_menu = false);

    void build() override;
    void decide(vessik::widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const vessik::inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;
    bool is_command_menu() const override { return command_menu_; }
    vessik::camp::pager_i* pager() override { return pager_; }

    std::vector<std::int64_t> payloads;
    std::vector<std::int64_t> decided;
    std::vector<std::int64_t> captioned;  // -1: a row without payload
    int builds = 0;
    int refocuses_seen = 0;
    vessik::camp::pager_i* pager_ = nullptr;

private:
    bool command_menu_;
};

// The camp proper (or another command facility) whose first menu is a test
// menu; `first` keeps a weak pointer to it.
class test_facility_t : public vessik::camp::command_facilitator_t {
public:
    test_facility_t(bool opened_by_script, bool runs_scenario)
        : command_facilitator_t(opened_by_script, runs_scenario) {}
    void open_first_menu(vessik::camp::system_t& system) override;
    std::vector<command_row_t> list_commands(vessik::camp::io_t&) override { return {}; }

    bool make_menu = true;
    std::weak_ptr<test_menu_t> first;
};

// The camp's boxes as a test sees them: each notice's text and each
// question's two texts, with the callbacks kept until the test closes the
// notice or answers the question.
class recording_boxes_t final : public vessik::camp::notice_box_i {
public:
    void notice(const char* text, std::function<void()> closed) override;
    // Fails (the box could not be made) while `refuse_questions` is set.
    bool query(const char* first, const char* second, std::function<void(bool)> answer) override;
    // Closes the newest notice; answers the newest question (again, when a
    // test answers one twice).
    void Close();
    void Answer(bool yes);

    std::vector<std::string> notices;
    std::vector<std::string> questions;        // the first texts
    std::vector<std::string> question_second;  // the second texts
    std::vector<std::function<void()>> open_notices;
    std::vector<std::function<void(bool)>> open_questions;
    bool refuse_questions = false;
};

class CampTest : public menu_testing::MenuTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of the process list: the update, then the draw.
    void Frame(double dt = 1.0 / 60);
    // The input driver. One frame of the program with these keys held
    // (virtual-key codes), the keys of the frame before becoming the
    // previous state, as the device's poll leaves them: the menu widgets
    // read the keys, then the processes advance and draw.
    void Step(const std::vector<int>& keys, double dt = 1.0 / 60);
    // A key pressed for one frame and released in the next.
    void Press(int key);
    // Activates the window and runs frames until the input locks of the
    // activation and of the camp's opening have run out.
    void SettleInput();
    // The running camp's system, or null.
    static vessik::camp::system_t* System();
    // The names on the process list, bottom first.
    static std::vector<std::string> Names();

    // The sounds played and the boxes opened since the test began.
    std::vector<std::string> sounds_;
    recording_boxes_t boxes_;

private:
    vessik::widget::menu::options_t saved_options_;
    app_testing::RecordingSound sound_sink_{&sounds_};
};

}  // namespace camp_testing
