// Camera looks: the bosses' centre, the player and a given point, the wide
// screen's field of view, the long look and the look back, the focus
// effect's token, and the skip input.
#include "battle/system/camera_looks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/screen_mode.h"
#include "battle/tests/floor_contents_support.h"
#include "core/tests/scene_fakes.h"
#include "dungeon/grid.h"
#include "graphics/field/field_camera.h"

namespace {

namespace battle = vessik::battle;
namespace stratum = vessik::stratum;
using battle_test::kWideRoom;
using vessik::Interface::command_kind_t;

// Stands for an argument left out of a look. NaN never compares equal, even to itself, so the
// tests check for it with std::isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The looks are judged by the commands they leave in pushed_, in push order. A test that makes
// several looks clears pushed_ in between when it compares the whole list.
class CameraLooksTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\nrecord\nid 710\nkind 1\nsize 1\nrecord\nid 711\nkind 1\nsize 2\n");
        saved_screen_ = app::base_screen_size();
        vessik::core::set_input_device(&input_);
    }
    void TearDown() override {
        // The device pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        vessik::core::set_input_device(nullptr);
        // base_screen_size() hands out a reference to shared state; without the restore, the 256 x
        // 81 screen of one test would carry over into the next.
        app::base_screen_size() = saved_screen_;
        FloorContentsTest::TearDown();
    }
    std::vector<command_kind_t> Kinds() const {
        std::vector<command_kind_t> kinds;
        for (const auto& push : pushed_) kinds.push_back(push.kind);
        return kinds;
    }
    // Searches from the back, so the newest command of the kind wins. A miss records a failure but
    // still returns a valid reference, to a static empty entry. A found entry lives in pushed_, so
    // the reference must not be used after a clear.
    const battle_test::pushed_t& Last(command_kind_t kind) const {
        for (auto it = pushed_.rbegin(); it != pushed_.rend(); ++it)
            if (it->kind == kind) return *it;
        static const battle_test::pushed_t kNone{};
        ADD_FAILURE() << "no such command";
        return kNone;
    }

    vessik::testing::fake_input_t input_;
    app::screen_size_t saved_screen_;
};

TEST(WideScreenFactor, WidensTheViewOnlyOnWideScreens) {
    // A square or upright screen stays at 1.0; the factor does not drop below it when the height
    // exceeds the width.
    const struct {
        double width, height, factor;
    } cases[] = {{1280, 720, 1.3033}, {256, 81, 1.5}, {1024, 1024, 1.0}, {720, 1280, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(battle::wide_screen_factor(c.width, c.height), c.factor, 5e-5)
            << c.width << " x " << c.height;
    // Checked exactly, because the player look on this screen size expects exactly 0.5 * 1.5 =
    // 0.75.
    EXPECT_EQ(battle::wide_screen_factor(256, 81), 1.5f);
}

TEST_F(CameraLooksTest, WithoutALivingBossTheLookStopsAfterTheStopAndTheFocus) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    AddUnit(system, 710, 2, 2, 0x0200, 0.5);  // a dying boss does not count
    AddUnit(system, 710, 3, 2, 0x0100);       // nor does an ordinary enemy
    EXPECT_FALSE(battle::_BTL_LookBoss(1, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 1.0f));
    EXPECT_EQ(Kinds(), (std::vector{command_kind_t::camera_stop}));
    pushed_.clear();
    // The focus effect is pushed before the search for a boss gives up, so a look that returns
    // false can still have started one.
    EXPECT_FALSE(battle::_BTL_LookBoss(1, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 3.0f, 1.0f));
    EXPECT_EQ(Kinds(), (std::vector{command_kind_t::camera_stop, command_kind_t::focus_effect}));
}

TEST_F(CameraLooksTest, TheBossesLookAtTheCentreOfTheirCorners) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // The corner cells: (1, 1) four times, and (7, 5), (7, 6), (8, 5), (8, 6)
    // of the two-cell boss; the sphere's centre is their mean (4.25, 3.25).
    AddUnit(system, 710, 1, 1, 0x0200);
    AddUnit(system, 711, 7, 5, 0x0200);
    ASSERT_TRUE(battle::_BTL_LookBoss(1, 1.0f, 2.0f, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0.5f));
    const auto& look = Last(command_kind_t::look_at);
    // For bosses the given x is an offset in cells from the centre: 4.25 + 1.0 = 5.25. The z left
    // as NaN keeps 3.25.
    const gpu::Vector3 expected = stratum::grid_point_to_world_at({5.25f, 3.25f}, 10.0f);
    EXPECT_EQ(look.reals, (std::vector<double>{expected.x, expected.y, expected.z}));
    // The centre belongs to no single unit, so no actor is named, unlike in a player look.
    EXPECT_EQ(look.actor, 0u);
    EXPECT_EQ(look.seconds, 0.5);
}

TEST_F(CameraLooksTest, APlayerLookTakesTheGivenPointAndWidensTheView) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, 710, 4, 2);
    app::base_screen_size() = {256, 81};
    ASSERT_TRUE(battle::_BTL_LookBoss(0, kNaN, 3.0f, kNaN, kNaN, kNaN, kNaN, 0.5f, kNaN, 0.5f));
    const auto& look = Last(command_kind_t::look_at);
    const gpu::Vector3 cell = stratum::grid_cell_to_world({4, 2});
    // Here the given 3.0 replaces the height instead of being added to it, and the NaN coordinates
    // fall back to the player's cell.
    EXPECT_EQ(look.reals, (std::vector<double>{cell.x, 3.0, cell.z}));
    EXPECT_EQ(look.actor, player->id());
    EXPECT_EQ(Last(command_kind_t::field_of_view).reals, (std::vector<double>{0.75f}));
    const auto kinds = Kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), command_kind_t::view), 0) << "no angle given";
}

TEST_F(CameraLooksTest, ALongLookIsUndoneByTheLookBack) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    AddPlayer(system, 710, 4, 2);
    // Read before the look, since these are the angles it starts from. Only the yaw is given
    // below, so pitch and distance must be filled in from here.
    const auto current = vessik::core::camera_target_angles(system.scene_3d());
    // At 2.0 seconds the turn goes out as a view_motion rather than a plain view.
    ASSERT_TRUE(battle::_BTL_LookBoss(0, kNaN, kNaN, kNaN, 1.0f, kNaN, kNaN, kNaN, kNaN, 2.0f));
    EXPECT_EQ(Last(command_kind_t::view_motion).reals,
              (std::vector<double>{1.0f, current.pitch, current.distance}));
    pushed_.clear();
    EXPECT_TRUE(battle::_BTL_LookPlayer(0.5));
    const auto field = vessik::core::field_camera_angles(system.scene_3d());
    EXPECT_EQ(Last(command_kind_t::view).reals,
              (std::vector<double>{field.yaw, field.pitch, field.distance}));
    EXPECT_EQ(Last(command_kind_t::view).seconds, 0.5);
    // Comparing the whole list also proves that the look back adds no focus or field of view
    // command.
    EXPECT_EQ(Kinds(), (std::vector{command_kind_t::camera_stop, command_kind_t::lens,
                                    command_kind_t::look_at, command_kind_t::view}));
    pushed_.clear();
    // The first look back used up the saved view, so this one sends NaN angles. A NaN time selects
    // the default move time, lengthened by half.
    battle::_BTL_LookPlayer(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(Last(command_kind_t::view).reals[0])) << "restored once";
    EXPECT_EQ(Last(command_kind_t::view).seconds, vessik::core::kDefaultCameraMoveTime * 1.5);
}

TEST_F(CameraLooksTest, TheFocusTokenLastsUntilTheLookBackRuns) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // A player look succeeds even with no player on the floor, whereas the look back further down
    // answers false.
    ASSERT_TRUE(battle::_BTL_LookBoss(0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 3.0f, 0.0f));
    const auto& effect = Last(command_kind_t::focus_effect);
    // The data arrives as an untyped pointer, so this cast must match the pushed record of 26
    // words exactly; nothing checks it. Floats are stored as their bits, hence the bit_cast on
    // single words.
    const auto* record = static_cast<const std::array<std::uint32_t, 26>*>(effect.data.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ((*record)[0], 1u);
    EXPECT_EQ(std::bit_cast<float>((*record)[2]), 3.0f);
    EXPECT_EQ(std::bit_cast<float>((*record)[19]),
              vessik::core::kDefaultFocusDistance * vessik::core::kDefaultFocusDistance);
    EXPECT_TRUE(std::isnan(std::bit_cast<float>((*record)[14])));
    // A weak pointer watches the token without keeping it alive, so its expiry shows when the last
    // owner lets go.
    const std::weak_ptr<const void> token = effect.watch;
    ASSERT_FALSE(token.expired());
    system.ui().driver_a().drive(0.5);
    EXPECT_FALSE(token.expired()) << "the system keeps it until a look back";
    // Even when it answers false, the look back releases the token and pushes a look_at with no
    // target point.
    EXPECT_FALSE(battle::_BTL_LookPlayer(0.0)) << "no player";
    EXPECT_EQ(system.look_token, nullptr);
    // The command container starts the look back's callback as a chain of
    // its own at once, and the callback held the last reference.
    EXPECT_TRUE(token.expired());
    EXPECT_TRUE(std::isnan(Last(command_kind_t::look_at).reals[0]));
}

TEST_F(CameraLooksTest, WhileSkipIsHeldEveryLookIsImmediate) {
    FloorAt(kWideRoom, 1001, 3);
    input_.keys[0xA2] = 0x80;  // left Ctrl, the default skip key
    // The 3.0 seconds asked for would otherwise give a motion; the held key cuts the time to 0
    // before that choice is made.
    battle::_BTL_LookBoss(0, kNaN, kNaN, kNaN, 1.0f, kNaN, kNaN, kNaN, kNaN, 3.0f);
    EXPECT_EQ(Last(command_kind_t::look_at).seconds, 0.0);
    EXPECT_EQ(Last(command_kind_t::view).seconds, 0.0) << "a short view, not a motion";
    // The default time chosen by NaN is overridden as well.
    battle::_BTL_LookPlayer(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Last(command_kind_t::lens).seconds, 0.0);
}

// FloorAt is not called here, so there is no battle system for either look to work on.
TEST_F(CameraLooksTest, WithoutABattleBothAnswerFalse) {
    EXPECT_FALSE(battle::_BTL_LookPlayer(0.0));
    EXPECT_FALSE(battle::_BTL_LookBoss(0, 0, 0, 0, kNaN, kNaN, kNaN, kNaN, kNaN, 0));
}

}  // namespace
