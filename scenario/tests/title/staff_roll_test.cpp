// The staff roll: its data file, the timing against the music clock, the
// fonts and positions at a screen scale, skipping and the fade at its end.
#include "scenario/title/staff_roll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "core/registry_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/gdiplus_resources.h"
#include "platform/gpu/device.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/tests/title_files.h"
#include "vlib/path_table.h"

namespace {

using title_testing::Join;
using title_testing::StaffRecord;

// Runs the staff roll against a music clock the tests set by hand: the fixture makes the roll read
// this variable, in milliseconds, so assigning to it moves time. Some tests load a data file into
// a CStaffRoll of their own and look at its pending lines and pictures. The others start the
// shared roll with BeginStaffroll and drive its process: Draw notices that the end is reached, and
// Update then counts `end_timer` through the fade until the process is gone.
std::uint32_t g_music = 0;

class StaffRollTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        ASSERT_TRUE(InitGdiplus());
        // A StaffSkip value left by an earlier test would let this test's first roll be skipped.
        reset_registry_values_for_testing();
        g_music = 0;
        // The clock reads the variable at each call, so a later assignment also reaches a roll
        // that is already running.
        set_staff_music_clock_for_testing([] { return g_music; });
    }
    void TearDown() override {
        // The roll and the layers go first and the fonts next, while GDI+ is still up; the device
        // fixture goes last.
        reset_staff_roll_for_testing();
        RemoveLayers(nullptr);
        ReleaseAllFonts();
        ShutdownGdiplus();
        app::reset_frame_hooks_for_testing();
        app::base_screen_size() = {};
        reset_registry_values_for_testing();
        GraphicsTest::TearDown();
    }
};

TEST_F(StaffRollTest, OnlyWholeRecordsLoad) {
    // 530 is two records of 265 bytes. One byte more gives no records at all, not the two whole
    // ones, and an empty file is refused although 0 is a multiple of 265.
    EXPECT_EQ(ReadStaffRecords(std::vector<std::uint8_t>(530))->size(), 2u);
    EXPECT_FALSE(ReadStaffRecords(std::vector<std::uint8_t>(531)));
    EXPECT_FALSE(ReadStaffRecords({}));
    AddFile("data\\broken.dat", std::vector<std::uint8_t>(531));
    CStaffRoll roll;
    EXPECT_FALSE(LoadStaffRollData(roll, "broken"));
    EXPECT_TRUE(Logged("SSRData load error(size:531 265)"));
    EXPECT_FALSE(BeginStaffroll("missing", false));
    EXPECT_TRUE(Logged("staffroll begin error(new CStaffRoll)"));
}

TEST_F(StaffRollTest, AStartAlreadyPlayedShortensTheRoll) {
    AddFile("data\\roll.dat", Join({StaffRecord(0, 5000), StaffRecord(1, 60000),
                                    StaffRecord(12, 0, 'L', "Name"), StaffRecord(101, 0)}));
    // The clock stands 8000 - 5000 = 3000 ms past the start in the type-0 record, so 60000 - 3000
    // = 57000 ms remain.
    g_music = 8000;
    CStaffRoll roll;
    ASSERT_TRUE(LoadStaffRollData(roll, "roll"));
    ASSERT_EQ(roll.pending_lines.size(), 1u);
    // The type-12 record uses font 2, and its line is the only one, so this height is the length
    // of the whole roll.
    const double length = roll.line_heights[2];
    ASSERT_GT(length, 0);
    EXPECT_EQ(roll.pending_lines[0].start, 0);
    // The roll moves `length` pixels in 57000 ms, so two screen heights of 720 take 57000 * 1440 /
    // length.
    EXPECT_DOUBLE_EQ(roll.pending_lines[0].end, 57000 * (2 * 720) / length);
    EXPECT_DOUBLE_EQ(roll.end_time, 57000);
    g_music = 8000 + 57000;
    EXPECT_TRUE(DrawStaffRoll(roll));
}

TEST_F(StaffRollTest, FontsAndMarginsFollowTheScreenScale) {
    // Scale and rectangle must be set before the roll is made, because its fonts exist as soon as
    // it is constructed.
    app::screen_scale() = 1.5;
    app::content_rect() = {100, 0, 2020, 1080};
    AddFile("data\\roll.dat", Join({StaffRecord(10, 0, 'L', "A"), StaffRecord(10, 0, 'X', "B"),
                                    StaffRecord(101, 0)}));
    CStaffRoll roll;
    // These are 60, 48, 28, 20 and 16 times 1.5. A log font height may be negative, hence the
    // absolute value below.
    const std::int32_t heights[] = {90, 72, 42, 30, 24};
    for (int i = 0; i < kStaffFontCount; ++i) {
        ASSERT_NE(roll.fonts[i], nullptr);
        EXPECT_EQ(std::abs(roll.fonts[i]->shared->description.log_font.height), heights[i]);
    }
    ASSERT_TRUE(LoadStaffRollData(roll, "roll"));
    // The left edge at 100 plus a margin of 10 x 1.5 = 15.
    EXPECT_EQ(roll.pending_lines[0].x, 115);
    EXPECT_TRUE(Logged("font pos err(X)"));
    EXPECT_EQ(roll.pending_lines[1].x, 115) << "an unknown alignment takes the left margin";
}

TEST_F(StaffRollTest, ARollWithoutLengthStaysOpen) {
    AddFile("data\\roll.dat", Join({StaffRecord(0, 0), StaffRecord(1, 1000), StaffRecord(101, 0),
                                    StaffRecord(7, 0)}));
    CStaffRoll roll;
    // Loading succeeds in spite of both logged errors. None of the line records of the other tests
    // is present, so the end stays at the largest double and the 1000 ms of the type-1 record
    // never applies.
    ASSERT_TRUE(LoadStaffRollData(roll, "roll"));
    EXPECT_TRUE(Logged("font time error(0.000000 - 0.000000)"));
    EXPECT_TRUE(Logged("EndingData Error!"));
    EXPECT_EQ(roll.end_time, std::numeric_limits<double>::max());
    g_music = 1000000;
    EXPECT_FALSE(DrawStaffRoll(roll));
}

TEST_F(StaffRollTest, StillPicturesLastUntilTheirEndRecordOrTheRollsEnd) {
    AddFile("bmp\\still.png", Png(std::vector<std::uint32_t>(16 * 8, 0xFFFFFFFFu), 16, 8));
    AddFile("data\\roll.dat",
            Join({StaffRecord(1, 1000), StaffRecord(23, 200, 'C', "still"),
                  StaffRecord(24, 300, 'C', "still"), StaffRecord(10, 0, 'C', "A"),
                  StaffRecord(26, 400, 'C', "still"), StaffRecord(21, 0, 'C', "missing"),
                  StaffRecord(101, 0)}));
    CStaffRoll roll;
    ASSERT_TRUE(LoadStaffRollData(roll, "roll"));
    EXPECT_TRUE(Logged("staffroll visual load error(missing)"));
    // The missing picture is logged and dropped without failing the load, which leaves the type-23
    // and type-24 ones.
    ASSERT_EQ(roll.pending_pictures.size(), 2u);
    // Both pictures have the same name, and the type-26 record closes the earlier one. It follows
    // the roll's only line, so it falls at the full 1000 ms, and its value 400 becomes the
    // fade-out.
    EXPECT_DOUBLE_EQ(roll.pending_pictures[0].end, 1000) << "ended by the type-26 record";
    EXPECT_EQ(roll.pending_pictures[0].fade_out, 400);
    EXPECT_EQ(roll.pending_pictures[1].end, std::numeric_limits<double>::max());
    EXPECT_EQ(roll.pending_pictures[1].fade_in, 300);
}

TEST_F(StaffRollTest, TheFirstRollCannotBeSkippedAndLaterOnesCan) {
    AddFile("data\\roll.dat",
            Join({StaffRecord(1, 1000), StaffRecord(10, 0, 'C', "A"), StaffRecord(101, 0)}));
    ASSERT_TRUE(BeginStaffroll("roll", false));
    EXPECT_FALSE(staff_state().skip_allowed);
    win::Dword stored = 0;
    // The value is stored as soon as the first roll begins, not when it ends, so the second start
    // below already finds it.
    ASSERT_TRUE(read_registry_dword(L"main", win::kHkeyCurrentUser, "StaffSkip", &stored));
    EXPECT_EQ(stored, 1u);
    // Escape stays down through both rolls; only `skip_allowed` differs between the two updates.
    win::UpdateKeyState(win::kWmKeyDown, win::kVkEscape);
    staff_state().process->Update(0.5);
    // The largest double means that no fade has begun.
    EXPECT_EQ(staff_state().end_timer, std::numeric_limits<double>::max());

    ASSERT_TRUE(BeginStaffroll("roll", false));
    EXPECT_TRUE(staff_state().skip_allowed);
    EXPECT_EQ(
        std::count_if(ProcessList().begin(), ProcessList().end(),
                      [](const CProcess* p) { return std::string(p->Name()) == "Staffroll"; }),
        1)
        << "a new roll replaces the running one";
    staff_state().process->Update(0.5);
    EXPECT_DOUBLE_EQ(staff_state().end_timer, 0.5);
    // The key is let go so that it is not still held in a later test.
    win::UpdateKeyState(win::kWmKeyUp, win::kVkEscape);
}

// Without music the roll runs on the frame clock, so that even the first
// roll, which cannot be skipped, ends with its length.
TEST_F(StaffRollTest, WithoutMusicTheRollRunsOnTheFrameClock) {
    AddFile("data\\roll.dat",
            Join({StaffRecord(1, 1000), StaffRecord(10, 0, 'C', "A"), StaffRecord(101, 0)}));
    ASSERT_TRUE(BeginStaffroll("roll", false));
    ASSERT_FALSE(staff_state().skip_allowed);
    // The music clock stays at 0 here, so only the seconds given to Update can move the roll: 0.6
    // + 0.6 = 1.2 s passes its 1000 ms.
    staff_state().process->Update(0.6);
    staff_state().process->Draw();
    EXPECT_FALSE(staff_state().finished) << "0.6 s of a 1 s roll";
    staff_state().process->Update(0.6);
    staff_state().process->Draw();
    EXPECT_TRUE(staff_state().finished);
    staff_state().process->Update(0.5);
    EXPECT_DOUBLE_EQ(staff_state().end_timer, 0.5) << "the fade has begun";
}

TEST_F(StaffRollTest, TheEndFadesToTheBackgroundAndCapturesIt) {
    AddFile("data\\roll.dat",
            Join({StaffRecord(1, 1000), StaffRecord(10, 0, 'C', "A"), StaffRecord(101, 0)}));
    for (const bool dark : {true, false}) {
        ASSERT_TRUE(BeginStaffroll("roll", dark));
        // 5000 ms is well past the 1000 ms length, so a single Draw finishes the roll.
        g_music = 5000;
        staff_state().process->Draw();
        EXPECT_TRUE(staff_state().finished);
        // The fade takes 4 s in all. After 2 s its alpha is 255 / 2, cut to 127 or 0x7F, over
        // black or white.
        staff_state().process->Update(2.0);
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
        staff_state().process->Draw();
        d3d_app->device->EndScene();
        ASSERT_FALSE(backend_->draws().empty());
        const gpu::RecordedDraw& fade = backend_->draws().back();
        gpu::Color colour;
        // Byte 16 of the first vertex holds its ARGB colour; it is copied out because the recorded
        // bytes need not be aligned for a 32-bit read.
        std::memcpy(&colour, fade.vertices.data() + 16, sizeof colour);
        EXPECT_EQ(colour, dark ? 0x7F000000u : 0x7FFFFFFFu);
        staff_state().process->Update(1.0);
        // At 3 s the process is still there. The update that reaches 4 s removes it, so the
        // pointer is read from the state each time and not kept.
        ASSERT_NE(staff_state().process, nullptr);
        staff_state().process->Update(1.0);
        EXPECT_EQ(staff_state().process, nullptr);
        EXPECT_EQ(FindProcess("Staffroll"), 0u);
        EXPECT_TRUE(staff_state().rolls.empty());
        // The second roll must also begin with the clock at 0, so that 5000 is past its end again.
        g_music = 0;
    }
}

}  // namespace
