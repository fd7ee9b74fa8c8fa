/*
 * Checks how balloons are placed, sliced, lettered and reported to callbacks, using recorded calls
 * in place of a real device. The fixture installs a device whose pictures and fonts append each
 * quad and text line to the fixture's vectors; a test creates a balloon, draws it and reads them
 * in drawing order. The vectors grow across draws, so a test that draws again either clears them
 * or expects the sum. The expected numbers follow from 16 pixel frame cells and characters of 8 x
 * 20 pixels.
 */
#include "graphics/sprites/balloon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Quad {
    ScreenRect source, destination;
    std::uint32_t color;
};

struct Line {
    std::string text;
    std::int32_t x, y;
    std::uint32_t color;
};

class RecordingPicture : public BalloonPicture {
public:
    explicit RecordingPicture(std::vector<Quad>* quads) : quads_(quads) {}
    std::int32_t Width() const override { return 64; }  // 16 x 16 cells
    std::int32_t Height() const override { return 64; }
    void DrawQuad(const ScreenRect& source, const ScreenRect& destination,
                  std::uint32_t color) override {
        quads_->push_back({source, destination, color});
    }

private:
    std::vector<Quad>* quads_;
};

// Every character 8 pixels wide, 20 pixels high.
class RecordingFont : public BalloonFont {
public:
    explicit RecordingFont(std::vector<Line>* lines) : lines_(lines) {}
    std::int32_t Height() const override { return 20; }
    // Width is that of the longest line and a newline starts a new run: "ab\ncd" measures 16 wide
    // and 2 lines, an empty text 0 wide and 1 line.
    void Measure(std::string_view text, std::int32_t* width, std::int32_t* lines) override {
        *width = 0;
        *lines = 1;
        std::int32_t run = 0;
        for (char c : text) {
            run = c == '\n' ? 0 : run + 8;
            if (c == '\n') ++*lines;
            *width = std::max(*width, run);
        }
    }
    void Draw(std::string_view line, std::int32_t x, std::int32_t y, std::uint32_t color) override {
        lines_->push_back({std::string(line), x, y, color});
    }

private:
    std::vector<Line>* lines_;
};

// A device of recording pictures and fonts on a 640 x 480 screen.
class RecordingDevice final : public BalloonDevice {
public:
    // Borrows the three addresses. The flag is read at each load, so a test can make the frame
    // picture vanish after the device is installed.
    RecordingDevice(std::vector<Quad>* quads, std::vector<Line>* lines, const bool* missing_frame)
        : quads_(quads), lines_(lines), missing_frame_(missing_frame) {}
    std::shared_ptr<BalloonPicture> LoadFramePicture() override {
        if (*missing_frame_) return nullptr;
        return std::make_shared<RecordingPicture>(quads_);
    }
    std::unique_ptr<BalloonFont> CreateFont(const FontDescription&) override {
        return std::make_unique<RecordingFont>(lines_);
    }
    ScreenRect ScreenArea() override { return ScreenRect{0, 0, 640, 480}; }
    void BeginDraw() override {}
    void EndDraw() override {}

private:
    std::vector<Quad>* quads_;
    std::vector<Line>* lines_;
    const bool* missing_frame_;
};

// The device is declared last because it takes the addresses of the members above it, and it is
// uninstalled in TearDown before it is destroyed.
class Balloons : public ::testing::Test {
protected:
    void SetUp() override { SetBalloonDevice(&device); }
    void TearDown() override { SetBalloonDevice(nullptr); }

    std::vector<Quad> quads;
    std::vector<Line> lines;
    bool missing_frame = false;
    RecordingDevice device{&quads, &lines, &missing_frame};
};

// The balloon is 132 x 88 and does not fit above an anchor at y = 10, so it starts one pixel below
// it: top 11, bottom 11 + 88 = 99. Centred on x = 320, it runs from 320 - 66 = 254 to 386.
TEST_F(Balloons, AnchorNearTheTopPutsTheBalloonBelowWithTheTailOnTop) {
    auto balloon = CreateBalloon(320, 10, 100, 40, nullptr, nullptr, 0);
    ASSERT_NE(balloon, nullptr);
    // 100 + 2 x 16 wide, 40 + 3 x 16 high; below the anchor.
    EXPECT_EQ(balloon->rect, (ScreenRect{254, 11, 386, 99}));
    balloon->Draw();
    ASSERT_EQ(quads.size(), 10u);
    const Quad& tail = quads.back();
    // A source whose top exceeds its bottom flips the tail vertically, so that it points up at the
    // anchor.
    EXPECT_EQ(tail.source, (ScreenRect{48, 32, 64, 0}));  // upside down
    EXPECT_EQ(tail.destination, (ScreenRect{312, 11 - 17, 328, 11 - 17 + 32}));

    auto above = CreateBalloon(320, 300, 100, 40, nullptr, nullptr, 0);
    // With room above, the rectangle ends 16 pixels short of the anchor, at 284. The tail starts
    // 16 pixels inside it, at 268, and its 32 pixel height bridges the gap to 300.
    EXPECT_EQ(above->rect.bottom, 300 - 16);
    quads.clear();
    above->Draw();
    EXPECT_EQ(quads.back().source, (ScreenRect{48, 0, 64, 32}));
    EXPECT_EQ(quads.back().destination.top, above->rect.bottom - 16);
}

// The 132 pixel width centred on 630 gives 564 to 696, which is 56 past the 640 pixel screen, so
// the drawing starts at 508. The stored rectangle keeps its place.
TEST_F(Balloons, CrossingTheRightEdgeShiftsLeftByTheOverlapOnlyWhileDrawing) {
    auto balloon = CreateBalloon(630, 300, 100, 40, nullptr, nullptr, 0);
    const ScreenRect placed = balloon->rect;
    ASSERT_GT(placed.right, 640);
    balloon->Draw();
    // The first piece is the top-left corner at the shifted rectangle.
    EXPECT_EQ(quads[0].destination.left, placed.left - (placed.right - 640));
    EXPECT_EQ(quads[1].destination.right, 640);
    EXPECT_EQ(balloon->rect, placed);

    quads.clear();
    // With this flag the same balloon is drawn where it was placed, at 564, past the screen edge.
    balloon->flags |= CBalloon::kNotKeptOnScreen;
    balloon->Draw();
    EXPECT_EQ(quads[0].destination.left, placed.left);
}

TEST_F(Balloons, NineSlicePiecesCoverTheRectangle) {
    auto balloon = CreateBalloon(320, 300, 100, 40, nullptr, nullptr, CBalloon::kCentred);
    // Removes the tenth quad, leaving the nine frame pieces.
    balloon->no_tail = 1;
    balloon->Draw();
    ASSERT_EQ(quads.size(), 9u);
    const ScreenRect r = balloon->rect;
    // A centred balloon has only the two 16 pixel borders around its content, 72 in all, against
    // 88 for one placed at an anchor.
    EXPECT_EQ(r.height(), 40 + 2 * 16);
    // The last piece is the middle: one 16 x 16 cell stretched over the content area, here 100 x
    // 40.
    EXPECT_EQ(quads[8].source, (ScreenRect{16, 16, 32, 32}));
    EXPECT_EQ(quads[8].destination,
              (ScreenRect{r.left + 16, r.top + 16, r.right - 16, r.bottom - 16}));
    EXPECT_EQ(quads[2].destination, (ScreenRect{r.right - 16, r.bottom - 16, r.right, r.bottom}));
}

TEST_F(Balloons, TitleGetsABlackShadowAndBodyLinesFollow) {
    auto balloon = CreateTextBalloon(320, 300, "ab\r\ncd", nullptr, 0);
    ASSERT_NE(balloon, nullptr);
    // A line takes the font's 20 pixels plus 4 of spacing. The last line's spacing is not counted,
    // so two lines with the borders are 2 * 24 - 4 + 32 = 76 high.
    EXPECT_EQ(balloon->line_height, 24);
    EXPECT_EQ(balloon->rect.width(), 16 + 32);
    EXPECT_EQ(balloon->rect.height(), 2 * 24 - 4 + 32);
    // Set after creation, once the size has been worked out from the body alone.
    balloon->title = "T";
    balloon->Draw();
    const std::int32_t x = balloon->rect.left + 16, y = balloon->rect.top + 16;
    // Title: shadow, colour, the extra pass; each body line: colour, extra pass.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].text, "T");
    EXPECT_EQ(lines[0].x, x + 1);
    EXPECT_EQ(lines[0].y, y + 1);
    EXPECT_EQ(lines[0].color, 0xFF000000u);
    EXPECT_EQ(lines[1].color, 0xFF40C0FFu);
    // The extra pass repeats the colour with alpha 0x3F, 63 of 255 or about a quarter.
    EXPECT_EQ(lines[2].color, 0x3F40C0FFu);  // the extra pass
    EXPECT_EQ(lines[3].text, "ab");
    // The title takes the first line position, so the body starts one line height lower.
    EXPECT_EQ(lines[3].y, y + 24);
    EXPECT_EQ(lines[3].color, 0xFF000000u);
    EXPECT_EQ(lines[4].color, 0x3F000000u);
    EXPECT_EQ(lines[5].text, "cd");
    EXPECT_EQ(lines[5].y, y + 48);
}

// With the flag the slash is replaced by a newline in the stored body; without it the text is kept
// as given.
TEST_F(Balloons, SlashBreaksOnlyWithItsFlag) {
    EXPECT_EQ(CreateTextBalloon(0, 300, "ab/cd", nullptr, 0)->body, "ab/cd");
    EXPECT_EQ(CreateTextBalloon(0, 300, "ab/cd", nullptr, CBalloon::kSlashBreaks)->body, "ab\ncd");
}

// The callback runs with phase 0 on creation, then with 1 and 2 around the drawing. Returning true
// in phase 0 refuses the balloon, and in phase 1 skips its drawing.
TEST_F(Balloons, CallbacksVetoSkipAndReceiveTheContentStart) {
    std::vector<int> phases;
    ScreenPoint start;
    bool skip = false;
    auto callback = [&](CBalloon&, int phase, const ScreenPoint* point, void*) {
        phases.push_back(phase);
        if (point != nullptr) start = *point;
        // Never true in phase 0, so creation goes through; `skip` is captured by reference and
        // takes effect on the next draw.
        return phase == 1 && skip;
    };
    auto balloon = CreateBalloon(320, 300, 100, 40, callback, nullptr, 0);
    ASSERT_NE(balloon, nullptr);
    balloon->Draw();
    EXPECT_EQ(phases, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(start, (ScreenPoint{balloon->rect.left + 16, balloon->rect.top + 16}));
    skip = true;
    quads.clear();
    balloon->Draw();
    EXPECT_TRUE(quads.empty());

    // Returning true in every phase already stops the creation, so the result is null.
    EXPECT_EQ(
        CreateBalloon(
            0, 0, 1, 1, [](CBalloon&, int, const ScreenPoint*, void*) { return true; }, nullptr, 0),
        nullptr);
    // Without a frame picture creation fails too, even with no callback to refuse it.
    missing_frame = true;
    EXPECT_EQ(CreateBalloon(0, 0, 1, 1, nullptr, nullptr, 0), nullptr);
}

TEST_F(Balloons, AllBalloonsPassSkipsDrawnAndHiddenAndNotifiesDestruction) {
    auto shown = CreateBalloon(320, 300, 10, 10, nullptr, nullptr, 0);
    auto hidden = CreateBalloon(320, 300, 10, 10, nullptr, nullptr, CBalloon::kHidden);
    int destroyed = 0;
    hidden->on_destroyed = [&](CBalloon&) { ++destroyed; };
    DrawAllBalloons();
    // Ten quads are the nine pieces and tail of the shown balloon alone; the hidden one adds none.
    EXPECT_EQ(quads.size(), 10u);
    DrawAllBalloons();
    EXPECT_EQ(quads.size(), 10u);  // drawn this frame already
    // Starts a new frame: with the marks cleared, the shown balloon is drawn again and the total
    // reaches 20.
    ClearBalloonDrawnFlags();
    DrawAllBalloons();
    EXPECT_EQ(quads.size(), 20u);
    // Taken as a difference, so the check does not depend on how many balloons exist in total.
    const std::size_t count = BalloonCount();
    // Destroying the balloon calls its handler once and takes it off the list of all balloons.
    hidden.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(BalloonCount(), count - 1);
}

}  // namespace
