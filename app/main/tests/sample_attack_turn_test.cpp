// A turn of the sample attack in the running program, off-screen: after the
// title's "dungeon", the hero's basic attack on a cave rat beside him runs
// through the turn logic and its act list plays on the battle's interface.
// The hero's figure plays the strike's attack motion, the rat's figure holds
// its recoil, and the rat's HP loss pops up as a number.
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

// Whether the figure of `unit`'s actor holds a request for `motion` (a held
// reaction lasts while its token lives, whether or not the part has an
// animation of that name).
bool HoldsMotion(battle::system_t& system, std::uint32_t unit, const std::string& motion) {
    const auto actor = system.ui().implement().actors().find_actor(unit);
    if (!actor || actor->figure() == nullptr) return false;
    for (const auto& weak : actor->figure()->raw->passives)
        if (const auto entry = weak.lock(); entry && entry->name == motion) return true;
    return false;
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
            recoiled |= HoldsMotion(*system, rat->id(), "DAMAGE");
            popped |= PopupShown();
        });
        EXPECT_TRUE(attacked) << "the hero's attack motion";
        EXPECT_TRUE(recoiled) << "the rat's recoil";
        EXPECT_TRUE(popped) << "the HP loss's number";
        vessik::data::reset_game_data();
    });
}

}  // namespace
