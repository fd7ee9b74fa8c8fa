// The sample skills' presentations end to end, headless: each use runs
// through the turn logic, its acts play through the battle's screen
// interface, and the scene runs until both command containers are empty
// again. The knock-back strike pushes one cave rat into another with the
// crash sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "battle/acts/act_builder.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/tests/sample_content_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/records/master_tables.h"
#include "effect/engine/effect_list.h"
#include "interface/tests/commands/scene_passes.h"
#include "tests/support/manual_clock.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace unit = vessik::battle::unit;
using vessik::Interface::command_kind_t;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kKnockback = 0x10000043;
constexpr std::int32_t kEast = 2;
constexpr std::int32_t kWest = 6;
// Longer than any sample motion with its steps takes to play out.
constexpr double kPlayLimit = 20.0;
constexpr double kFrame = 1.0 / 32.0;

class SampleActionPresentation : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        StartRunningBattle();
    }
    // The pop-up numbers and flashes the presentation started.
    void TearDown() override {
        ClearAllEffects();
        SampleContentTest::TearDown();
    }

    std::shared_ptr<unit::enemy_unit_t> Enemy(std::int32_t record, int x, int y,
                                              std::int32_t facing, double hp = 500.0) {
        auto made = std::make_shared<unit::enemy_unit_t>(
            Args(*system_, record, x, y, 0x100, facing), unit::enemy_creation_t{true, 4, {}},
            system_->ritem);
        made->set_hp(hp, false, std::max(hp, made->max_hp()));
        system_->units[made->id()] = made;
        return made;
    }
    // Plays the acts and runs the scene until both containers are empty;
    // the seconds that took (kPlayLimit and more when they never empty).
    double PlayOut(const act::act_list_t& acts) {
        vessik::Interface::interface_t& ui = system_->ui();
        act::play_orders(ui, acts);
        double t = 0.0;
        while (t < kPlayLimit && !(ui.driver_a().empty() && ui.driver_b().empty())) {
            system_->advancers().call_each_sorted(interface_test::scene_passes_t::playing(kFrame));
            t += kFrame;
        }
        return t;
    }
    std::size_t SoundsNamed(const std::string& name) const {
        return static_cast<std::size_t>(
            std::count_if(pushed_.begin(), pushed_.end(), [&](const battle_test::pushed_t& p) {
                return p.kind == command_kind_t::sound && p.text == name;
            }));
    }
};

TEST_F(SampleActionPresentation, TheKnockBackStrikePushesARatIntoAnotherWithTheCrashSound) {
    solvenk::testing::ManualClock clock;
    const auto hero = AddPlayer(*system_, kHero, 1, 2, kEast);
    Enemy(kCaveRat, 2, 2, kWest);
    Enemy(kCaveRat, 3, 2, kWest);
    act::act_list_t acts;
    battle::use_context_t use(info::skillinf_by_id(kKnockback), 0, 0, {}, false);
    logic::perform_skill_fresh(acts, hero, use, nullptr, false);
    pushed_.clear();
    const double took = PlayOut(acts);
    EXPECT_GE(SoundsNamed("sb005"), 1u) << "the pushed rat crashed into the other";
    EXPECT_LT(took, kPlayLimit) << "the containers empty again";
}

}  // namespace
