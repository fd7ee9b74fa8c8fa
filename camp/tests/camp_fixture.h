// The camp under test: the menu library's fixture (recording device, fake
// input and shell, manual clock) with the camp's process-wide state put back
// afterwards; a facility whose first menu is a test menu; test menus that
// record what they receive; and a stand-in process for the scenario or the
// battle beneath the camp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

class CampTest : public menu_testing::MenuTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of the process list: the update, then the draw.
    void Frame(double dt = 1.0 / 60);
    // The running camp's system, or null.
    static vessik::camp::system_t* System();
    // The names on the process list, bottom first.
    static std::vector<std::string> Names();

private:
    vessik::widget::menu::options_t saved_options_;
};

}  // namespace camp_testing
