// A turn of the sample attack in the running program, off-screen: after the
// title's "dungeon", the hero's basic attack on a cave rat beside him runs
// through the turn logic and its act list plays on the battle's interface.
// The hero's figure plays the strike's attack motion, the rat's model plays
// its recoil, the rat's HP loss pops up as a number, and the main container
// is empty again once the motions have played.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/main/tests/program_run_fixture.h"
#include "battle/acts/act_builder.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/unit_turn.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "data/save/game_data_reset.h"
#include "dungeon/grid.h"
#include "effect/engine/billboard.h"
#include "effect/engine/vertex_mgr.h"
#include "figure/figure.h"
#include "figure/model_part.h"
#include "graphics/device/d3d_object.h"
#include "graphics/field/field_model.h"
#include "interface/actors/actor_registry.h"
#include "interface/commands/implement.h"
#include "scenario/title/title_screen.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;

constexpr std::int32_t kHero = 0x01000001;
constexpr std::int32_t kCaveRat = 0x01000104;
// The pop-up numbers' draw layer.
constexpr std::size_t kPopupLayer = 8;
constexpr double kFrame = 1.0 / 30;

class SampleAttackTurnTest : public solvenk::testing::ProgramRunTest {
protected:
    // Clicks the title's "dungeon" and plays a second of frames; the battle
    // then holds the cave's first floor.
    battle::system_t* EnterCave() {
        if (!OpenSampleCave(at_)) return nullptr;
        battle::system_t* system = battle::current_system();
        return system != nullptr && system->floor_ready() ? system : nullptr;
    }
    // `seconds` of frames; `each` looks at every frame.
    template <class Look>
    void RunFrames(double seconds, Look each) {
        for (const double end = at_ + seconds; at_ < end;) {
            RunFrameAt(at_ += kFrame);
            each();
        }
    }

    double at_ = 20.0;
};

// The part animation the figure of `unit`'s actor is playing; empty when
// it plays none.
std::string PlayedMotion(battle::system_t& system, std::uint32_t unit) {
    const auto actor = system.ui().implement().actors().find_actor(unit);
    if (!actor || actor->figure() == nullptr) return {};
    const vessik::puppet::implement_t& figure = *actor->figure()->raw;
    if (!figure.player || !figure.player->motion) return {};
    for (const auto& [time, step] : figure.player->motion->parts)
        if ((step.flags & vessik::puppet::kStepPlay) != 0 && !step.motion.empty())
            return step.motion;
    return {};
}

// Whether the model figure of `unit`'s actor plays its animation set
// `name` (a model figure without that set plays nothing for it).
bool ModelPlays(battle::system_t& system, std::uint32_t unit, const char* name) {
    const auto actor = system.ui().implement().actors().find_actor(unit);
    if (!actor || actor->figure() == nullptr) return false;
    const auto* model =
        dynamic_cast<const vessik::puppet::model_t*>(actor->figure()->raw->holder.get());
    if (model == nullptr || model->model() == nullptr || model->model()->object == nullptr)
        return false;
    const std::int32_t set = model->model()->object->FindAnimation(name);
    return set >= 0 && model->playing && model->current_set() == set;
}

bool PopupShown() {
    if (const CVertexMgr* manager = g_vertexMgrs[kPopupLayer])
        for (const CBillboard* glyph : manager->billboards())
            if (glyph != nullptr) return true;
    return false;
}

TEST_F(SampleAttackTurnTest, TheHerosStrikeOnARatPlaysItsMotionRecoilAndNumber) {
    RunProgram([&] {
        battle::system_t* system = EnterCave();
        ASSERT_NE(system, nullptr) << LogText();
        std::shared_ptr<battle::unit::unit_t> hero, rat;
        for (const auto& [id, object] : system->units) {
            const std::int32_t kind = object->base_record().id();
            if (kind == kHero) hero = std::dynamic_pointer_cast<battle::unit::unit_t>(object);
            if (kind == kCaveRat && !rat)
                rat = std::dynamic_pointer_cast<battle::unit::unit_t>(object);
        }
        ASSERT_TRUE(hero && rat);

        // The rat steps into a free cell straight beside the hero, who turns
        // to it; their actors follow before the turn.
        std::int32_t facing = -1;
        for (const std::int32_t d : {0, 2, 4, 6})
            if (facing < 0 && battle::logic::can_step(*hero, d, battle::logic::kBlockUnits))
                facing = d;
        ASSERT_GE(facing, 0) << "the hero is walled in";
        const vessik::stratum::point_t step = vessik::stratum::dir_offset(facing);
        const battle::unit::area_t& at = hero->area();
        const battle::unit::area_t beside{at.x0 + step.x, at.y0 + step.y, at.x1 + step.x,
                                          at.y1 + step.y};
        rat->place(beside, (facing + 4) % 8);
        hero->place(at, facing);
        system->ui().driver_a().push(system->ui().place_actor(rat->id(), {beside.x0, beside.y0}));
        system->ui().driver_a().push(system->ui().orient_actor(hero->id(), facing, false, false));
        RunFrames(1.0, [] {});

        const double hp = rat->hp();
        const act::act_list_t acts = battle::logic::unit_turn_basic_attack(hero, false);
        ASSERT_LT(rat->hp(), hp) << "the strike hits the rat beside the hero";

        act::play_orders(system->ui(), acts);
        bool attacked = false, recoiled = false, popped = false;
        RunFrames(3.0, [&] {
            attacked |= PlayedMotion(*system, hero->id()).rfind("ATTACK0", 0) == 0;
            recoiled |= ModelPlays(*system, rat->id(), "DAMAGE");
            popped |= PopupShown();
        });
        EXPECT_TRUE(attacked) << "the hero's attack motion";
        EXPECT_TRUE(recoiled) << "the rat's recoil";
        EXPECT_TRUE(popped) << "the HP loss's number";
        // A strike that fells the rat (a critical blow) plays its fall and
        // the experience lines after the motions: the container empties
        // later then, but it empties.
        RunFrames(10.0, [] {});
        EXPECT_TRUE(system->ui().driver_a().empty())
            << "the turn played out; the rat has " << rat->hp() << " HP left";
        vessik::data::reset_game_data();
    });
}

}  // namespace
