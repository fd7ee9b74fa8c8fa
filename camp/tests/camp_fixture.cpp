#include "camp/tests/camp_fixture.h"

#include "camp/core/camp_process.h"
#include "core/pre_shared.h"
#include "script/script_variables.h"

namespace camp_testing {

using namespace vessik;

int probe_process_t::Update(double dt) {
    const std::size_t camp = FindProcess("Camp");
    updates.push_back({dt, !ProcessList().empty() && ProcessList().back() == this,
                       camp != 0 && ProcessList()[camp - 1]->active});
    return 1;
}

test_menu_t::test_menu_t(const std::shared_ptr<test_menu_t>& self, camp::system_t& system,
                         const camp::path_t& path, std::vector<std::int64_t> payloads,
                         bool command_menu)
    : menu_node_t(self, system, path), payloads(std::move(payloads)), command_menu_(command_menu) {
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

void CampTest::SetUp() {
    MenuTest::SetUp();
    saved_options_ = widget::menu::options();
}

void CampTest::TearDown() {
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

camp::system_t* CampTest::System() {
    return camp::running_system();
}

std::vector<std::string> CampTest::Names() {
    std::vector<std::string> names;
    for (CProcess* process : ProcessList())
        names.emplace_back(process != nullptr ? process->Name() : "");
    return names;
}

}  // namespace camp_testing
