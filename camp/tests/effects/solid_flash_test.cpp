// The white flash over everything: it fades over half a second of advancing
// time and leaves the top-level draw list with its system at the latest.
#include <gtest/gtest.h>

#include <memory>

#include "app/frame_function.h"
#include "camp/core/camp_process.h"
#include "camp/effects/solid_flash.h"
#include "camp/nodes/node.h"
#include "camp/tests/camp_fixture.h"
#include "core/advance_info.h"

namespace camp_testing {
namespace {

using namespace vessik;

class SolidFlashTest : public CampTest {
protected:
    void SetUp() override {
        CampTest::SetUp();
        app::reset_frame_function_for_testing();
        // The draw list is reset before the camp opens, so the count of 1 in the test is the flash
        // alone.
        ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    }
    void TearDown() override {
        app::reset_frame_function_for_testing();
        CampTest::TearDown();
    }
    // Hides the fixture's Step: here it builds the argument for an advance and runs no frame.
    static advance_info_t Step(double dt, bool advancing) {
        advance_info_t info;
        info.dt = dt;
        info.advancing = advancing;
        return info;
    }
};

TEST_F(SolidFlashTest, StaysOpaqueWhilePausedAndLeavesAfterHalfASecondOfAdvancingTime) {
    const std::weak_ptr<camp::solid_flash_t> flash = camp::make_solid_flash(*System());
    ASSERT_FALSE(flash.expired()) << "the system's suicide list owns it";
    EXPECT_EQ(app::toplevel_draw_count(), 1u);
    EXPECT_EQ(flash.lock()->vertex_colour(), 0xFFFFFFFFu);

    // Four times the flash's whole life, yet it must not count.
    flash.lock()->advance(Step(2.0, /*advancing=*/false));
    EXPECT_EQ(flash.lock()->vertex_colour(), 0xFFFFFFFFu) << "paused: no time passes";

    flash.lock()->advance(Step(0.25, true));
    // 0.25 of 0.5 s leaves half: 255 times 0.5 is 127.5, cut to 127, which is 0x7F in the top
    // byte. The colour bytes stay full.
    EXPECT_EQ(flash.lock()->vertex_colour(), 0x7FFFFFFFu) << "half the time: alpha 127";

    // Taken while the flash lives, since the weak pointer gives nothing afterwards. Once the flash
    // is gone, the address serves as a key to look for in the list.
    camp::solid_flash_t* raw = flash.lock().get();
    raw->advance(Step(0.25, true));
    EXPECT_TRUE(flash.expired());
    EXPECT_FALSE(app::RemoveToplevelDraw(raw)) << "its entry was cleared with it";
}

TEST_F(SolidFlashTest, AFlashOfADestroyedSystemLeavesTheList) {
    const std::weak_ptr<camp::solid_flash_t> flash = camp::make_solid_flash(*System());
    camp::solid_flash_t* raw = flash.lock().get();
    // Takes the owning system away, so the flash has to go without its time having run.
    camp::drop_camp_body();
    camp::current_system().reset();
    Frame();
    EXPECT_TRUE(flash.expired());
    EXPECT_FALSE(app::RemoveToplevelDraw(raw));
}

}  // namespace
}  // namespace camp_testing
