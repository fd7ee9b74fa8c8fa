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
#include "battle/units/floor_items.h"
#include "battle/units/unit_view.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "effect/engine/effect_list.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/actor_table.h"
#include "interface/commands/implement.h"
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
constexpr std::int32_t kRedWisp = 0x01000140;
constexpr std::int32_t kBlueWisp = 0x01000141;
constexpr std::int32_t kPurpleWisp = 0x01000142;
constexpr std::int32_t kMerge = 0x10000037;
constexpr std::int32_t kStone = 0x02000102;  // the item and its skill
constexpr std::int32_t kEast = 2;
constexpr std::int32_t kWest = 6;
// Longer than any sample motion with its steps takes to play out.
constexpr double kPlayLimit = 20.0;
constexpr double kFrame = 1.0 / 32.0;

class SampleActionPresentation : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        // The actors come from the sample's actor table, not one an earlier
        // test loaded.
        vessik::Interface::unload_actor_table();
        StartRunningBattle();
    }
    // The pop-up numbers and flashes the presentation started.
    void TearDown() override {
        ClearAllEffects();
        SampleContentTest::TearDown();
        vessik::Interface::unload_actor_table();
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
    // The unit's actor as the floor's set-up makes it.
    std::shared_ptr<vessik::Interface::actor_t> MakeActor(const unit::object_t& object) {
        battle::make_unit_actor(*system_, dynamic_cast<const unit::unit_t&>(object),
                                battle::kSetupView, vessik::Interface::role_t::setup);
        for (int k = 0; k < 10 && !FindActor(object.id()); ++k)
            system_->advancers().call_each_sorted(interface_test::scene_passes_t::playing(kFrame));
        return FindActor(object.id());
    }
    std::shared_ptr<vessik::Interface::actor_t> FindActor(std::uint32_t id) const {
        return system_->ui().implement().actors().find_actor(id);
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

// The red wisp merges with the blue one: the presentation plays out, the
// two wisps that merged leave the screen and the purple wisp of both is
// shown.
TEST_F(SampleActionPresentation, TheWispsMergeIntoThePurpleOne) {
    solvenk::testing::ManualClock clock;
    const auto red = Enemy(kRedWisp, 2, 2, kEast, 20.0);
    const auto blue = Enemy(kBlueWisp, 4, 2, kWest, 20.0);
    ASSERT_TRUE(MakeActor(*red) && MakeActor(*blue));
    act::act_list_t acts;
    battle::use_context_t use(info::skillinf_by_id(kMerge), 0, 0, {}, false);
    ASSERT_EQ(logic::perform_skill_fresh(acts, red, use, nullptr, false), 1);
    std::shared_ptr<unit::unit_t> purple;
    for (const auto& [id, object] : system_->units)
        if (auto u = std::dynamic_pointer_cast<unit::unit_t>(object);
            u && u->base_record().id() == kPurpleWisp)
            purple = u;
    ASSERT_NE(purple, nullptr) << "the logic merged the wisps";

    const double took = PlayOut(acts);
    EXPECT_LT(took, kPlayLimit) << "the containers empty again";
    EXPECT_TRUE(FindActor(purple->id())) << "the purple wisp is shown";
    EXPECT_FALSE(FindActor(red->id())) << "the red wisp merged away";
    EXPECT_FALSE(FindActor(blue->id())) << "the blue wisp merged away";
}

// The hero throws a stone at the rat in front: the stone's actor rises
// on its arc and comes down on the cell it landed on.
TEST_F(SampleActionPresentation, AThrownStoneFliesItsArcAndLandsOnItsCell) {
    solvenk::testing::ManualClock clock;
    const auto hero = AddPlayer(*system_, kHero, 1, 2, kEast);
    Enemy(kCaveRat, 2, 2, kWest, 20.0);
    ASSERT_TRUE(MakeActor(*hero));
    vessik::data::item_t stone;
    stone.id = kStone;
    stone.count_or_owner = 1;
    vessik::data::sections().items.change().items = {stone};
    auto use = battle::use_context_t::for_entry(0, info::skillinf_by_id(kStone), 0);
    use.item = std::make_shared<vessik::data::item_t>(stone);
    act::act_list_t acts;
    ASSERT_EQ(logic::perform_skill_fresh(acts, hero, use, nullptr, false), 1);
    std::shared_ptr<unit::litem_t> laid;
    for (const auto& object : system_->lowers.objects_in_rect({0, 0, 8, 6}))
        if (auto item = std::dynamic_pointer_cast<unit::litem_t>(object);
            item && item->item.id == kStone)
            laid = item;
    ASSERT_NE(laid, nullptr) << "the stone lies on the floor";
    const auto actor = FindActor(laid->id());
    ASSERT_NE(actor, nullptr);

    vessik::Interface::interface_t& ui = system_->ui();
    act::play_orders(ui, acts);
    float highest = 0.0f;
    double t = 0.0;
    for (; t < kPlayLimit && !(ui.driver_a().empty() && ui.driver_b().empty()); t += kFrame) {
        system_->advancers().call_each_sorted(interface_test::scene_passes_t::playing(kFrame));
        highest = std::max(highest, actor->base_position().y);
    }
    EXPECT_LT(t, kPlayLimit) << "the containers empty again";
    EXPECT_GT(highest, 0.05f) << "the stone flew above the floor";
    const auto rest = vessik::stratum::grid_cell_to_world({laid->cell().x, laid->cell().y});
    EXPECT_NEAR(actor->base_position().x, rest.x, 1e-3);
    EXPECT_NEAR(actor->base_position().z, rest.z, 1e-3);
    EXPECT_NEAR(actor->base_position().y, 0.0f, 1e-3) << "down on the floor";
}
