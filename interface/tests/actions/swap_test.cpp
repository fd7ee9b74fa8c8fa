// The character switch's swing: it waits on its hold, swings the figure and
// fades it, and leaves the figure on its cell.
#include "interface/actions/swap.h"

#include <gtest/gtest.h>

#include <memory>

#include "dungeon/grid.h"
#include "figure/figure.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/interface.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::command_kind_t;
using Interface::role_t;

constexpr std::uint32_t kUnit = 5;

class SwapTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = kUnit;
        init->record_id = 1;
        init->cell = {3, 4};
        Interface::command_t add = Interface::actor_command(command_kind_t::add_actor, kUnit);
        add.data = init;
        ui_->push(role_t::setup, std::move(add));
        actor_ = ui_->implement().actors().find_actor(kUnit);
    }
    // The actors go before the table their records lie in.
    void TearDown() override {
        fade_.reset();
        actor_.reset();
        ui_.reset();
        ActorTableTest::TearDown();
    }
    // The swap command as the battle pushes it, held by `hold`.
    void PushSwap(bool fade_in, const std::shared_ptr<int>& hold) {
        Interface::command_t swap = Interface::actor_command(command_kind_t::swap_actor, kUnit);
        swap.ints = {fade_in ? 1 : 0};
        swap.reals = {3.0, 4.0};
        swap.seconds = 0.3;
        swap.watch = hold;
        ui_->push(role_t::presentation, std::move(swap));
    }
    // The swing's fade factor on the figure, held by the test from the
    // first look on so that its last value can be read after the end.
    double Fade() {
        if (!fade_) {
            const auto& factors = actor_->figure()->raw->opacity_factors;
            if (factors && !factors->values.empty()) fade_ = factors->values.back().lock();
        }
        return fade_ ? *fade_ : 1.0;
    }
    const gpu::Vector3& FigureAt() const { return actor_->figure()->raw->base; }

    interface_test::scene_passes_t scene_;
    std::unique_ptr<Interface::interface_t> ui_ =
        std::make_unique<Interface::interface_t>(scene_.services());
    std::shared_ptr<Interface::actor_t> actor_;
    std::shared_ptr<double> fade_;
};

TEST_F(SwapTest, ALeavingUnitSwingsOutFadingAndEndsOnItsCellAtNothing) {
    ASSERT_NE(actor_, nullptr);
    const gpu::Vector3 cell = vessik::stratum::grid_cell_to_world({3, 4});
    auto hold = std::make_shared<int>(0);
    PushSwap(/*fade_in=*/false, hold);
    scene_.pass(0.2);
    EXPECT_EQ(Fade(), 1.0) << "nothing while the hold lives";
    hold.reset();
    scene_.pass(0.15);  // half-way: a quarter turn off the cell
    EXPECT_NEAR(Fade(), 0.5, 1e-9);
    EXPECT_NE(FigureAt().z, cell.z) << "the figure swung off its cell";
    EXPECT_EQ(actor_->base_position().z, cell.z) << "the actor stays where it is";
    for (int k = 0; k < 5; ++k) scene_.pass(0.1);
    EXPECT_EQ(Fade(), 0.0);
    EXPECT_FLOAT_EQ(FigureAt().x, cell.x);
    EXPECT_FLOAT_EQ(FigureAt().z, cell.z);
}

TEST_F(SwapTest, AnArrivingUnitEndsOnItsCellFullyShown) {
    PushSwap(/*fade_in=*/true, nullptr);
    scene_.pass(0.1);
    EXPECT_GT(Fade(), 0.0);
    EXPECT_LT(Fade(), 1.0);
    for (int k = 0; k < 5; ++k) scene_.pass(0.1);
    EXPECT_EQ(Fade(), 1.0);
    const gpu::Vector3 cell = vessik::stratum::grid_cell_to_world({3, 4});
    EXPECT_FLOAT_EQ(FigureAt().z, cell.z);
    EXPECT_TRUE(ui_->driver_a().empty()) << "the swing ended";
}

}  // namespace
