/*
 * Prepares and clears the state shared by the growth screens' tests. Forget drops the loaded
 * configuration, the growth effect, the panels and the effect list, and it runs on both sides of
 * each test because they outlive the fixture. Config and Valet supply the data, and OpenBarn opens
 * a camp whose first menu is a plain test menu on which the screens are built.
 */
#include "camp/tests/growth/growth_fixture.h"

#include "camp/core/camp_process.h"
#include "camp/effects/growth_effect.h"
#include "camp/facilities/facilitator.h"
#include "camp/growth/growth_panel.h"
#include "core/pre_shared.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/tests/data_test_support.h"
#include "effect/engine/effect_list.h"

namespace camp_testing {
namespace {

using namespace vessik;

// A barn whose first menu is a test menu.
class test_barn_t final : public camp::dynamic_youkon_facilitator_t {
public:
    test_barn_t() : dynamic_youkon_facilitator_t(true, false) {}
    void open_first_menu(camp::system_t& system) override {
        first = pre_shared::make<test_menu_t>(system, camp::path_t{}, std::vector<std::int64_t>{1},
                                              true);
    }
    std::vector<command_row_t> list_commands(camp::io_t&) override { return {}; }
    // Weak, so the barn does not keep its own menu alive; it is filled when the camp opens the
    // first menu.
    std::weak_ptr<test_menu_t> first;
};

void Forget() {
    battle_config().unload();
    camp::reset_growth_effect_for_testing();
    camp::reset_growth_panels_for_testing();
    reset_effect_list_for_testing();
}

}  // namespace

void GrowthTest::SetUp() {
    ViewerTest::SetUp();
    Forget();
}

void GrowthTest::TearDown() {
    // The camp goes before the state its menus and panels use, and the base fixture comes last.
    camp::drop_camp_body();
    camp::current_system().reset();
    Forget();
    ViewerTest::TearDown();
}

void GrowthTest::Config(const std::map<std::uint32_t, std::int32_t>& values) {
    std::uint32_t size = 0;
    // The array must reach the largest id: {185, 999} alone makes 186 elements, and an empty map
    // makes none.
    for (const auto& [id, value] : values) size = std::max(size, id + 1);
    auto elements = data_test::ConfigElements(size);
    for (const auto& [id, value] : values) elements[id] = data_test::Int(value);
    const std::string bytes = data_test::Array(elements);
    AddFile("data\\btConfig.dat", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // Drops what was loaded before, so the next read takes the new file. A test can therefore call
    // Config again after SetUp.
    battle_config().unload();
}

// Sets the levels and youkon and leaves the record's other fields alone; callers use the returned
// reference to set more, such as flag or experience.
data::valet_record_t& GrowthTest::Valet(std::int32_t id, std::int32_t level,
                                        std::array<std::int32_t, 4> youkon) {
    data::valet_record_t& record = data::dvalet_section()[id];
    record.level = record.best_level = level;
    record.youkon = youkon;
    return record;
}

test_menu_t& GrowthTest::OpenBarn() {
    auto barn = std::make_shared<test_barn_t>();
    EXPECT_TRUE(camp::open_camp(barn));
    // Relies on open_camp having called open_first_menu. The reference is good for as long as the
    // camp keeps that menu.
    return *barn->first.lock();
}

}  // namespace camp_testing
