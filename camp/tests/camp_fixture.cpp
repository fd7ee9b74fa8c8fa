#include "camp/tests/camp_fixture.h"

#include "camp/core/camp_process.h"
#include "camp/core/scenario_links.h"
#include "core/pre_shared.h"
#include "platform/win/window_messages.h"
#include "script/script_variables.h"
#include "ui/widgets.h"

namespace camp_testing {

using namespace vessik;

int probe_process_t::Update(double dt) {
    // FindProcess answers a one-based position, with 0 for a name that is not listed, hence the `-
    // 1` when indexing.
    const std::size_t camp = FindProcess("Camp");
    updates.push_back({dt, !ProcessList().empty() && ProcessList().back() == this,
                       camp != 0 && ProcessList()[camp - 1]->active});
    return 1;
}

test_menu_t::test_menu_t(const std::shared_ptr<test_menu_t>& self, camp::system_t& system,
                         const camp::path_t& path, std::vector<std::int64_t> payloads,
                         bool command_menu)
    : menu_node_t(self, system, path), payloads(std::move(payloads)), command_menu_(command_menu) {
    // The rows come from `payloads`, which is set by now. During construction the call stays at
    // this class's build, even for a subclass that overrides it.
    build();
}

void test_menu_t::build() {
    ++builds;
    make_menu([this](widget::menu::menu_t& menu, camp::position_restorer_t::store_t&) {
        for (const std::int64_t payload : payloads)
            menu.add_text_item(0, "row " + std::to_string(payload), any::CAny::Int64(payload),
                               0xFFFFFFFFu, 0);
    });
}

void test_menu_t::decide(widget::menu::menu_t::item_t*, const any::CAny* payload,
                         const inputter::state_t&, bool) {
    // Needs a row with a payload, as build gives each of its rows.
    decided.push_back(payload->AsInt64());
}

void test_menu_t::row_captions(const any::CAny* payload, captions_t&) {
    captioned.push_back(payload != nullptr ? payload->AsInt64() : -1);
}

void test_facility_t::open_first_menu(camp::system_t& system) {
    if (!make_menu) return;
    first =
        pre_shared::make<test_menu_t>(system, camp::path_t{}, std::vector<std::int64_t>{1, 2, 3},
                                      /*command_menu=*/true);
}

void recording_boxes_t::notice(const char* text, std::function<void()> closed) {
    notices.emplace_back(text);
    open_notices.push_back(std::move(closed));
}

bool recording_boxes_t::query(const char* first, const char* second,
                              std::function<void(bool)> answer) {
    // A refusal leaves no trace: neither the texts nor the callback are kept.
    if (refuse_questions) return false;
    questions.emplace_back(first);
    question_second.emplace_back(second);
    open_questions.push_back(std::move(answer));
    return true;
}

// A copy runs: the callback may open the next box.
void recording_boxes_t::Close() {
    // A failing ASSERT leaves this helper, not the test that called it.
    ASSERT_FALSE(open_notices.empty()) << "no notice was opened";
    const std::function<void()> closed = open_notices.back();
    if (closed) closed();
}

void recording_boxes_t::Answer(bool yes) {
    ASSERT_FALSE(open_questions.empty()) << "no question was asked";
    const std::function<void(bool)> answer = open_questions.back();
    answer(yes);
}

void CampTest::SetUp() {
    MenuTest::SetUp();
    saved_options_ = widget::menu::options();
    camp::set_notice_box(&boxes_);
}

void CampTest::TearDown() {
    // Cleared first, since `boxes_` dies with the fixture and the global pointer must not outlast
    // it.
    camp::set_notice_box(nullptr);
    camp::drop_camp_body();
    camp::current_system().reset();
    widget::menu::options() = saved_options_;
    reset_script_variables_for_testing();
    MenuTest::TearDown();
}

void CampTest::Frame(double dt) {
    clock_.Advance(dt);
    UpdateProcessList(dt);
    DrawProcessList();
}

void CampTest::Step(const std::vector<int>& keys, double dt) {
    input_.poll();
    // Emptied after the poll has taken the old keys over, so a key missing from `keys` counts as
    // released.
    input_.keys = {};
    for (const int key : keys) Key(key, true);
    // As the program's frame runs: the widgets turn the keys into their
    // inputs first, then the processes advance and draw.
    clock_.Advance(dt);
    menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
    widgets.Update(dt);
    UpdateProcessList(dt);
    DrawProcessList();
    widgets.Draw();
    widgets.AdvanceFrameStamp();
}

void CampTest::Press(int key) {
    Step({key});
    Step({});
}

void CampTest::SettleInput() {
    // Input counts while the window is active, once the locks of its
    // activation and of the camp's opening (a quarter of a second) ran out.
    InputProcessList(nullptr, win::kWmActivate, 1, 0);
    // Four steps of 0.1 s make 0.4 s, past the 0.25 s lock.
    for (int frame = 0; frame < 4; ++frame) Step({}, 0.1);
}

camp::system_t* CampTest::System() {
    return camp::running_system();
}

std::vector<std::string> CampTest::Names() {
    std::vector<std::string> names;
    // An empty slot gives an empty name, so positions still match the list.
    for (CProcess* process : ProcessList())
        names.emplace_back(process != nullptr ? process->Name() : "");
    return names;
}

}  // namespace camp_testing
