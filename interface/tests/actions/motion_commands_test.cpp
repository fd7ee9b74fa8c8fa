// The motion commands of one actor (the death motion held while a token
// lives, motions played by name or code, the return of a finished motion,
// the held motion requests), its smoke burst and its aura switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "audio_input/sound_by_name.h"
#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/fire/fire_and_smoke.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/aura/auras.h"
#include "interface/commands/interface.h"
#include "interface/tests/aura/presentation_fixture.h"

namespace {

namespace Interface = vessik::Interface;
namespace puppet = vessik::puppet;
using interface_testing::PresentationTest;

// Checks the motion, smoke and aura commands of a single actor on a presentation scene with
// effects. The fixture creates the actor through a setup command and keeps it in `actor_`; `Run`
// pushes a command to driver A, and the tests then read the figure's motion requests, the actor's
// handles or the global effect list. Requests are watched weakly by the figure, so how long one
// lives follows from who still holds it. The smoke test replays the expected calls from the same
// random state and compares both outcomes.
constexpr std::uint32_t kUnit = 1;

class MotionCommandsTest : public PresentationTest {
protected:
    void SetUp() override {
        PresentationTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        ui_ = std::make_unique<Interface::interface_t>(
            Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = kUnit;
        init->record_id = 1;
        init->cell = {2, 2};
        Interface::command_t add =
            Interface::actor_command(Interface::command_kind_t::add_actor, kUnit);
        add.data = init;
        ui_->push(Interface::role_t::setup, std::move(add));
        actor_ = ui_->implement().actors().find_actor(kUnit);
        ASSERT_NE(actor_, nullptr);
        ASSERT_NE(actor_->figure(), nullptr);
    }
    // The actor is released before the interface that made it. The global random state is put back
    // to the one saved when the fixture was constructed, since the smoke test overwrites it and
    // later tests share it.
    void TearDown() override {
        actor_.reset();
        ui_.reset();
        vessik::core::global_random_state() = saved_random_;
        PresentationTest::TearDown();
    }
    void Run(vessik::driver::node_ptr node) { ui_->driver_a().push(std::move(node)); }
    // The figure's live idle requests of `name`.
    std::vector<std::shared_ptr<puppet::passive_t>> Requests(const std::string& name) const {
        std::vector<std::shared_ptr<puppet::passive_t>> live;
        for (const auto& weak : actor_->figure()->raw->passives)
            if (auto entry = weak.lock(); entry && entry->name == name) live.push_back(entry);
        return live;
    }
    // Where the billboards alive in the effect engine start, in order.
    static std::vector<std::array<float, 3>> BillboardPositions() {
        std::vector<std::array<float, 3>> positions;
        for (CEffect* effect : g_effects)
            if (const auto* manager = dynamic_cast<const CVertexMgr*>(effect))
                for (const CBillboard* billboard : manager->billboards())
                    if (billboard != nullptr) positions.push_back(billboard->position);
        std::sort(positions.begin(), positions.end());
        return positions;
    }

    std::unique_ptr<Interface::interface_t> ui_;
    std::shared_ptr<Interface::actor_t> actor_;
    const vessik::core::xorshift128_t saved_random_ = vessik::core::global_random_state();
};

TEST_F(MotionCommandsTest, TheDeathMotionIsHeldWhileItsTokenLivesAndTheObjectReplacesTheHandles) {
    // Moved into the command below, so the actor's handle becomes the only owner and the weak
    // pointer shows when the handles are emptied.
    auto first = std::make_shared<int>(1);
    const std::weak_ptr<int> first_watched = first;
    Run(ui_->play_actor_motion_id(kUnit, 7, 0.0, std::move(first)));
    EXPECT_EQ(actor_->motion_handle_count(), 1u);

    auto token = std::make_shared<int>(0);
    auto second = std::make_shared<int>(2);
    const std::weak_ptr<int> second_watched = second;
    Run(ui_->dead_actor(kUnit, 6, token, std::move(second), /*fresh=*/false));
    EXPECT_TRUE(first_watched.expired()) << "the handles are emptied first";
    EXPECT_FALSE(second_watched.expired());
    EXPECT_EQ(actor_->motion_handle_count(), 1u);
    ASSERT_EQ(Requests("DEAD").size(), 1u) << "motion 6 of the table";
    EXPECT_EQ(Requests("DEAD")[0]->priority, 6) << "its code ranks it";
    EXPECT_FALSE(Requests("DEAD")[0]->restart);
    Pass(1.0 / 60);
    EXPECT_EQ(Requests("DEAD").size(), 1u) << "held while the token lives";

    token.reset();
    Pass(1.0 / 60);
    Pass(1.0 / 60);
    // The vector being looped over holds one reference to each request, so a count of 2 leaves
    // room for a single other holder. An empty result passes as well: the request may already be
    // gone.
    for (const auto& request : Requests("DEAD"))
        EXPECT_EQ(request.use_count(), 2) << "only the figure's own player may still hold it";

    // An expired token asks for no motion; the handles are still replaced.
    auto gone = std::make_shared<int>(0);
    const std::weak_ptr<const void> expired = gone;
    gone.reset();
    // The two halves of the command are separate: the expired token stops the motion request,
    // while the null object still replaces the handles, which leaves none and frees `second`.
    Run(ui_->dead_actor(kUnit, 9, expired, nullptr, /*fresh=*/true));
    EXPECT_TRUE(Requests("CAST").empty());
    EXPECT_EQ(actor_->motion_handle_count(), 0u);
    EXPECT_TRUE(second_watched.expired());

    // A code without an entry asks for nothing either.
    auto live = std::make_shared<int>(0);
    // Counts the raw list rather than the live requests, so even an entry that had expired at once
    // would show up.
    const std::size_t before = actor_->figure()->raw->passives.size();
    Run(ui_->dead_actor(kUnit, 200, live, nullptr, false));
    EXPECT_EQ(actor_->figure()->raw->passives.size(), before);
}

TEST_F(MotionCommandsTest, AHeldMotionIsOneRequestPerSlotUntilSwitchedOff) {
    // A reference to the actor's own slot: `hold_motion` fills and clears it in place, and the
    // test sees each change without asking again.
    std::shared_ptr<void>& slot = actor_->hungry_request();
    EXPECT_EQ(slot, nullptr) << "empty at creation";
    // Gives the actor one handle, so that the count of 0 after the hold proves they were emptied
    // and not merely absent.
    actor_->replace_motion_handles(std::make_shared<int>(0));
    actor_->hold_motion(true, slot, 2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(actor_->motion_handle_count(), 0u) << "a new request empties the handles";
    // Kept as a raw pointer for comparison only; a shared copy would raise the use count checked
    // at the end.
    const void* first = slot.get();
    actor_->hold_motion(true, slot, 2);
    EXPECT_EQ(slot.get(), first) << "repeated calls keep a single request";
    const auto hungry = Requests("HUNGRY");
    ASSERT_EQ(hungry.size(), 1u);
    EXPECT_TRUE(hungry[0]->restart) << "selected again whenever it ends";
    EXPECT_EQ(hungry[0]->priority, 2);

    actor_->hold_motion(false, slot, 2);
    EXPECT_EQ(slot, nullptr);
    // `hungry` still holds the request here and the vector being looped over holds it again, which
    // already makes 2, so the cleared slot cannot be among the owners.
    for (const auto& request : Requests("HUNGRY"))
        EXPECT_EQ(request.use_count(), 2) << "only the figure's own player may still hold it";
}

TEST_F(MotionCommandsTest, OnlyAPlayedMotionAtItsLastStepReturnsToTheIdleOnes) {
    puppet::implement_t& figure = *actor_->figure()->raw;
    const auto motion = std::make_shared<puppet::anime_inf_t>();
    struct case_t {
        bool is_explicit;
        bool ending;
        bool returns;
    };
    // Both conditions are needed: a played motion before its last step stays, and so does an idle
    // one that is ending.
    for (const case_t c :
         {case_t{true, true, true}, case_t{true, false, false}, case_t{false, true, false}}) {
        figure.player =
            std::make_unique<puppet::player_t>(motion, c.is_explicit, false, false, nullptr, 0.0);
        figure.player->ending = c.ending;
        // Used only to compare addresses, since the reset may destroy the player it points to.
        const puppet::player_t* played = figure.player.get();
        Run(ui_->reset_actor_motion(kUnit));
        EXPECT_EQ(figure.player.get() != played, c.returns)
            << "explicit " << c.is_explicit << ", ending " << c.ending;
    }
    figure.player.reset();
    Run(ui_->reset_actor_motion(kUnit));
    EXPECT_EQ(figure.player, nullptr) << "no motion, nothing to return from";
}

// Each puff is drawn v first, then u, from [-r, r]; the puffs of a burst of
// size n lie 3.3 and 6.65 nearer than the feet, n and 2n above them.
TEST_F(MotionCommandsTest, ASmokeBurstDrawsItsOffsetsBeforeEachPuffInItsOrder) {
    const gpu::Vector3 feet = actor_->base_position();
    const std::uint8_t held = g_effectHold;
    const vessik::core::xorshift128_t start{};
    // Size 2 gives offsets within [-2, 2], with lifts of 2 and 4 for the two rows. Size 0 is the
    // edge case: both rows sit at the height of the feet and no offset is drawn.
    for (const std::int32_t size : {2, 0}) {
        reset_effect_list_for_testing();
        vessik::core::global_random_state() = start;
        Run(ui_->smoke_actor(kUnit, size));
        const auto burst = BillboardPositions();
        const auto after_burst = vessik::core::global_random_state();

        reset_effect_list_for_testing();
        // Starting from the same state makes the replay exact: an extra draw, a missing one or
        // another order would shift the numbers that follow, and the positions or the final state
        // would differ.
        vessik::core::global_random_state() = start;
        const float r = static_cast<float>(size);
        for (const auto& [lift, depth] : {std::pair{r, 3.3f}, std::pair{2.0f * r, 6.65f}}) {
            for (int k = 0; k < 4; ++k) {
                float v = 0.0f, u = 0.0f;
                // The range is empty at size 0, so the generator must not be touched for it; a
                // draw that returned 0 would still move the state on.
                if (r != 0.0f) {
                    v = vessik::core::random_uniform_float({-r, r});
                    u = vessik::core::random_uniform_float({-r, r});
                }
                const float at[3] = {feet.x + u, feet.y + lift + v, feet.z - depth};
                SpawnSmokePuffsDefault(at, 10.0f * static_cast<float>(size));
            }
        }
        // The replay makes this call too before the random states are compared, so both sides have
        // done the same work by then.
        PlaySoundByName("sc113", 1.0f);
        EXPECT_EQ(burst.size(), 16u) << "eight puffs of two billboards";
        EXPECT_EQ(burst, BillboardPositions()) << "size " << size;
        EXPECT_EQ(after_burst, vessik::core::global_random_state()) << "size " << size;
    }
    EXPECT_EQ(g_effectHold, held) << "the held switch is put back";
}

TEST_F(MotionCommandsTest, TheRecordedAuraSwitchTurnsItsKindOnAndOff) {
    // On and off are the same command with the same kind and factors; only the flag differs. The
    // integer picks the slot, here 2, and the two reals become its factors. Both 1.5 and 0.5 are
    // exact as floats, so plain equality is enough.
    const auto Aura = [&](bool on) {
        Interface::command_t aura =
            Interface::actor_command(Interface::command_kind_t::change_aura, kUnit);
        aura.ints = {2};
        aura.reals = {1.5, 0.5};
        aura.flag = on;
        ui_->push(Interface::role_t::command, std::move(aura));
    };
    Aura(true);
    ASSERT_NE(actor_->auras(), nullptr);
    const auto watery = actor_->auras()->slot(2);
    ASSERT_NE(watery, nullptr);
    EXPECT_EQ(watery->factors(), std::make_pair(1.5f, 0.5f));
    Aura(false);
    EXPECT_EQ(actor_->auras()->slot(2), nullptr);
}

}  // namespace
